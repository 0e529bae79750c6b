// The Linux spellings of the start-up switches: "-" words at the head of the command line.
#include "app/switches.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// Letters of the "/" switches that a "-" word may stand for: -k100 is /k100.
// /s is not a switch of the engine, so -s is refused the way /s is.
constexpr const char* SWITCH_LETTERS = "beqsmkdgox$";

// Both programs print this same text, so the switches that are taken only when a StartFile is
// passed carry the mark (orvexw).
const char* const HELP_TEXT =
    "usage: orvex [switches] [command]\n"
    "\n"
    "Switches lead the command line, each as /x or -x; the first other word\n"
    "starts a command, which runs before the prompt.\n"
    "  /b, -b          batch mode: run the command, writing its log, then wait\n"
    "                  for a key\n"
    "  /e, -e          batch mode without the wait at the end\n"
    "  /q, -q          no banner and no notes\n"
    "  /k#, -k#        data area of # kilobytes (at least 10)\n"
    "  /m#, -m#        data area of # megabytes\n"
    "  /d#, -d#        matsize # (4 to 800)\n"
    "  /g#, /o#, /x, /$  accepted and ignored\n"
    "  --do F, --use F, --graph F, --print F\n"
    "                  (orvexw) run do, use, graph using or gr_print on the\n"
    "                  file F, as the desktop opens the program's file types;\n"
    "                  last on the line\n"
    "  -h, --help      print this text\n"
    "  --version       print the version\n"
    "\n"
    "A do-file runs in batch mode with do before its name:\n"
    "  orvex /e do analysis.do\n"
    "writes the log analysis.log in the current directory and exits with 0\n"
    "when the do-file ran to its end, else with its return code.\n";

}  // namespace

// One pass goes over the leading words and stops at the first that starts with neither "/" nor
// "-". Only the copies in words change, never argv. Without start the list keeps argc entries,
// which the console program relies on when it passes argc on with it.
int app_linux_switches(int argc, char** argv, std::vector<std::string>* words, StartFile* start) {
    words->assign(argv, argv + argc);
    for (int i = 1; i < argc; ++i) {
        const char* w = argv[i];
        if (w[0] == '/') continue;
        // This word starts the command, so dashes in it or after it stay as typed.
        if (w[0] != '-') break;
        if (std::strcmp(w, "-h") == 0 || std::strcmp(w, "--help") == 0) {
            std::fputs(HELP_TEXT, stdout);
            return 0;
        }
        if (std::strcmp(w, "--version") == 0) {
            std::puts("Orvex " ORVEX_VERSION);
            return 0;
        }
        // This has to come before the letter test, which refuses every word starting with "--".
        // With a null start the lookup is skipped, so the console program answers --do with status
        // 2.
        if (const FileTypeAction* action = start ? file_type_action_for(w) : nullptr) {
            // The switch and its file must be the last two words: in "orvexw -q --use a" i is 2
            // and argc is 4, and the resize below leaves "orvexw /q".
            if (i + 2 != argc) {
                std::fprintf(stderr, "orvex: %s takes one file name, last on the line\n", w);
                return 2;
            }
            start->action = action;
            start->path = argv[i + 1];
            words->resize(static_cast<size_t>(i));
            return -1;
        }
        // The cast keeps bytes above 127 from reaching tolower as negative values, for which it is
        // undefined.
        const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(w[1])));
        // The lone "-" needs its own test because strchr also finds the terminating null. Only the
        // first letter is checked; what follows, such as the 100 of -k100, goes on unexamined.
        if (w[1] == '\0' || letter == '-' || !std::strchr(SWITCH_LETTERS, letter)) {
            std::fprintf(stderr, "orvex: unknown switch %s (orvex --help lists the switches)\n", w);
            return 2;
        }
        (*words)[static_cast<size_t>(i)][0] = '/';
    }
    return -1;
}
