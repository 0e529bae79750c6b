// The hexdump command: a hexadecimal and character dump of a file's bytes,
// or a report of its line ends, line lengths and character classes.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "data/missing.h"
#include "engine/file_layer.h"
#include "engine/format.h"
#include "engine/interp_state.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "engine/tokenizer.h"
#include "net/net_cmds.h"

namespace {

constexpr long long TO_DEFAULT = 2147483647;
// Files are read in large blocks; Break is polled once a block.
constexpr long long READ_BLOCK = 1 << 20;
constexpr const char* COUNT_FMT = "%15.0gc";

// Reads the bytes from the start offset up to (not including) the end
// offset, a block at a time; 0, or the Break code.
template <class Sink>
int read_bytes(int fd, long long start, long long end, Sink&& sink) {
    static unsigned char* block = new unsigned char[READ_BLOCK];
    if (start > 0 && file_seek(fd, start, 0) != start) return 0;
    long long offset = start;
    while (offset < end) {
        long long want = end - offset < READ_BLOCK ? end - offset : READ_BLOCK;
        long long n = file_read(fd, block, want);
        if (n <= 0) break;
        sys_poll_steps(static_cast<int>(n));
        if (g_interp.break_flag) return g_interp.break_flag;
        sink(block, n, offset);
        offset += n;
    }
    return 0;
}

// ---------------------------------------------------------------- dump

struct DumpState {
    bool extended = true;
    bool first = true;       // no line shown yet
    bool repeat = false;     // inside a run of repeated lines
    bool have_prev = false;
    char prev[80] = {};
    unsigned char bytes[16];
    int count = 0;
    long long address = 0;
    int rc = 0;
};

char dump_char(unsigned char c, bool extended) {
    if (c < 32) return '.';
    if (c >= 127 && (!extended || c <= 160 || c == 255)) return '.';
    return static_cast<char>(c);
}

// Column (from 0) of the first hex digit of byte k.
int hex_column(int k) { return 19 + (k / 2) * 5 + (k % 2) * 2; }

void ruler() {
    OutStyleGuard style(STYLE_TEXT);
    out_spaces(17);
    out_text("|");
    out_spaces(41);
    out_text("|");
    out_newline();
}

// Builds the hex and character part of the line (columns 19 to the end).
void line_text(const DumpState& d, char* text) {
    std::memset(text, ' ', 78);
    static const char hex[] = "0123456789abcdef";
    for (int k = 0; k < d.count; ++k) {
        text[hex_column(k)] = hex[d.bytes[k] >> 4];
        text[hex_column(k) + 1] = hex[d.bytes[k] & 15];
        text[61 + k] = dump_char(d.bytes[k], d.extended);
    }
    text[59] = '|';
    text[61 + d.count] = '\0';
}

void dump_line(DumpState& d) {
    if (d.rc) return;
    char text[80];
    line_text(d, text);
    bool full = d.count == 16;
    bool same = full && d.have_prev && std::strcmp(text + 19, d.prev + 19) == 0;
    if (full) {
        std::memcpy(d.prev, text, sizeof text);
        d.have_prev = true;
    }
    if (same && d.repeat) return;
    d.repeat = same;
    if (!d.first && ((d.address >> 4) & 3) == 0) ruler();
    d.first = false;
    OutStyleGuard style(STYLE_TEXT);
    if (same) {
        out_spaces(15);
        out_text("* |");
        out_spaces(41);
        out_text("|");
    } else {
        char addr[20];
        std::snprintf(addr, sizeof addr, "%16llx |", d.address);
        out_text(addr);
        text[59] = '\0';
        out_styled(STYLE_RESULT, text + 18);
        out_text("|");
        out_text(text + 60);
    }
    if (out_newline()) d.rc = g_interp.break_flag ? g_interp.break_flag : 1;
}

void dump_heading() {
    OutStyleGuard style(STYLE_TEXT);
    out_printf("%17s|%41s|    character\n", "", "");
    out_printf("%17s|%11shex representation%12s|  representation\n", "", "", "");
    out_printf("%9saddress |  0 1  2 3  4 5  6 7  8 9  a b  c d  e f | 0123456789abcdef\n", "");
    out_repeat_char('-', 17);
    out_text("+");
    out_repeat_char('-', 41);
    out_text("+");
    out_repeat_char('-', 17);
    out_newline();
}

int dump(int fd, long long start, long long end, bool extended) {
    dump_heading();
    DumpState d;
    d.extended = extended;
    d.address = start;
    int rc = read_bytes(fd, start, end, [&](const unsigned char* p, long long n, long long) {
        for (long long i = 0; i < n && !d.rc; ++i) {
            d.bytes[d.count++] = p[i];
            if (d.count == 16) {
                dump_line(d);
                d.address += 16;
                d.count = 0;
            }
        }
    });
    if (!rc && d.count > 0) dump_line(d);
    return rc ? rc : d.rc;
}

// ---------------------------------------------------------------- analysis

struct Analysis {
    uint64_t counts[256] = {};
    uint64_t pairs = 0;
    long long lmin = -1, lmax = -1;
    long long first5[5] = {-1, -1, -1, -1, -1};
    long long lines = 0;
    long long cur = 0;     // length of the current line so far
    bool after_cr = false;
    bool eol_at_eof = false;
    uint64_t size = 0;
};

void record_line(Analysis& a) {
    if (a.lines < 5) a.first5[a.lines] = a.cur;
    ++a.lines;
    if (a.lmin < 0 || a.cur < a.lmin) a.lmin = a.cur;
    if (a.cur > a.lmax) a.lmax = a.cur;
    a.cur = 0;
}

void analyze_block(Analysis& a, const unsigned char* p, long long n) {
    // Eight tables side by side, each fed one byte of every 8-byte word, so
    // that equal bytes in a row do not wait on each other's counts. A block
    // of at most READ_BLOCK bytes fits 32-bit counts.
    static uint32_t t[8][256];
    std::memset(t, 0, sizeof t);
    long long i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        ++t[0][w & 0xFF];
        ++t[1][(w >> 8) & 0xFF];
        ++t[2][(w >> 16) & 0xFF];
        ++t[3][(w >> 24) & 0xFF];
        ++t[4][(w >> 32) & 0xFF];
        ++t[5][(w >> 40) & 0xFF];
        ++t[6][(w >> 48) & 0xFF];
        ++t[7][w >> 56];
    }
    for (; i < n; ++i) ++t[0][p[i]];
    uint64_t block_counts[256];
    for (int c = 0; c < 256; ++c) {
        uint64_t sum = 0;
        for (int k = 0; k < 8; ++k) sum += t[k][c];
        block_counts[c] = sum;
        a.counts[c] += sum;
    }

    const unsigned char* end = p + n;
    if (!a.after_cr && block_counts[static_cast<unsigned char>('\r')] == 0) {
        // No CR in the block: lines end at LF alone.
        const unsigned char* s = p;
        while (const void* lf = std::memchr(s, '\n', static_cast<size_t>(end - s))) {
            const unsigned char* q = static_cast<const unsigned char*>(lf);
            a.cur += q - s;
            record_line(a);
            s = q + 1;
        }
        a.cur += end - s;
        return;
    }
    for (const unsigned char* q = p; q < end; ++q) {
        unsigned char c = *q;
        if (a.after_cr) {
            a.after_cr = false;
            if (c == '\n') {
                ++a.pairs;
                record_line(a);
                continue;
            }
            record_line(a);
        }
        if (c == '\n') {
            record_line(a);
        } else {
            ++a.cur;
            if (c == '\r') a.after_cr = true;
        }
    }
}

void analyze_finish(Analysis& a) {
    for (uint64_t c : a.counts) a.size += c;
    if (a.after_cr) {
        record_line(a);
        a.eol_at_eof = true;
    } else if (a.cur > 0) {
        record_line(a);
    } else {
        a.eol_at_eof = a.size > 0;
    }
}

uint64_t count_range(const Analysis& a, int lo, int hi) {
    uint64_t n = 0;
    for (int c = lo; c <= hi; ++c) n += a.counts[c];
    return n;
}

const char* file_format(const Analysis& a) {
    if (a.size == 0) return "BINARY";
    for (int c = 0; c < 256; ++c) {
        if (!a.counts[c]) continue;
        bool binary = c == 0 || (c < 32 && c != 9 && c != 10 && c != 12 && c != 13) || c == 127 ||
                      (c >= 128 && c <= 159) || c == 255;
        if (binary) return "BINARY";
    }
    return count_range(a, 160, 254) ? "EXTENDED ASCII" : "ASCII";
}

// The name of a byte value in the lists of observed bytes.
std::string byte_name(int c, bool extended) {
    switch (c) {
    case 0: return "\\0";
    case 9: return "\\t";
    case 10: return "\\n";
    case 13: return "\\r";
    case 27: return "Esc";
    case 32: return "blank";
    case 127: return "DEL";
    default: break;
    }
    if (c >= 1 && c <= 26) return std::string("^") + static_cast<char>(c + 64);
    if (c >= 33 && c <= 126) return std::string(1, static_cast<char>(c));
    if (c >= 129 && c <= 154) return std::string("E^") + static_cast<char>(c - 64);
    if (extended && c >= 161 && c <= 254) return std::string(1, static_cast<char>(c));
    return std::to_string(c);
}

// A report line built column by column (columns from 1).
struct ReportLine {
    int col = 1;
    void at(int c) {
        if (c > col) out_spaces(c - col);
        if (c > col) col = c;
    }
    void label(int c, const char* text) {
        at(c);
        out_styled(STYLE_TEXT, text);
        col += static_cast<int>(std::strlen(text));
    }
    // A figure in the count format; a negative one is missing. A name posts
    // it as that r() scalar.
    void figure(int c, double v, const char* name = nullptr) {
        at(c);
        if (v < 0) v = MISSING;
        OutStyleGuard style(STYLE_RESULT);
        out_print_num(COUNT_FMT, v);
        col += 15;
        if (name) res_post_r_scalar(name, v);
    }
    int end() { return out_newline(); }
};

double count_of(const Analysis& a, int c) { return static_cast<double>(a.counts[c]); }

// The counts of the report's classes of bytes and lines.
struct ByteClasses {
    double cr = 0, lf = 0, pairs = 0;
    double other_ctl = 0;   // control characters other than tab, LF and CR
    double ext_ctl = 0;     // 128 to 159, and 255
    double special = 0;     // printable ASCII other than letters, digits and the comma
    double lnum = 0;        // lines, a last one without its end included
    const char* format = "";
};

ByteClasses byte_classes(const Analysis& a) {
    ByteClasses k;
    k.cr = count_of(a, '\r');
    k.lf = count_of(a, '\n');
    k.pairs = static_cast<double>(a.pairs);
    for (int c = 1; c < 32; ++c)
        if (c != 9 && c != 10 && c != 13) k.other_ctl += count_of(a, c);
    k.ext_ctl = static_cast<double>(count_range(a, 128, 159) + a.counts[255]);
    for (int c = 33; c <= 126; ++c)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ','))
            k.special += count_of(a, c);
    k.format = file_format(a);
    k.lnum = k.lf + k.cr - k.pairs + (a.size > 0 && !a.eol_at_eof ? 1 : 0);
    return k;
}

// A row of the report's left column: its label, its figure and the r()
// scalar that the figure is posted as (none when null).
struct ReportRow {
    const char* label;
    double value;
    const char* name;
};

// The report's steps below return 0, or 1 when a newline reports a Break.

// Line ends beside the shortest and longest line.
int report_line_ends(const Analysis& a, const ByteClasses& k) {
    ReportLine r;
    r.label(3, "Line-end characters");
    r.label(46, "Line length (tab=1)");
    if (r.end()) return 1;
    const ReportRow left[] = {
        {"\\r\\n         (DOS)", k.pairs, "DOS"},
        {"\\r by itself (Mac)", k.cr - k.pairs, "Mac"},
        {"\\n by itself (Unix)", k.lf - k.pairs, "Unix"},
    };
    for (int i = 0; i < 3; ++i) {
        r = ReportLine();
        r.label(5, left[i].label);
        r.figure(27, left[i].value, left[i].name);
        if (i == 0) {
            r.label(48, "minimum");
            r.figure(65, static_cast<double>(a.lmin), "lmin");
        } else if (i == 1) {
            r.label(48, "maximum");
            r.figure(65, static_cast<double>(a.lmax), "lmax");
        }
        if (r.end()) return 1;
    }
    return 0;
}

// Blanks, tabs and commas beside the number of lines and the end of the
// file.
int report_separators(const Analysis& a, const ByteClasses& k) {
    ReportLine r;
    r.label(3, "Space/separator characters");
    r.label(46, "Number of lines");
    r.figure(65, k.lnum, "lnum");
    if (r.end()) return 1;
    r = ReportLine();
    r.label(5, "[blank]");
    r.figure(27, count_of(a, ' '), "blank");
    r.label(48, "EOL at EOF?");
    r.at(a.eol_at_eof ? 77 : 78);
    out_styled(STYLE_RESULT, a.eol_at_eof ? "yes" : "no");
    res_post_r_scalar("eoleof", a.eol_at_eof ? 1 : 0);
    if (r.end()) return 1;
    r = ReportLine();
    r.label(5, "[tab]");
    r.figure(27, count_of(a, '\t'), "tab");
    if (r.end()) return 1;
    r = ReportLine();
    r.label(5, "[comma] (,)");
    r.figure(27, count_of(a, ','), "comma");
    r.label(46, "Length of first 5 lines");
    return r.end() ? 1 : 0;
}

// Control characters beside the lengths of the first five lines.
int report_controls(const Analysis& a, const ByteClasses& k) {
    ReportLine r;
    r.label(3, "Control characters");
    r.label(48, "Line 1");
    r.figure(65, static_cast<double>(a.first5[0]), "l1");
    if (r.end()) return 1;
    const ReportRow ctl[] = {
        {"binary 0", count_of(a, 0), nullptr},
        {"CTL excl. \\r, \\n, \\t", k.other_ctl, nullptr},
        {"DEL", count_of(a, 127), nullptr},
        {"Extended (128-159,255)", k.ext_ctl, nullptr},
    };
    static const char* const line_names[] = {"l2", "l3", "l4", "l5"};
    for (int i = 0; i < 4; ++i) {
        r = ReportLine();
        r.label(5, ctl[i].label);
        r.figure(27, ctl[i].value);
        char label[8];
        std::snprintf(label, sizeof label, "Line %d", i + 2);
        r.label(48, label);
        r.figure(65, static_cast<double>(a.first5[i + 1]), line_names[i]);
        if (r.end()) return 1;
    }
    res_post_r_scalar("ctl", count_of(a, 0) + k.other_ctl + count_of(a, 127) + k.ext_ctl);
    return 0;
}

// Printable characters beside the file's format, and the total.
int report_printable(const Analysis& a, const ByteClasses& k) {
    ReportLine r;
    r.label(3, "ASCII printable");
    if (r.end()) return 1;
    const ReportRow printable[] = {
        {"A-Z", static_cast<double>(count_range(a, 'A', 'Z')), "uc"},
        {"a-z", static_cast<double>(count_range(a, 'a', 'z')), "lc"},
        {"0-9", static_cast<double>(count_range(a, '0', '9')), "digit"},
        {"Special (!@#$ etc.)", k.special, "special"},
        {"Extended (160-254)", static_cast<double>(count_range(a, 160, 254)), "extended"},
    };
    for (int i = 0; i < 5; ++i) {
        r = ReportLine();
        r.label(5, printable[i].label);
        r.figure(27, printable[i].value, printable[i].name);
        if (i == 1) {
            r.label(46, "File format      ");
            r.at(80 - static_cast<int>(std::strlen(k.format)));
            out_styled(STYLE_RESULT, k.format);
            res_post_r_macro("format", k.format);
        }
        if (r.end()) return 1;
    }
    r = ReportLine();
    r.at(27);
    out_styled(STYLE_RESULT, "---------------");
    if (r.end()) return 1;
    r = ReportLine();
    r.label(3, "Total");
    r.figure(27, static_cast<double>(a.size), "filesize");
    return r.end() ? 1 : 0;
}

// The bytes that occur, by name, wrapped within 78 columns.
int report_observed(const Analysis& a, bool extended) {
    if (out_newline()) return 1;
    out_styled(STYLE_TEXT, "  Observed were:");
    int col = 79;
    for (int c = 0; c < 256; ++c) {
        if (!a.counts[c]) continue;
        std::string name = byte_name(c, extended);
        if (col + 1 + static_cast<int>(name.size()) > 78) {
            if (out_newline()) return 1;
            out_spaces(4);
            col = 4;
        }
        out_styled(STYLE_RESULT, (" " + name).c_str());
        col += 1 + static_cast<int>(name.size());
    }
    return out_newline() ? 1 : 0;
}

// The frequency of each byte that occurs, and their total.
int report_tabulation(const Analysis& a, bool extended) {
    OutStyleGuard style(STYLE_TEXT);
    if (out_newline()) return 1;
    out_text("  Tabulation (character not listed if unobserved):\n");
    out_text("     Dec Hex  Char        Frequency\n");
    out_spaces(5);
    out_repeat_char('-', 30);
    if (out_newline()) return 1;
    for (int c = 0; c < 256; ++c) {
        if (!a.counts[c]) continue;
        out_styled_printf(STYLE_TEXT, "     %03d  %02x  %-5s ", c, c, byte_name(c, extended).c_str());
        g_out.style = STYLE_RESULT;
        out_print_num(COUNT_FMT, count_of(a, c));
        if (out_newline()) return 1;
    }
    g_out.style = STYLE_TEXT;
    out_spaces(5);
    out_repeat_char('-', 30);
    out_newline();
    out_spaces(5);
    out_text("Total");
    out_spaces(10);
    g_out.style = STYLE_RESULT;
    out_print_num(COUNT_FMT, static_cast<double>(a.size));
    return out_newline() ? 1 : 0;
}

// r(c0) to r(c255): the count of each byte value.
void post_byte_counts(const Analysis& a) {
    for (int c = 0; c < 256; ++c) {
        char name[8];
        std::snprintf(name, sizeof name, "c%d", c);
        res_post_r_scalar(name, count_of(a, c));
    }
}

int report(const Analysis& a, bool extended, bool tabulate, bool results) {
    const ByteClasses k = byte_classes(a);
    if (report_line_ends(a, k) || report_separators(a, k) || report_controls(a, k) || report_printable(a, k) ||
        report_observed(a, extended))
        return 1;
    if (tabulate && report_tabulation(a, extended)) return 1;
    if (results) post_byte_counts(a);
    return 0;
}

// Reads from(#) or to(#): 0 with the value (or the default when absent), or
// 198 after "<name> must be between 0 and 2147483647".
int range_option(const char* name, int minimum, long long dflt, long long* out) {
    *out = dflt;
    char text[64];
    int idx = syn_opt_find(name, minimum, true);
    if (!idx) return 0;
    syn_opt_arg(idx, text, sizeof text);
    long long v = 0;
    if (tok_parse_long(tok_trim_blanks(text), &v) != 0 || v < 0 || v > TO_DEFAULT) {
        OutStyleGuard style(STYLE_ERROR);
        out_printf("%s must be between 0 and %d\n", name, 2147483647);
        return 198;
    }
    *out = v;
    return 0;
}

int hexdump_run() {
    res_clear_r_result();
    std::string line = "using ";
    line += g_tok.cursor;
    tok_set_input(line.c_str());
    syn_accept_options_only();
    g_accept.using_ = ACCEPT_REQUIRED;
    int rc = syn_parse_std();
    if (rc) return rc;
    bool tabulate = syn_opt_present("tabulate", 3, 0);
    bool analyze = syn_opt_present("analyze", 1, 0) || tabulate;
    bool results = syn_opt_present("results", 3, 0);
    bool extended = syn_opt_present("extended", 1, 1);
    syn_opt_present("ebcdic", 6, 0);
    long long from = 0, to = TO_DEFAULT;
    if ((rc = range_option("from", 1, 0, &from)) != 0) return rc;
    if ((rc = range_option("to", 2, TO_DEFAULT, &to)) != 0) return rc;
    if ((rc = syn_opts_check()) != 0) return rc;
    long long start = from > 0 ? ((from - 1) / 16) * 16 : 0;
    if (to < start) {
        OutStyleGuard style(STYLE_ERROR);
        out_text("from() must be <= to()\n");
        return 198;
    }

    char name[PATH_BUF];
    tok_copy_bounded(name, g_parsed.using_name, sizeof name);
    int fd = file_open(name, 0);
    if (fd < 0) return -fd;
    if (!analyze) {
        rc = dump(fd, start, to, extended);
    } else {
        Analysis a;
        rc = read_bytes(fd, start, to, [&](const unsigned char* p, long long n, long long) {
            analyze_block(a, p, n);
        });
        if (!rc) {
            analyze_finish(a);
            rc = report(a, extended, tabulate, results);
            if (rc && g_interp.break_flag) rc = g_interp.break_flag;
        }
    }
    file_close(fd);
    return rc;
}

}  // namespace

// hexdump filename [, analyze tabulate results noextended ebcdic from(#) to(#)]
int cmd_hexdump(int) {
    int rc = hexdump_run();
    if (rc) res_clear_r_result();
    return rc;
}
