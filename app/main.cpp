// The orvex console program.
#include "engine/startup.h"

int main(int argc, char** argv) {
    int rc = sys_main(argc, argv);
    // Exit statuses hold one byte: larger return codes show as 255.
    if (rc < 0 || rc > 255) rc = 255;
    return rc;
}
