// The orvex console program.
#include <string>
#include <vector>

#include "app/switches.h"
#include "engine/startup.h"
#include "ui/common/results_buffer.h"

int main(int argc, char** argv) {
    std::vector<std::string> words;
    int rc = app_linux_switches(argc, argv, &words);
    if (rc >= 0) return rc;
    std::vector<char*> args;
    for (std::string& w : words) args.push_back(w.data());
    args.push_back(nullptr);
    // The console shows no Results ring, but debugbuf lists it.
    win_rbuf_init();
    rc = sys_main(argc, args.data());
    // Exit statuses hold one byte: larger return codes show as 255.
    if (rc < 0 || rc > 255) rc = 255;
    return rc;
}
