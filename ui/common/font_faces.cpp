// The faces the windows' font names stand for on this system.
#include "ui/common/font_faces.h"

#include <cstring>
#include <strings.h>

namespace {

enum class Kind { FAMILY, GUI, BITMAP };
struct Face {
    const char* name;
    Kind kind;
    const char* family;
};
const Face FACES[] = {
    {"Arial", Kind::FAMILY, "Liberation Sans"},
    {"Courier New", Kind::FAMILY, "Liberation Mono"},
    {"MS Sans Serif", Kind::GUI, nullptr},
    {"System", Kind::GUI, nullptr},
    {"Terminal", Kind::BITMAP, "DejaVu Sans Mono"},
    {"Orvex 6x8", Kind::BITMAP, "DejaVu Sans Mono"},
    {"Orvex 5x12", Kind::BITMAP, "DejaVu Sans Mono"},
    {"Orvex 8x12", Kind::BITMAP, "DejaVu Sans Mono"},
};

}  // namespace

FaceChoice font_face_for(const char* face, int height) {
    const int pixels = height < 0 ? -height : height;
    for (const Face& f : FACES) {
        if (strcasecmp(face, f.name) != 0) continue;
        switch (f.kind) {
        case Kind::GUI: return {nullptr, 0};
        case Kind::BITMAP: return {f.family, pixels < FONT_MIN_BITMAP_PIXELS ? FONT_MIN_BITMAP_PIXELS : pixels};
        case Kind::FAMILY: return {f.family, pixels};
        }
    }
    // Any other face is asked for by its own name.
    return {face, pixels};
}
