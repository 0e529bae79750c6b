// The orvexw windowed program.
#include <string>
#include <vector>

#include "app/switches.h"
#include "ui/window/entry.h"

int main(int argc, char** argv) {
    std::vector<std::string> words;
    StartFile start;
    int rc = app_linux_switches(argc, argv, &words, &start);
    if (rc >= 0) return rc;
    rc = win_main(words, &start);
    // Exit statuses hold one byte: larger return codes show as 255.
    if (rc < 0 || rc > 255) rc = 255;
    return rc;
}
