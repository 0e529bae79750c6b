// The faces the windows' font names stand for on this system.
#pragma once

struct FaceChoice {
    // The family to ask for; null for the toolkit's GUI font.
    const char* family;
    // The pixel size to ask for; 0 keeps the family's default size, or
    // leaves it to cell_width.
    int pixel_size;
    // For the faces that stand for bitmap faces: the width of the bitmap
    // face's characters. The face is then drawn at the largest pixel size
    // whose advance does not pass it, so that the columns the windows were
    // laid out for fit them. 0 for other faces.
    int cell_width;
};
// The face and size for a font name of the records, a record height
// (negative: character height, positive: cell height, in pixels) and a
// record width (used by "Terminal", whose name gives no width).
FaceChoice font_face_for(const char* face, int height, int width = 0);
