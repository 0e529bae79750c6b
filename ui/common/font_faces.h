// The faces the windows' font names stand for on this system.
#pragma once

struct FaceChoice {
    // The family to ask for; null for the toolkit's GUI font.
    const char* family;
    // The pixel size to ask for; 0 keeps the family's default size.
    int pixel_size;
};
// The face and size for a font name of the records and a record height
// (negative: character height, positive: cell height, in pixels). The
// bitmap faces become a monospaced face at a size that reads well.
FaceChoice font_face_for(const char* face, int height);
// The smallest pixel size of the faces that stand for bitmap faces.
constexpr int FONT_MIN_BITMAP_PIXELS = 12;
