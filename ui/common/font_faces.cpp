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
    int width;   // a bitmap face's character width; 0 takes the record's
};
const Face FACES[] = {
    {"Arial", Kind::FAMILY, "Liberation Sans", 0},
    {"Courier New", Kind::FAMILY, "Liberation Mono", 0},
    {"MS Sans Serif", Kind::GUI, nullptr, 0},
    {"System", Kind::GUI, nullptr, 0},
    {"Terminal", Kind::BITMAP, "DejaVu Sans Mono", 0},
    {"Orvex 6x8", Kind::BITMAP, "DejaVu Sans Mono", 6},
    {"Orvex 5x12", Kind::BITMAP, "DejaVu Sans Mono", 5},
    {"Orvex 8x12", Kind::BITMAP, "DejaVu Sans Mono", 8},
};
// "Terminal" without a width in its record: its common 8 by 12 form.
constexpr int TERMINAL_WIDTH = 8;

}  // namespace

FaceChoice font_face_for(const char* face, int height, int width) {
    const int pixels = height < 0 ? -height : height;
    for (const Face& f : FACES) {
        if (strcasecmp(face, f.name) != 0) continue;
        switch (f.kind) {
        case Kind::GUI: return {nullptr, 0, 0};
        case Kind::BITMAP: return {f.family, 0, f.width > 0 ? f.width : width > 0 ? width : TERMINAL_WIDTH};
        case Kind::FAMILY: return {f.family, pixels, 0};
        }
    }
    // Any other face is asked for by its own name.
    return {face, pixels, 0};
}
