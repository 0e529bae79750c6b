// The help command: finding a topic in its own .hlp file or in the combined
// indexed help file, and showing its lines through the hypertext output.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/file_layer.h"
#include "engine/format.h"
#include "engine/interp_state.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/programs.h"
#include "engine/run_facts.h"
#include "engine/tokenizer.h"
#include "net/help.h"
#include "net/net_cmds.h"
#include "engine/front_end.h"

namespace {

constexpr int TOPIC_CHARS = 11;
// Topics longer than this have no file of their own.
constexpr int TOPIC_FILE_CHARS = 8;
// Redirect files followed before the combined file is asked.
constexpr int MAX_REDIRECTS = 3;
// The part of a single-topic file read to see whether it redirects.
constexpr int REDIRECT_PEEK = 40;

constexpr int INDEX_ENTRY = 16;
constexpr int INDEX_NAME = 12;
constexpr int HEADER_SIZE = 5;
// The index is read whole; a larger one is not a help file of ours.
constexpr int MAX_INDEX = 205;

// A shown line: at most 254 characters, its new line and terminator.
constexpr int LINE_BUF = 256;
constexpr int LINE_EXPAND_STOP = 246;
constexpr int LINE_TEXT_MAX = LINE_BUF - 2;
constexpr int PLAIN_LINE_MAX = 254;
constexpr int RULE_WIDTH = 79;
constexpr unsigned char END_MARK = 0x1A;

struct HelpFile {
    int fd = -1;
    long long start = 0;   // 0: a single-topic file in plain lines
    long long size = 0;
    unsigned char block[4096];
    int fill = 0, pos = 0;
    bool eof = false;
};

struct HelpIndex {
    int count = 0;
    struct Entry {
        int32_t offset;
        char name[INDEX_NAME + 1];
    } entries[MAX_INDEX];
};

void help_close(HelpFile& f) {
    if (f.fd >= 0) file_close(f.fd);
    f.fd = -1;
}

bool help_seek(HelpFile& f, long long offset) {
    f.fill = f.pos = 0;
    f.eof = false;
    return file_seek(f.fd, offset, 0) == offset;
}

// The next byte, -1 at the end of the file or on a read error.
int help_byte(HelpFile& f) {
    if (f.pos == f.fill) {
        if (f.eof) return -1;
        long long n = file_read(f.fd, f.block, sizeof f.block);
        if (n <= 0) {
            f.eof = true;
            return -1;
        }
        f.fill = static_cast<int>(n);
        f.pos = 0;
    }
    return f.block[f.pos++];
}

// One raw line into buf (LINE_BUF bytes) and its length. A plain line ends
// at LF, skips CR and breaks after 254 characters; a record is a length
// byte and that many bytes. The end of the topic gives the single byte
// Ctrl-Z.
int read_record(HelpFile& f, unsigned char* buf) {
    int n = 0;
    if (f.start == 0) {
        for (;;) {
            int c = help_byte(f);
            if (c < 0) {
                // A last line without its line end is still shown.
                if (n > 0) return n;
                break;
            }
            if (c == '\n') return n;
            if (c == '\r') continue;
            buf[n++] = static_cast<unsigned char>(c);
            if (n == PLAIN_LINE_MAX) return n;
        }
    } else {
        int len = help_byte(f);
        if (len >= 0) {
            for (; n < len; ++n) {
                int c = help_byte(f);
                if (c < 0) break;
                buf[n] = static_cast<unsigned char>(c);
            }
            // A record cut short by the end of the file ends the topic.
            if (n == len) return n;
        }
    }
    buf[0] = END_MARK;
    return 1;
}

// One line as shown, with its new line, into out (LINE_BUF bytes); false
// at the end of the topic.
bool read_line(HelpFile& f, char* out) {
    unsigned char raw[LINE_BUF];
    int n = read_record(f, raw);
    if (n > 0 && raw[0] == END_MARK) return false;
    if (n >= 2 && raw[0] == '.' && raw[1] == '-') {
        std::memset(raw, '-', RULE_WIDTH);
        n = RULE_WIDTH;
    }
    const bool runs = f.start != 0;
    int k = 0;
    for (int i = 0; i < n && k < LINE_EXPAND_STOP; ++i) {
        unsigned char c = raw[i];
        int copies = 1;
        if (c == '\t') {
            c = ' ';
            copies = 8 - k % 8;
        } else if (runs && c > 128) {
            if (i + 1 >= n) break;
            copies = c - 128;
            c = raw[++i];
        }
        // A run or a tab stops at the end of the line buffer.
        if (copies > LINE_TEXT_MAX - k) copies = LINE_TEXT_MAX - k;
        std::memset(out + k, c, static_cast<size_t>(copies));
        k += copies;
    }
    // A NUL byte would end the text early: it shows as a blank.
    for (int i = 0; i < k; ++i)
        if (out[i] == '\0') out[i] = ' ';
    out[k++] = '\n';
    out[k] = '\0';
    if (out[0] == '.') out[0] = ' ';
    return true;
}

// Writes the topic's lines from its start. With the Results window as the
// output, "b" at the --more-- pause goes back a page.
int print_text(HelpFile& f) {
    if (!help_seek(f, f.start)) return 0;
    const bool pager = out_hyper_to_results();
    char line[LINE_BUF];
    long long printed = 0;
    for (;;) {
        if (g_interp.break_flag) return g_interp.break_flag;
        if (pager) win_more_clear_key();
        if (!read_line(f, line)) return 0;
        out_hyper_text(line);
        ++printed;
        // The line reaches the Results window now, so that a --more-- pause
        // it brings is answered before the next line is read.
        if (pager) out_flush();
        win_drain();
        if (!pager || win_more_key() != 'b') continue;
        long long page = win_more_page_lines() + 1;
        long long count = ((printed - page) / page) * page - 2;
        if (count <= 0) {
            out_hyper_text("\n\n");
            count = 0;
        }
        if (!help_seek(f, f.start)) return 0;
        for (long long i = 0; i < count; ++i)
            if (!read_line(f, line)) return 0;
        printed = count;
    }
}

int print_topic(HelpFile& f) {
    out_hyper_text("\n");
    int rc = print_text(f);
    if (rc == 0 && out_hyper_to_results()) out_hyper_text("\n");
    help_close(f);
    return rc;
}

// Opens the combined file and reads its index: 0, 601 or 610 (file closed).
int open_combined(HelpFile& f, HelpIndex& index) {
    char name[PATH_BUF];
    tok_copy_bounded(name, g_help_path, PATH_BUF);
    f.fd = file_open(name, FOPEN_QUIET);
    if (f.fd < 0) {
        f.fd = -1;
        return 601;
    }
    f.size = file_size(f.fd);
    unsigned char head[HEADER_SIZE + INDEX_ENTRY];
    if (file_read(f.fd, head, sizeof head) != static_cast<long long>(sizeof head) ||
        std::memcmp(head, "CRC!", 4) != 0) {
        help_close(f);
        return 610;
    }
    const unsigned char* e = head + HEADER_SIZE;
    int32_t first = static_cast<int32_t>(static_cast<uint32_t>(e[0]) | static_cast<uint32_t>(e[1]) << 8 |
                                         static_cast<uint32_t>(e[2]) << 16 | static_cast<uint32_t>(e[3]) << 24);
    long long count = first < 0 ? 0 : first / INDEX_ENTRY;
    if (count > MAX_INDEX) {
        help_close(f);
        return 610;
    }
    index.count = static_cast<int>(count);
    if (count == 0) return 0;
    static unsigned char raw[MAX_INDEX * INDEX_ENTRY];
    std::memcpy(raw, e, INDEX_ENTRY);
    long long rest = (count - 1) * INDEX_ENTRY;
    if (file_read(f.fd, raw + INDEX_ENTRY, rest) != rest) {
        help_close(f);
        return 610;
    }
    for (int i = 0; i < index.count; ++i) {
        const unsigned char* p = raw + i * INDEX_ENTRY;
        index.entries[i].offset = static_cast<int32_t>(
            static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
            static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
        std::memcpy(index.entries[i].name, p + 4, INDEX_NAME);
        index.entries[i].name[INDEX_NAME] = '\0';
    }
    return 0;
}

bool topic_equal(const char* a, const char* b) {
    char na[TOPIC_CHARS + 1], nb[TOPIC_CHARS + 1];
    hlp_topic_normalize(na, a);
    hlp_topic_normalize(nb, b);
    return na[0] && std::strcmp(na, nb) == 0;
}

// The first index entry of the topic: 1 found (start set), 0 not found,
// 610 when its offset lies outside the file.
int index_lookup(const char* topic, const HelpIndex& index, HelpFile& f) {
    for (int i = 0; i < index.count; ++i) {
        if (!topic_equal(topic, index.entries[i].name)) continue;
        long long off = index.entries[i].offset;
        if (off < HEADER_SIZE + INDEX_ENTRY * static_cast<long long>(index.count) || off > f.size) return 610;
        f.start = off;
        return 1;
    }
    return 0;
}

// Looks for the topic's own file; true with f open at its start. A
// redirect names the next topic in next (TOPIC_CHARS + 1 bytes).
enum class Single { NONE, TOPIC, REDIRECT };
Single find_single(const char* topic, HelpFile& f, char* next) {
    size_t len = std::strlen(topic);
    if (len == 0 || len > TOPIC_FILE_CHARS || std::strcmp(topic, "orvex") == 0) return Single::NONE;
    char path[PATH_BUF];
    if (!prog_ado_search(topic, "hlp", 1, path)) return Single::NONE;
    f.fd = file_open(path, FOPEN_QUIET);
    if (f.fd < 0) {
        f.fd = -1;
        return Single::NONE;
    }
    char head[REDIRECT_PEEK + 1] = {};
    long long n = file_read(f.fd, head, REDIRECT_PEEK);
    if (n >= 3 && std::memcmp(head, ".h ", 3) == 0) {
        // The name lies in bytes 3 to 38.
        head[n < REDIRECT_PEEK - 1 ? n : REDIRECT_PEEK - 1] = '\0';
        head[std::strcspn(head, "\r\n")] = '\0';
        hlp_topic_normalize(next, head + 3);
        help_close(f);
        return Single::REDIRECT;
    }
    f.start = 0;
    return Single::TOPIC;
}

}  // namespace

void hlp_topic_normalize(char* out, const char* text) {
    const char* p = tok_skip_blanks(text);
    int k = 0;
    for (int i = 0; i < TOPIC_CHARS && p[i] && p[i] != ' '; ++i) {
        char c = p[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') out[k++] = c;
    }
    out[k] = '\0';
}

int hlp_show_topic(const char* request, int check) {
    char label[TOPIC_CHARS + 4];
    char topic[TOPIC_CHARS + 1];
    bool r_form = false;
    const char* req = tok_skip_blanks(request);
    if (req[0] == 'r' && req[1] == '(') {
        r_form = true;
        const char* p = tok_skip_blanks(req + 2);
        int n = 0;
        while (n < TOPIC_CHARS && p[n] && p[n] != ')' && p[n] != ' ') ++n;
        char cut[TOPIC_CHARS + 1];
        std::memcpy(cut, p, static_cast<size_t>(n));
        cut[n] = '\0';
        hlp_topic_normalize(topic, cut);
    } else {
        hlp_topic_normalize(topic, *req ? req : "help");
    }

    HelpFile file;
    HelpFile* f = &file;
    int redirects = 0;
    for (;;) {
        char next[TOPIC_CHARS + 1];
        Single s = find_single(topic, *f, next);
        if (s == Single::NONE) break;
        if (s == Single::TOPIC) {
            int rc = 0;
            if (check)
                help_close(*f);
            else
                rc = print_topic(*f);
            return rc;
        }
        if (++redirects > MAX_REDIRECTS) break;
        std::memcpy(topic, next, sizeof topic);
    }
    if (r_form)
        std::snprintf(label, sizeof label, "r(%s)", topic);
    else
        std::snprintf(label, sizeof label, "%s", topic);

    HelpIndex index_store;
    HelpIndex* index = &index_store;
    int rc = open_combined(*f, *index);
    if (rc == 0) {
        int found = index_lookup(topic, *index, *f);
        if (found == 1) {
            rc = print_topic(*f);
        } else {
            help_close(*f);
            if (found == 610) {
                rc = 610;
            } else {
                rc = -1;
                if (!check) {
                    char msg[128];
                    std::snprintf(msg, sizeof msg, "help for ^%s^ not found\ntry ^help contents^ or ^search %s^\n",
                                  label, label);
                    out_hyper_text(msg);
                }
            }
        }
    }
    if (rc == 601 || rc == 610) {
        OutStyleGuard keep;
        return file_error(rc, "orvex.hlp");
    }
    return rc;
}

// help [topic], man [topic]: mode 0; HELPCHK topic: mode 1.
int cmd_help(int mode) {
    if (g_batch) return err_report(ERR_BATCH_IGNORED);
    out_hyper_begin(HYPER_HELP);
    int rc = out_hyper_end(hlp_show_topic(g_tok.cursor, mode));
    if (rc == -1) return mode == 1 ? 198 : 0;
    return rc;
}
