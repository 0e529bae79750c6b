// Return codes, the standard message tables and the error reporters
#include "engine/messages.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include "data/missing.h"
#include "engine/file_layer.h"
#include "engine/interp_state.h"
#include "engine/output.h"

namespace {

// Short standard messages, printed by number from every subsystem.
constexpr int SHORT_LAST = 72;
// Subscripts are fixed numbers used throughout this code, so an unused slot is kept as an empty
// string rather than removed; dropping one would shift every later message. The last entry doubles
// as the answer for a number out of range.
const char* const k_short[SHORT_LAST + 1] = {
    "not possible on xp data\n",                  // 0
    "requires xp data\n",
    "no; data in memory would be lost\n",
    "no dataset in use\n",
    "syntax",
    "expression too long\n",                      // 5
    "%format",
    "request may not be combined with by\n",
    "you must start with an empty dataset\n",
    "last estimates",
    "not possible with test\n",                   // 10
    "last test",
    "too few ",
    "too many ",
    "variables specified\n",
    "values\n",                                   // 15
    "log file already open\n",
    "not sorted\n",
    "system limit exceeded - see manual\n",
    "no room to add more ",
    "variables\n",                                // 20
    "observations\n",
    "no fullscreen hardware\n",
    "no observations\n",
    "unidentifiable error\n",
    "%s not allowed\n",                           // 25
    "%s required\n",
    "", "", "",                                   // 27-29
    "", "", "", "", "", "", "", "", "", "",       // 30-39
    "name",                                       // 40
    "no variables defined\n",
    "%s already defined\n",
    "%s ambiguous abbreviation\n",
    "multiple by's not allowed\n",
    "",                                           // 45
    "unrecognized command\n",
    "",
    "",
    "file specification",
    "record too long\n",                          // 50
    "unexpected end of file\n",
    "file does not contain dictionary\n",
    "dictionary invalid\n",
    "",
    "no log file open\n",                         // 55
    "",
    "repeated categorical variable in term\n",
    "repeated term\n",
    "attempt to classify extraneous variable\n",
    "variable left unclassified\n",               // 60
    "variable classified inconsistently\n",
    "term contains more than 8 variables\n",
    "too many variables or values\n",
    "term not in model\n",
    "'%s' found where %s expected\n",             // 65
    "xp (%d) - see manual\n",
    "obs was %d, now %d\n",
    "",
    "not possible with weighted data\n",
    "may not use noninteger frequency weights\n", // 70
    "number",
    "nothing",
};

// Longer texts: notes, headings and fixed phrases used across the system.
constexpr int LONG_LAST = 104;
// Like the short table this is addressed by position, so texts may be reworded but not moved.
// Entries with % conversions are stored raw; out_msg_text hands them out without filling anything
// in.
const char* const k_long[LONG_LAST + 1] = {
    // 0: the banner, whose non-empty lines are also the program's
    // identification lines (the about command and the About box).
    "\nPseudo-Velarion Orvex 6.0\nStatistics and data analysis\nBuilt " __DATE__ "\n\n",
    "     (8087 support included)\r\n",
    "",
    "Expansion Modules Attached:\r\n",
    "     (none)\r\n",
    "Invalid option in File-Properties",                  // 5
    "Initialization failure.",
    "Allocation failure.",
    "",
    "i502-win32\n",
    "GRAmode y32=%d gmode=%d brdtype=%d maxy=%d maxx=%d\n",   // 10
    "nvar %d nobs %d\n",
    "mvar %d mobs %d tobs %d\n",
    "lrecl %d\n",
    "%8x memsize\n",
    "",                                                   // 15
    "%8x xtraptr\n",
    "%8x vlblptr\n",
    "%8x cddaptr\n",
    "Map:\n",
    "",                                                   // 20
    "base %4x stack %4x mneed %4x\n",
    "%s mode %d  %4x %4x %4x %4x %4x %4x %4x\n",
    "Analysis of Variance\n",
    "Between groups",
    " Within groups",                                     // 25
    "chi2(x) = x%8.4fx  Prob>chi2 = x%5.3f\n",
    "Bartlett's test for equal variances:  ",
    "Bartlett's test performed on cells with positive variance:\n",
    "single",
    "multiple",                                           // 30
    "%d %s-observation cells not used\n",
    "Comparison of ",
    "(Bonferroni)\n",
    "(Scheffe)\n",
    "(Sidak)\n",                                          // 35
    "Row Mean-",
    "Col Mean ",
    "",
    "Variable ",
    "",                                                   // 40
    "",
    ", convergence not achieved.",
    "",
    " completely determined.\n",
    "Comparison of Outcomes and Probabilities\n",         // 45
    "Pr < .5",
    "Pr >= .5",
    "", "",                                               // 48-49
    "", "", "", "",                                       // 50-53
    " predicts %s perfectly",
    "success",                                            // 55
    "failure",
    "%s dropped and %d obs not used\n",
    "outcome = ",
    " except for\n",
    " subsample:\n",                                      // 60
    "%s dropped due to collinearity.\n",
    "",
    "Number of Observations",
    "Non-\n",
    "Integers",                                           // 65
    "Negative",
    "Zero",
    "Positive",
    "Missing",
    "(More than 99 unique values)\n",                     // 70
    "(%d unique value",
    " is labeled ",
    "and all values are",
    "but %d value",
    "s are",                                              // 75
    " is",
    " NOT",
    " documented in the label.\n",
    "Means",
    "Standard Deviations",                                // 80
    "Frequencies",
    "(Type exit to return to Orvex)",
    " is %s in using data but will be %s now)\n",
    "(eof not at end of obs)\n",
    "(%d observations read)\n",                           // 85
    "assertion is false",
    "%d contradiction",
    "out of %d",
    "(null assertion)",
    "(%d observation",                                    // 90
    "deleted)",
    "created)\n",
    "insufficient observations\n",
    "nonpositive values encountered\n",
    "not labeled\n",                                      // 95
    " duplicated\n",
    "A new version of Orvex is available\n",
    "Type update query to see how to obtain it\n",
    "principal components",
    "principal component factors",                        // 100
    "principal factors",
    "maximum likelihood factors",
    "iterated principal factors",
    "Component    Eigenvalue     Difference    Proportion    Cumulative\n",
};

// How err_report prints a code that takes one plain text.
enum MsgVia : unsigned char {
    // This route and VIA_HYPER hand the row's text pointer straight to a writer, so their rows
    // must carry a text. The number field stays 0 and is not read.
    VIA_TEXT,     // the display routine, both channels
    VIA_HYPER,    // the hypertext plain writer (lands in a Viewer page)
    VIA_SHORT,    // short message by number, through the plain writer
    // Goes through err_invalid, which adds the word "invalid" and the line end itself; the row's
    // text therefore has neither.
    VIA_INVALID,  // "invalid" and the word
    VIA_LONG,     // entry of the longer table
};

// One row per report code. Which of number and text is meaningful depends on via; the other holds
// 0 or a null pointer.
struct SimpleMsg {
    // The lookup key. These are internal report codes, and some small ones clash with user-visible
    // return codes: 3 here means "requires xp data", while r(3) means "no dataset in use".
    int code;
    // What err_report gives back to its caller. It equals code for most rows, but for example code
    // 3 returns 211, and pure notes such as ERR_IRRELEVANT return 0 so that the command does not
    // fail.
    int returned;
    MsgVia via;
    // Output style in force while the message prints: STYLE_ERROR for errors, STYLE_INPUT for the
    // notes.
    unsigned char style;
    int number;          // short or long message number
    const char* text;    // the text or the word after "invalid"
};

// Searched from the top, with the first match winning, so a code must appear once. 198 is absent
// on purpose of the lookup: err_report(198) finds no row and no composed message, prints nothing
// and returns 198. Rows sent through VIA_SHORT or VIA_LONG must name entries without %
// conversions, because nothing is substituted on this path.
const SimpleMsg k_simple[] = {
    {ERR_XP_REQUIRED, 211, VIA_SHORT, STYLE_ERROR, 1, nullptr},
    {ERR_SYNTAX, 198, VIA_INVALID, STYLE_ERROR, 0, "syntax"},
    {ERR_EXPR_TOO_LONG, 130, VIA_SHORT, STYLE_ERROR, 5, nullptr},
    {ERR_FORMAT, 120, VIA_INVALID, STYLE_ERROR, 0, "%format"},
    {ERR_DATA_IN_MEMORY, 4, VIA_SHORT, STYLE_ERROR, 2, nullptr},
    {ERR_NO_DATASET, 3, VIA_SHORT, STYLE_ERROR, 3, nullptr},
    {18, 18, VIA_SHORT, STYLE_ERROR, 8, nullptr},
    {ERR_NOT_WITH_TEST, 131, VIA_SHORT, STYLE_ERROR, 10, nullptr},
    {104, 104, VIA_TEXT, STYLE_ERROR, 0, "nothing to input\n"},
    {ERR_NOT_SORTED, 5, VIA_SHORT, STYLE_ERROR, 17, nullptr},
    {109, 109, VIA_TEXT, STYLE_ERROR, 0, "type mismatch\n"},
    {111, 111, VIA_SHORT, STYLE_ERROR, 41, nullptr},
    {119, 119, VIA_TEXT, STYLE_ERROR, 0, "statement out of context\n"},
    {121, 121, VIA_TEXT, STYLE_ERROR, 0, "invalid numlist\n"},
    {135, 135, VIA_SHORT, STYLE_ERROR, 69, nullptr},
    {147, 147, VIA_SHORT, STYLE_ERROR, 64, nullptr},
    {151, 151, VIA_TEXT, STYLE_ERROR, 0, "non r-class program may not set r()\n"},
    {152, 152, VIA_TEXT, STYLE_ERROR, 0, "non e-class program may not set e()\n"},
    {153, 153, VIA_TEXT, STYLE_ERROR, 0, "non s-class program may not set s()\n"},
    {181, 181, VIA_TEXT, STYLE_ERROR, 0, "may not label strings\n"},
    {197, 197, VIA_INVALID, STYLE_ERROR, 0, "syntax"},
    {199, 199, VIA_SHORT, STYLE_ERROR, 46, nullptr},
    {304, 304, VIA_TEXT, STYLE_ERROR, 0, "ml model not found\n"},
    {305, 305, VIA_TEXT, STYLE_ERROR, 0, "ml model not found\n"},
    {401, 401, VIA_SHORT, STYLE_ERROR, 70, nullptr},
    {402, 402, VIA_TEXT, STYLE_ERROR, 0, "negative weights encountered\n"},
    {403, 403, VIA_TEXT, STYLE_ERROR, 0, "may not specify norobust with pweights\n"},
    {404, 404, VIA_TEXT, STYLE_ERROR, 0, "not possible with pweighted data\n"},
    {406, 406, VIA_TEXT, STYLE_ERROR, 0, "not possible with analytic weights\n"},
    {407, 407, VIA_TEXT, STYLE_ERROR, 0,
     "weights must be the same for all observations in a group\n"},
    {411, 411, VIA_LONG, STYLE_ERROR, 94, nullptr},
    {412, 412, VIA_TEXT, STYLE_ERROR, 0, "redundant or inconsistent constraints\n"},
    {421, 421, VIA_TEXT, STYLE_ERROR, 0,
     "could not determine between-subject error term; use bse() option\n"},
    {422, 422, VIA_TEXT, STYLE_ERROR, 0,
     "could not determine between-subject basic unit; use bseunit() option\n"},
    {430, 430, VIA_TEXT, STYLE_ERROR, 0, "convergence not achieved\n"},
    {450, 450, VIA_TEXT, STYLE_ERROR, 0, "0/1 variable not allowed\n"},
    {451, 451, VIA_TEXT, STYLE_ERROR, 0, "invalid values for time variable\n"},
    {459, 459, VIA_TEXT, STYLE_ERROR, 0, "something that should be true of your data is not\n"},
    {463, 463, VIA_TEXT, STYLE_ERROR, 0, "sum of weights equals zero\n"},
    {471, 471, VIA_TEXT, STYLE_ERROR, 0, "esample() invalid\n"},
    {481, 481, VIA_TEXT, STYLE_ERROR, 0, "equation/system not identified\n"},
    {501, 501, VIA_TEXT, STYLE_ERROR, 0, "matrix operation not found\n"},
    {503, 503, VIA_TEXT, STYLE_ERROR, 0, "conformability error\n"},
    {504, 504, VIA_TEXT, STYLE_ERROR, 0, "matrix has missing values\n"},
    {505, 505, VIA_TEXT, STYLE_ERROR, 0, "matrix not symmetric\n"},
    {506, 506, VIA_TEXT, STYLE_ERROR, 0, "matrix not positive definite\n"},
    {507, 507, VIA_TEXT, STYLE_ERROR, 0, "name conflict\n"},
    {509, 509, VIA_TEXT, STYLE_ERROR, 0,
     "matrix operators that return matrices not allowed in this context\n"},
    {604, 604, VIA_SHORT, STYLE_ERROR, 16, nullptr},
    {606, 606, VIA_SHORT, STYLE_ERROR, 55, nullptr},
    {615, 615, VIA_HYPER, STYLE_ERROR, 0, "cannot determine separator -- use tab or comma option\n"},
    {616, 616, VIA_HYPER, STYLE_ERROR, 0, "wrong number of values in checksum file\n"},
    {621, 621, VIA_HYPER, STYLE_ERROR, 0, "already preserved\n"},
    {622, 622, VIA_HYPER, STYLE_ERROR, 0, "nothing to restore\n"},
    {631, 631, VIA_HYPER, STYLE_ERROR, 0, "host not found\n"},
    {632, 632, VIA_HYPER, STYLE_ERROR, 0, "web filename not supported in this context\n"},
    {633, 633, VIA_HYPER, STYLE_ERROR, 0,
     "saving to web files not supported in this version of Orvex\n"},
    {639, 639, VIA_HYPER, STYLE_ERROR, 0, "file transmission error (checksums do not match)\n"},
    {640, 640, VIA_HYPER, STYLE_ERROR, 0, "package file too long\n"},
    {660, 660, VIA_HYPER, STYLE_ERROR, 0, "proxy host not found\n"},
    {662, 662, VIA_HYPER, STYLE_ERROR, 0, "proxy server refused request to send\n"},
    {664, 664, VIA_HYPER, STYLE_ERROR, 0, "proxy host not found\n"},
    {665, 665, VIA_HYPER, STYLE_ERROR, 0, "could not set socket non-blocking\n"},
    {667, 667, VIA_HYPER, STYLE_ERROR, 0, "wrong version winsock.dll\n"},
    {668, 668, VIA_HYPER, STYLE_ERROR, 0, "could not find a valid winsock.dll\n"},
    {669, 669, VIA_HYPER, STYLE_ERROR, 0, "invalid URL\n"},
    {670, 670, VIA_HYPER, STYLE_ERROR, 0, "invalid network port number\n"},
    {671, 671, VIA_HYPER, STYLE_ERROR, 0, "unknown network protocol\n"},
    {672, 672, VIA_HYPER, STYLE_ERROR, 0, "server refused to send file\n"},
    {673, 673, VIA_HYPER, STYLE_ERROR, 0, "authorization required by server\n"},
    {674, 674, VIA_HYPER, STYLE_ERROR, 0, "unexpected response from server\n"},
    {675, 675, VIA_HYPER, STYLE_ERROR, 0, "server reported server error\n"},
    {676, 676, VIA_HYPER, STYLE_ERROR, 0, "server refused request to send\n"},
    {678, 678, VIA_HYPER, STYLE_ERROR, 0, "could not open local network socket\n"},
    {681, 681, VIA_HYPER, STYLE_ERROR, 0, "too many open files\n"},
    {691, 691, VIA_HYPER, STYLE_ERROR, 0, "I/O error\n"},
    {702, 702, VIA_TEXT, STYLE_ERROR, 0, "op. sys. refused to start new process\n"},
    {703, 703, VIA_TEXT, STYLE_ERROR, 0, "op. sys. refused to open pipe\n"},
    {908, 908, VIA_TEXT, STYLE_ERROR, 0, "matsize too small; type -help matsize-\n"},
    {909, 909, VIA_TEXT, STYLE_ERROR, 0, "op. sys. refuses to provide memory\n"},
    {910, 910, VIA_TEXT, STYLE_ERROR, 0, "value too small\n"},
    {912, 912, VIA_TEXT, STYLE_ERROR, 0, "value too large\n"},
    {1000, 1000, VIA_SHORT, STYLE_ERROR, 18, nullptr},
    {1004, 1004, VIA_TEXT, STYLE_ERROR, 0, "command too long\n"},
    {1400, 1400, VIA_TEXT, STYLE_ERROR, 0, "numerical overflow\n"},
    {ERR_NO_OBS_NOTE, 0, VIA_TEXT, STYLE_INPUT, 0, "no observations\n"},
    {2001, 2001, VIA_LONG, STYLE_INPUT, 93, nullptr},
    {ERR_IWEIGHT_ROBUST, 101, VIA_TEXT, STYLE_ERROR, 0, "iweights not allowed with robust\n"},
    {ERR_NO_TSOPS, 101, VIA_TEXT, STYLE_ERROR, 0, "time-series operators not allowed\n"},
    {ERR_LABEL_MODIFY, 180, VIA_INVALID, STYLE_ERROR, 0, "attempt to modify label"},
    {ERR_FILE_SPEC, 198, VIA_INVALID, STYLE_ERROR, 0, "file specification"},
    {ERR_MULTIPLE_BY, 198, VIA_SHORT, STYLE_ERROR, 44, nullptr},
    {ERR_NAME_TOO_LONG, 603, VIA_TEXT, STYLE_ERROR, 0, "file name too long\n"},
    {ERR_IRRELEVANT, 0, VIA_TEXT, STYLE_INPUT, 0, "irrelevant under Windows\n"},
    {ERR_BATCH_IGNORED, 0, VIA_TEXT, STYLE_INPUT, 0, "request ignored due to batch mode\n"},
};

// A linear scan is enough for a table this small that is consulted when a message is printed. The
// pointer refers to static data and stays valid.
const SimpleMsg* find_simple(int code) {
    for (const SimpleMsg& m : k_simple)
        if (m.code == code) return &m;
    // Null is a normal result: err_report then tries the composed messages.
    return nullptr;
}

// Expects the caller to have set the row's style already. Return values of the helpers are
// ignored, because the number to return comes from the row.
void print_simple(const SimpleMsg& m) {
    switch (m.via) {
    case VIA_TEXT: out_text(m.text); break;
    case VIA_HYPER: out_hyper_plain(m.text); break;
    case VIA_SHORT: err_msg_print(m.number); break;
    // err_invalid sets the error style itself and returns 198, which is dropped here; ERR_FORMAT,
    // for instance, still makes err_report return 120.
    case VIA_INVALID: err_invalid(m.text); break;
    case VIA_LONG: out_text(out_msg_text(m.number)); break;
    }
}

// The help topic of a code as a link inside a Viewer page, as plain text
// in the Results window.
void print_rc_link(int code) {
    // Code 677 gives the topic "r(677)", which becomes "@r(677)@" when written as a link.
    std::string topic = "r(" + std::to_string(code) + ")";
    if (out_hyper_to_results()) out_hyper_plain(topic.c_str());
    else out_hyper_text(("@" + topic + "@").c_str());
}

// The head must end in a space, since the next piece follows directly. For 677 the line reads
// "remote connection failed -- see help r(677) for troubleshooting". Every piece uses the
// hypertext writers, so the sentence and its link go out by the same route.
void print_troubleshooting(const char* head, int code) {
    out_hyper_plain(head);
    out_hyper_plain("-- see help ");
    print_rc_link(code);
    out_hyper_plain(" for troubleshooting\n");
}

// Codes whose message is put together from several pieces; false when the
// code is none of them.
bool print_composed(int code) {
    // Indexed by code - 122, so the order must follow codes 122 to 127: 122 is "too few elements",
    // 127 is "missing values".
    static const char* const numlist_tail[] = {
        "too few elements\n", "too many elements\n", "elements out of order\n",
        "elements outside of allowed range\n", "noninteger elements\n", "missing values\n",
    };
    // Codes that form no contiguous run are handled here; the runs that map to neighbouring table
    // entries or tails are handled after the switch, which they reach through default.
    switch (code) {
    case 2: print_troubleshooting("connection timed out ", 2); return true;
    case 663: print_troubleshooting("remote connection to proxy failed ", 663); return true;
    case 677: print_troubleshooting("remote connection failed ", 677); return true;
    // The leading line end puts this message on a fresh line, apart from whatever was printed just
    // before.
    case ERR_NOT_WITH_BY:
        out_text("\n");
        err_msg_print(7);
        return true;
    // Kind 5 of err_name appends "not found", giving "last estimates not found". Its return code
    // 111 is discarded; err_report returns 301 for this code.
    case ERR_NO_ESTIMATES: err_name(5, k_short[9]); return true;
    case ERR_NO_TEST: err_name(5, k_short[11]); return true;
    case 102:
    case 103:
        // Two table entries make one line: "too few " or "too many " followed by "variables
        // specified". The first halves carry their own trailing space.
        err_msg_print(code == 102 ? 12 : 13);
        err_msg_print(14);
        return true;
    case 107:
    case 108:
        out_text("not possible with ");
        out_text(code == 107 ? "numeric" : "string");
        out_text(" variable\n");
        return true;
    case 134:
    case 1001:
        out_text("too many ");
        err_msg_print(15);
        return true;
    case 146:
        out_text("too many ");
        out_text("variables or values");
        // The hint appears only while matsize is below 800, so at 800 or more the message ends
        // after "values".
        if (g_interp.matsize < 800) out_text(" (matsize too small)");
        out_text("\n");
        return true;
    case 148:
    case 149:
        out_text(code == 148 ? "too few " : "too many ");
        out_text("categories\n");
        return true;
    // Codes 900, 902 and 903 share the text about variables; 901 alone speaks of observations.
    // err_report still returns the code it was given, so callers can tell them apart.
    case 900:
    case 902:
    case 903:
    case 901:
        err_msg_print(19);
        err_msg_print(code == 901 ? 21 : 20);
        return true;
    case 920:
        out_text("too many ");
        out_text("macros\n");
        return true;
    case 1002:
    case 1003:
        out_text("too many ");
        out_text(code == 1002 ? "by variables" : "options");
        out_text("\n");
        return true;
    default:
        break;
    }
    // Both bounds matter, as the code becomes an array index: 122 gives 0 and 127 gives 5, the
    // last tail.
    if (code >= 122 && code <= 127) {
        out_text("invalid numlist has ");
        out_text(numlist_tail[code - 122]);
        return true;
    }
    // Maps the run onto short messages 57 to 62: 140 prints "repeated categorical variable in
    // term" and 145 prints "term contains more than 8 variables". Moving those table entries would
    // break this offset.
    if (code >= 140 && code <= 145) {
        err_msg_print(code - 83);
        return true;
    }
    // The same trick with another offset: 611 to 614 become short messages 50 to 53, so 612 prints
    // "unexpected end of file".
    if (code >= 611 && code <= 614) {
        err_msg_print(code - 561);
        return true;
    }
    return false;
}

// Short message n with its "%s" replaced in order by the texts; a null
// text, and any "%s" beyond them, by nothing. Other conversions are left as
// written.
std::string format_short(int n, std::initializer_list<const char*> texts) {
    // err_short_text clamps the number, so msg is never null and the loop below can start at once.
    const char* msg = err_short_text(n);
    std::string out;
    // Walks the replacement texts in step with the placeholders. For message 65 with the texts "x"
    // and "number" the result is "'x' found where number expected".
    const char* const* next = texts.begin();
    for (const char* p = msg; *p; ++p) {
        // Looking one character ahead stays inside the string, because after a final % the next
        // character is the terminator. A %d fails this test and is copied as it stands.
        if (p[0] == '%' && p[1] == 's') {
            if (next != texts.end()) {
                // Appending a null pointer to a std::string is undefined, hence the test. The
                // position still advances below, so a null first text does not pull the second one
                // into its place.
                if (*next) out += *next;
                ++next;
            }
            // Steps over the s; the loop's own increment has yet to pass the other character of
            // the pair.
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// Gives the name plus one space, or an empty string for a null or empty name. Callers can thus
// append "not found" and get a proper sentence either way, without a stray leading space.
std::string with_name(const char* name) {
    std::string s;
    if (name && *name) {
        s = name;
        s += ' ';
    }
    return s;
}

}  // namespace

const char* err_short_text(int n) {
    // Negative numbers are redirected too, so the result is a valid pointer for any n; an unknown
    // number reads as "nothing".
    if (n < 0 || n > SHORT_LAST) n = SHORT_LAST;
    return k_short[n];
}

// The copy is unbounded and relies on the caller's buffer being large enough for any entry. The
// buffer is returned so that the call can be used inside an expression.
char* err_msg_copy(char* buffer, int n) {
    std::strcpy(buffer, err_short_text(n));
    return buffer;
}

// Prints the entry raw: no style is set and placeholders are not filled. Messages containing %s
// belong to err_msg_format.
void err_msg_print(int n) { out_hyper_plain(err_short_text(n)); }

const char* out_msg_text(int n) {
    // Unlike the short table, an unknown number here yields an empty string, so printing it shows
    // no text.
    if (n < 0 || n > LONG_LAST) return "";
    return k_long[n];
}

// The banner, entry 0, sets the size to reckon with: with the 11 characters of __DATE__ it takes
// 75 characters, 76 bytes with the terminator. Lengthening it by more than 4 characters would
// overrun an 80-byte buffer.
char* out_msg_copy(char* buffer, int n) {
    std::strcpy(buffer, out_msg_text(n));
    return buffer;
}

// Prints the message for an internal report code and returns the code the command should end with.
// The plain table is tried first, then the composed messages, so a code present in both would use
// its table row.
int err_report(int code) {
    if (const SimpleMsg* m = find_simple(code)) {
        // Declared before printing and alive until the return, so the row's style covers the whole
        // message.
        OutStyleGuard style(m->style);
        print_simple(*m);
        return m->returned;
    }
    OutStyleGuard style(STYLE_ERROR);
    // The result is not examined: a code without any message falls through and is returned
    // unchanged, with nothing printed. ERR_SYNTAX_QUIET and ERR_NAME_KIND depend on this.
    print_composed(code);
    // Composed messages have no row with a return number, so the three codes that return something
    // other than themselves are translated here: 15 to 190, 19 to 301 and 22 to 302.
    switch (code) {
    case ERR_NOT_WITH_BY: return 190;
    case ERR_NO_ESTIMATES: return 301;
    case ERR_NO_TEST: return 302;
    default: return code;
    }
}

int err_msg_format(const char* text, int n, int code) {
    OutStyleGuard style(STYLE_ERROR);
    // The temporary string lives until the end of this full expression, so its c_str() is valid
    // for the duration of the call.
    out_hyper_plain(format_short(n, {text}).c_str());
    return code;
}

// Meant for entries with two placeholders such as 65. With a one-placeholder entry the second text
// would simply not appear.
int err_msg_format(const char* first, const char* second, int n, int code) {
    OutStyleGuard style(STYLE_ERROR);
    out_hyper_plain(format_short(n, {first, second}).c_str());
    return code;
}

// The word "weights" prints "weights not allowed" and returns 101, whichever word is passed.
int err_not_allowed(const char* word) { return err_msg_format(word, 25, 101); }
int err_required(const char* word) { return err_msg_format(word, 26, 100); }

// Returns 198 whatever the word is. Callers needing another number, such as the rows of the plain
// table, must supply it themselves.
int err_invalid(const char* word) {
    OutStyleGuard style(STYLE_ERROR);
    std::string s = "invalid ";
    // A null word is left out, so the line then holds just "invalid " and the line end.
    if (word) s += word;
    s += '\n';
    out_text(s.c_str());
    return 198;
}

int err_not_found(const char* name) {
    OutStyleGuard style(STYLE_ERROR);
    // The name "x" prints "x not found"; a null name prints "not found" alone.
    out_text((with_name(name) + "not found\n").c_str());
    return 111;
}

// Without a name the text closes up to "equation not found"; err_print_user_code relies on that
// when it has just the return code.
int err_eq_not_found(const char* name) {
    OutStyleGuard style(STYLE_ERROR);
    out_text(("equation " + with_name(name) + "not found\n").c_str());
    return 303;
}

// The kind selects both the wording and the return code. Texts are built first and printed once at
// the end, so each new kind must set both s and rc.
int err_name(int kind, const char* name) {
    std::string s;
    int rc;
    switch (kind) {
    case 1: s = with_name(name) + "invalid name\n"; rc = 198; break;
    case 2: s = with_name(name) + "invalid varname\n"; rc = 198; break;
    // Kinds 3 and 4 take their wording from the short table, where the space after the name is
    // part of the message. A null name therefore leaves a leading space, which with_name avoids
    // for the other kinds.
    case 3: s = format_short(42, {name}); rc = 110; break;
    case 4: s = format_short(43, {name}); rc = 111; break;
    case 5: s = with_name(name) + "not found\n"; rc = 111; break;
    // Long message 95 is "not labeled" with its line end, so the name "x" gives "x not labeled"
    // and code 182.
    case 6: s = with_name(name) + out_msg_text(95); rc = 182; break;
    // Leaves before rc is read, as it has no value on this path. Code 9202 has no message, so
    // nothing is printed and the caller gets 9202 back.
    default: return err_report(ERR_NAME_KIND);
    }
    OutStyleGuard style(STYLE_ERROR);
    out_hyper_plain(s.c_str());
    return rc;
}

namespace {

// The operator text, then ":  " when it is short, else a line end.
int tsop_error(const char* op, const char* text, int rc) {
    // Operator texts of up to 29 characters share the line with the message; from 30 on they get a
    // line of their own.
    constexpr size_t OP_SHORT = 30;
    OutStyleGuard style(STYLE_ERROR);
    std::string s;
    // A null or empty operator is skipped together with its separator, leaving the message alone.
    // Otherwise "L.x" gives "L.x:  operator invalid".
    if (op && *op) {
        s = op;
        s += std::strlen(op) < OP_SHORT ? ":  " : "\n";
    }
    s += text;
    out_text(s.c_str());
    return rc;
}

}  // namespace

// Returns 1000, the system limit code, whereas the other two operator errors return 198.
int err_tsop_too_long(const char* op) { return tsop_error(op, "operator too long\n", 1000); }
int err_tsop_invalid(const char* op) { return tsop_error(op, "operator invalid\n", 198); }

int err_tsop_diff_max(const char* op) {
    return tsop_error(op, "operator invalid:  D20 is maximum allowed difference\n", 198);
}

namespace {

// User codes printed through an internal message code of err_report.
struct UserCodeMap {
    // A return code as the user sees it, which may mean something else when read as a report code.
    int user;
    // The report code to pass to err_report instead. Several user codes may share one.
    int internal;
};
// Lists return codes that err_report would print wrongly or not at all. Unmapped, 3 would show
// "requires xp data" instead of "no dataset in use", and 198 would show nothing. Codes such as
// 100, 101 and 111, whose real message needs a word or name that is unavailable here, fall back to
// "invalid syntax".
const UserCodeMap k_user_codes[] = {
    {3, ERR_NO_DATASET},      {4, ERR_DATA_IN_MEMORY}, {5, ERR_NOT_SORTED},
    {106, 109},               {120, ERR_FORMAT},       {130, ERR_EXPR_TOO_LONG},
    {131, ERR_NOT_WITH_TEST}, {190, ERR_NOT_WITH_BY},  {211, ERR_XP_REQUIRED},
    {301, ERR_NO_ESTIMATES},  {302, ERR_NO_TEST},      {180, ERR_LABEL_MODIFY},
    {100, ERR_SYNTAX},        {101, ERR_SYNTAX},       {110, ERR_SYNTAX},
    {111, ERR_SYNTAX},        {132, ERR_SYNTAX},       {133, ERR_SYNTAX},
    {198, ERR_SYNTAX},
};

}  // namespace

// Works from the number alone, so messages that normally include a name are printed without it.
// Nothing is returned; the caller already has the code.
void err_print_user_code(int rc) {
    // The map must be consulted before the default branch below, which treats the number as a
    // report code and would pick the clashing meaning.
    for (const UserCodeMap& m : k_user_codes) {
        if (m.user == rc) {
            // The returned number is dropped: for 100 it would be 198, not the code the caller
            // asked about.
            err_report(m.internal);
            return;
        }
    }
    switch (rc) {
    case 210:
        // The partner of 211 ("requires xp data").
        err_msg_print(0);
        return;
    // Kind 6 with no name prints "not labeled".
    case 182: err_name(6, nullptr); return;
    case 303: err_eq_not_found(nullptr); return;
    // File errors are worded by file_error; the null stands for the file name, which is not known
    // here.
    case 601: case 602: case 603: case 609: case 610: case 692: case 693: case 699:
        file_error(rc, nullptr);
        return;
    // 605 is shown with the message of 610.
    case 605: file_error(610, nullptr); return;
    // Printed here because err_report has no text for 950 and would stay silent.
    case ERR_HEAP_FULL: out_text("insufficient memory\n"); return;
    // For the remaining codes the user number and the report number are taken to be the same; one
    // that err_report does not know prints nothing.
    default: err_report(rc); return;
    }
}
