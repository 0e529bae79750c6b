// An in-memory grid of text cells that stands for the data editor's sheet.
#include "platform/edit_grid.h"

PlatEditGrid& plat_edit_grid() {
    static PlatEditGrid grid;
    return grid;
}
