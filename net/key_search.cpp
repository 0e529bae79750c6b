// The search command: scanning keyword index files for entries that carry
// the search words and listing them as hypertext.
#include <cstdio>
#include <cstring>

#include "engine/file_layer.h"
#include "engine/format.h"
#include "engine/interp_state.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/programs.h"
#include "engine/results.h"
#include "engine/tokenizer.h"
#include "net/help.h"
#include "net/http.h"
#include "net/net_cmds.h"

namespace {

constexpr int MAX_WORDS = 20;
constexpr int WORD_CHARS = 80;
constexpr int FIELD_CHARS = 78;
constexpr int CLASS_CHARS = 34;
constexpr int REQUEST_CHARS = 399;
// A line holds at most 383 characters after tab expansion.
constexpr int LINE_CHARS = 383;
constexpr int BLOCK = 4096;
constexpr int KEY_FILES = 10;
// The width the listing's right-hand texts end at.
constexpr int LISTING_END = 79;
// The FAQ pages of the maker's site, in front of the paths of "FAQS"
// detail lines.
constexpr const char* FAQ_PATH = "/support/faqs";

enum { MODE_AUTHOR = 1, MODE_ENTRY = 2, MODE_KEYWORD = 3 };

struct KeyWordList {
    int count = 0;
    char text[MAX_WORDS][WORD_CHARS + 1];
    short min[MAX_WORDS];
};

struct SearchRequest {
    KeyWordList words;
    bool marked[MAX_WORDS] = {};
    int mode = MODE_KEYWORD;
    long matches = 0;
    long entries = 0;
    char cls[CLASS_CHARS + 1] = {};
    bool any = false, exact = false, detail = true, historical = false, separate = true;
    const char* file = "";   // name of the file being scanned, for messages
};

struct KeyEntry {
    bool open = false;   // a header line has been read
    char entry[FIELD_CHARS + 1], title[FIELD_CHARS + 1], topic[FIELD_CHARS + 1];
    char author[FIELD_CHARS + 1], cls[FIELD_CHARS + 1];
};

struct KeyFileReader {
    int fd = -1;
    unsigned char block[BLOCK];
    int fill = 0, pos = 0;
    int last_end = 0;   // the line end seen last (CR waits for a following LF)
    long line_no = 1;
    char line[LINE_CHARS + 1];
    bool eof = false;
};

// Drops the words that carry no meaning of their own.
bool dropped_word(const char* w) {
    static const char* const drop[] = {"of", "to", "on", "into", "for", "with"};
    for (const char* d : drop)
        if (std::strcmp(w, d) == 0) return true;
    return false;
}

// Builds a word list from a text. dashes_blank: "-" separates words (search
// words, entry and author lines); otherwise a "-" marks the minimum
// abbreviation of a keyword.
void key_words(KeyWordList& list, const char* text, bool dashes_blank) {
    list.count = 0;
    char buf[LINE_CHARS + 1];
    tok_copy_bounded(buf, text, sizeof buf);
    for (char* p = buf; *p; ++p) {
        if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
        if (dashes_blank && *p == '-') *p = ' ';
    }
    char* save = nullptr;
    for (char* w = strtok_r(buf, " ", &save); w; w = strtok_r(nullptr, " ", &save)) {
        size_t len = std::strlen(w);
        char word[WORD_CHARS + 1];
        int k = 0, min = -1;
        if (len >= 3 && w[0] == 'r' && w[1] == '(' && w[len - 1] == ')') {
            tok_copy_bounded(word, w, sizeof word);
            k = static_cast<int>(std::strlen(word));
        } else {
            for (size_t i = 0; i < len && k < WORD_CHARS; ++i) {
                char c = w[i];
                if (c == '-') {
                    if (k > 0) min = k;
                    continue;
                }
                if (std::strchr("(){}[]/+'", c)) continue;
                word[k++] = c;
            }
            word[k] = '\0';
        }
        if (k == 0 || dropped_word(word)) continue;
        int slot = list.count < MAX_WORDS ? list.count++ : MAX_WORDS - 1;
        std::memcpy(list.text[slot], word, static_cast<size_t>(k) + 1);
        list.min[slot] = static_cast<short>(min < 0 ? k : min);
    }
}

void mark_words(SearchRequest& req, const KeyWordList& line) {
    for (int i = 0; i < req.words.count; ++i) {
        if (req.marked[i]) continue;
        const char* s = req.words.text[i];
        int sl = static_cast<int>(std::strlen(s));
        for (int j = 0; j < line.count; ++j) {
            const char* e = line.text[j];
            if (s[0] == e[0] && sl <= static_cast<int>(std::strlen(e)) && sl >= line.min[j] &&
                std::strncmp(s, e, static_cast<size_t>(sl)) == 0) {
                req.marked[i] = true;
                break;
            }
        }
    }
}

bool satisfied(const SearchRequest& req) {
    if (req.words.count == 0) return !req.any;
    int n = 0;
    for (int i = 0; i < req.words.count; ++i) n += req.marked[i];
    return req.any ? n > 0 : n == req.words.count;
}

bool class_passes(const SearchRequest& req, const KeyEntry& e) {
    if (!req.cls[0]) return true;
    if (!e.cls[0]) return false;
    return std::strcmp(req.cls, e.cls) == 0;
}

void clear_entry(SearchRequest& req, KeyEntry& e) {
    e.open = false;
    e.entry[0] = e.title[0] = e.topic[0] = e.author[0] = e.cls[0] = '\0';
    std::memset(req.marked, 0, sizeof req.marked);
}

// The text as the hypertext layer shows it: a link gives its text (its
// target when it has no "!"), emphasis marks go, "@@" and "^^" give the
// character.
void strip_markup(const char* in, char* out, int size) {
    int k = 0;
    bool in_link = false, hiding = false;
    for (const char* p = in; *p && k < size - 1; ++p) {
        char c = *p;
        if ((c == '@' || c == '^') && p[1] == c) {
            if (!hiding) out[k++] = c;
            ++p;
        } else if (c == '^') {
            continue;
        } else if (c == '@') {
            if (in_link) {
                in_link = hiding = false;
            } else {
                in_link = true;
                size_t n = std::strcspn(p + 1, "!@");
                hiding = p[1 + n] == '!';
            }
        } else if (c == '!' && hiding) {
            hiding = false;
        } else if (!hiding) {
            out[k++] = c;
        }
    }
    out[k] = '\0';
}

int shown_width(const char* text) {
    char plain[LINE_CHARS + 1];
    strip_markup(text, plain, sizeof plain);
    return static_cast<int>(std::strlen(plain));
}

// A leader of dots from column a up to the right-hand text of width t.
void leader_print(int a, const char* text) {
    const int t = shown_width(text);
    if (a != 9) {
        int n = a % 2 ? 1 : 2;
        out_hyper_blanks(n);
        a += n;
    }
    for (; a < LISTING_END - t; a += 2) out_hyper_text(a == LISTING_END - 1 - t ? " " : ". ");
    out_hyper_text(text);
}

void print_entry(SearchRequest& req, const KeyEntry& e) {
    if (++req.matches == 1) out_hyper_newline();
    if (!e.entry[0] && !e.title[0]) return;
    if (req.separate && req.matches > 1) out_hyper_newline();

    char first[FIELD_CHARS + 1];
    size_t n = std::strcspn(e.entry, " ");
    std::memcpy(first, e.entry, n);
    first[n] = '\0';
    out_hyper_text(first);
    int a = shown_width(first);
    if (a < 9) {
        out_hyper_blanks(8 - a);
        a = 9;
    }
    const char* rest = tok_skip_blanks(e.entry + n);
    out_hyper_text(rest);
    a += shown_width(rest);
    if (e.title[0]) leader_print(a, e.title);
    out_hyper_newline();

    if (!e.topic[0] && !e.author[0]) return;
    out_hyper_blanks(8);
    a = 9;
    if (e.topic[0]) {
        out_hyper_text("(help ");
        out_hyper_text(e.topic);
        out_hyper_text(")");
        a += 6 + shown_width(e.topic) + 1;
    }
    if (e.author[0]) leader_print(a, e.author);
    out_hyper_newline();
}

// Reads the next line into r.line: 0, or 611 after its message for a line
// that is too long. At the end of the file r.eof is set and the line holds
// what came before it.
int read_line(KeyFileReader& r, const SearchRequest& req) {
    int k = 0;
    for (;;) {
        if (r.pos == r.fill) {
            long long n = r.fd >= 0 ? file_read(r.fd, r.block, BLOCK) : 0;
            if (n <= 0) {
                r.eof = true;
                break;
            }
            r.fill = static_cast<int>(n);
            r.pos = 0;
        }
        int c = r.block[r.pos];
        if (r.last_end == '\r') {
            r.last_end = 0;
            // CR LF is one line end; after a lone CR this byte starts the line.
            if (c == '\n') {
                ++r.pos;
                continue;
            }
        }
        ++r.pos;
        if (c == '\n' || c == '\0' || c == '\r') {
            r.last_end = c;
            ++r.line_no;
            break;
        }
        int copies = 1;
        if (c == '\t') {
            c = ' ';
            copies = 8 - k % 8;
        }
        if (k + copies > LINE_CHARS) {
            // Ordinary output: a Viewer page being built does not show it.
            OutStyleGuard style(STYLE_ERROR);
            out_printf("line %ld too long in %s\n", r.line_no, req.file);
            return 611;
        }
        std::memset(r.line + k, c, static_cast<size_t>(copies));
        k += copies;
    }
    r.line[k] = '\0';
    return 0;
}

bool blank_line(const char* s) { return *tok_skip_blanks(s) == '\0'; }

// The line number of the line just read.
long line_number(const KeyFileReader& r) { return r.eof ? r.line_no : r.line_no - 1; }

// Notes on the file's lines are ordinary output in the input style, so
// that a Viewer page being built does not show them.
void input_message(const char* text) {
    OutStyleGuard style(STYLE_INPUT);
    out_text(text);
}

// Reads and drops the lines up to the blank line that ends the entry.
int skip_entry(KeyFileReader& r, SearchRequest& req, KeyEntry& e) {
    clear_entry(req, e);
    while (!r.eof && !g_interp.break_flag) {
        int rc = read_line(r, req);
        if (rc) return rc;
        if (blank_line(r.line)) break;
    }
    return 0;
}

void keep_field(char* field, const char* text) {
    char buf[LINE_CHARS + 1];
    tok_copy_bounded(buf, text, sizeof buf);
    char* t = tok_trim_blanks(buf);
    tok_copy_bounded(field, t, FIELD_CHARS + 1);
}

// The detail lines of a shown entry, up to the blank line that ends it.
int print_detail(KeyFileReader& r, SearchRequest& req, const char* first) {
    char buf[LINE_CHARS + 1];
    tok_copy_bounded(buf, first, sizeof buf);
    char* t = tok_trim_blanks(buf);
    if (*t) {
        out_hyper_text(t);
        out_hyper_newline();
    }
    while (!r.eof) {
        if (g_interp.break_flag) return g_interp.break_flag;
        int rc = read_line(r, req);
        if (rc) return rc;
        if (blank_line(r.line)) break;
        const char* s = r.line;
        const char* nb = tok_skip_blanks(s);
        char faq[2 * PATH_BUF];
        if (std::strncmp(nb, "FAQS", 4) == 0) {
            char path[LINE_CHARS + 1];
            std::snprintf(path, sizeof path, "%s%s%s", NET_DEFAULT_SITE, FAQ_PATH, nb + 4);
            int lead = static_cast<int>(nb - s);
            std::snprintf(faq, sizeof faq, "%.*s@browser:%s!%s@", lead, s, path, path);
            s = faq;
        } else if (*s == '.') {
            ++s;
        }
        out_hyper_text(s);
        out_hyper_newline();
    }
    return g_interp.break_flag;
}

int key_line(KeyFileReader& r, SearchRequest& req, KeyEntry& e) {
    const char* s = tok_skip_blanks(r.line);
    if (!*s) {
        if (e.open && satisfied(req) && class_passes(req, e)) print_entry(req, e);
        clear_entry(req, e);
        return 0;
    }
    char tag = s[1] >= 'A' && s[1] <= 'Z' ? static_cast<char>(s[1] - 'A' + 'a') : s[1];
    if (s[0] != '.' || !std::strchr("etoackxz", tag) || tag == '\0') {
        char msg[PATH_BUF + 64];
        std::snprintf(msg, sizeof msg, "bad line %ld of %s\n", line_number(r), req.file);
        input_message(msg);
        return skip_entry(r, req, e);
    }
    e.open = true;
    const char* text = s + 2;
    auto extra = [&](char* field) {
        if (field[0]) {
            char msg[PATH_BUF + 64];
            std::snprintf(msg, sizeof msg, "extra .%c line %ld of %s\n", tag, line_number(r), req.file);
            input_message(msg);
            return true;
        }
        return false;
    };
    KeyWordList words;
    switch (tag) {
    case 'e':
    case 'a': {
        char* field = tag == 'e' ? e.entry : e.author;
        if (tag == 'e') ++req.entries;
        extra(field);
        keep_field(field, text);
        if (req.mode != (tag == 'e' ? MODE_ENTRY : MODE_AUTHOR)) return 0;
        char plain[LINE_CHARS + 1];
        if (tag == 'e')
            strip_markup(field, plain, sizeof plain);
        else
            tok_copy_bounded(plain, field, sizeof plain);
        key_words(words, plain, true);
        if (!req.exact)
            for (int i = 0; i < words.count; ++i) words.min[i] = 1;
        mark_words(req, words);
        return satisfied(req) ? 0 : skip_entry(r, req, e);
    }
    case 'k':
        if (req.mode != MODE_KEYWORD) return 0;
        key_words(words, text, false);
        if (req.exact)
            for (int i = 0; i < words.count; ++i) words.min[i] = static_cast<short>(std::strlen(words.text[i]));
        mark_words(req, words);
        return 0;
    case 't':
    case 'o': {
        char* field = tag == 't' ? e.title : e.topic;
        extra(field);
        keep_field(field, text);
        return 0;
    }
    case 'c':
        if (extra(e.cls)) return skip_entry(r, req, e);
        keep_field(e.cls, text);
        return 0;
    case 'z':
        return req.historical ? 0 : skip_entry(r, req, e);
    default:   // 'x'
        if (!satisfied(req) || !class_passes(req, e)) return skip_entry(r, req, e);
        print_entry(req, e);
        int rc = 0;
        if (req.detail)
            rc = print_detail(r, req, text);
        else
            rc = skip_entry(r, req, e);
        clear_entry(req, e);
        return rc;
    }
}

// Scans one key file; 0, the Break code, 611 or the open failure's code.
int key_file_scan(SearchRequest& req, const char* name) {
    char path[PATH_BUF];
    tok_copy_bounded(path, name, sizeof path);
    static KeyFileReader r;
    r = KeyFileReader();
    r.fd = file_open(path, 0);
    if (r.fd < 0) return -r.fd;
    // Messages name a file of the current directory without "./".
    req.file = std::strncmp(name, "./", 2) == 0 ? name + 2 : name;
    KeyEntry e;
    clear_entry(req, e);
    int rc = 0;
    while (!r.eof) {
        rc = read_line(r, req);
        if (!rc) rc = key_line(r, req, e);
        if (!rc && g_interp.break_flag) rc = g_interp.break_flag;
        if (rc) break;
    }
    // The end of the file ends the last entry.
    if (!rc && e.open) {
        r.line[0] = '\0';
        rc = key_line(r, req, e);
    }
    file_close(r.fd);
    r.fd = -1;
    return rc ? rc : g_interp.break_flag;
}

// Looks for name.key along the ado path and scans it when found; 0 when
// it is missing.
int scan_along_path(SearchRequest& req, const char* name, bool* found) {
    char path[PATH_BUF];
    *found = prog_ado_search(name, "key", 1, path);
    return *found ? key_file_scan(req, path) : 0;
}

}  // namespace

int hlp_search_run(const char* line) {
    const char* comma = std::strchr(line, ',');
    char words[REQUEST_CHARS + 1];
    size_t n = comma ? static_cast<size_t>(comma - line) : std::strlen(line);
    if (n > REQUEST_CHARS) n = REQUEST_CHARS;
    std::memcpy(words, line, n);
    words[n] = '\0';
    char* w = tok_trim_blanks(words);
    if (!*w) return err_report(ERR_SYNTAX);

    static SearchRequest req;
    req = SearchRequest();
    syn_accept_options_only();
    tok_set_input(comma ? comma : "");
    int rc = syn_parse_std();
    if (rc) return rc;
    req.detail = syn_opt_present("detail", 1, 1);
    req.any = syn_opt_present("or", 2, 0);
    bool author = syn_opt_present("author", 1, 0);
    bool entry = syn_opt_present("entry", 3, 0);
    req.mode = author ? MODE_AUTHOR : entry ? MODE_ENTRY : MODE_KEYWORD;
    req.historical = syn_opt_present("historical", 1, 0);
    req.separate = syn_opt_present("separate", 3, 1);
    req.exact = syn_opt_present("exact", 2, 0);
    syn_opt_text("class", 1, req.cls, sizeof req.cls, CLASS_CHARS);
    bool manual = syn_opt_present("manual", 3, 0);
    bool kjr = syn_opt_present("kjr", 3, 0);
    bool faq = syn_opt_present("faq", 3, 0);
    if (manual || kjr || faq) tok_copy_bounded(req.cls, manual ? "manual" : kjr ? "kjr" : "faq", sizeof req.cls);
    char using_name[TOK_FILENAME_SIZE] = {};
    syn_opt_saving(5, using_name, 0);
    rc = syn_opts_check();
    if (rc) return rc;

    res_clear_r_result();
    res_post_r_scalar("matches", 0);
    res_post_r_scalar("entries", 0);
    key_words(req.words, w, true);

    if (using_name[0]) {
        if (std::strchr(using_name, '/') || std::strchr(using_name, '\\')) {
            if ((rc = file_default_ext(using_name, "key", sizeof using_name)) != 0) return rc;
            rc = key_file_scan(req, using_name);
        } else {
            char base[TOK_FILENAME_SIZE];
            tok_copy_bounded(base, using_name, sizeof base);
            char ext[8];
            if (std::strcmp(file_get_ext(ext, base, 5), ".key") == 0) file_strip_ext(base);
            bool found = false;
            rc = scan_along_path(req, base, &found);
            if (!found) return file_error(601, using_name);
        }
    } else {
        bool found = false;
        for (int i = 1; i <= KEY_FILES && !rc; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "orvex%d", i);
            rc = scan_along_path(req, name, &found);
        }
        if (!rc) rc = scan_along_path(req, "user", &found);
    }
    if (rc) return rc;
    res_update_r_scalar("matches", static_cast<double>(req.matches));
    res_update_r_scalar("entries", static_cast<double>(req.entries));
    return 0;
}

int hlp_search_page(const char* text, int kind) {
    char words[REQUEST_CHARS + 1];
    tok_copy_bounded(words, text, sizeof words);
    const char* w = tok_trim_blanks(words);
    if (!*w) return 0;
    static SearchRequest req;
    req = SearchRequest();
    req.historical = kind == 2;
    key_words(req.words, w, true);
    // A file that fails ends its own scan only; Break ends them all.
    for (int i = 1; i <= KEY_FILES + 1 && !g_interp.break_flag; ++i) {
        char name[16];
        if (i <= KEY_FILES) std::snprintf(name, sizeof name, "orvex%d", i);
        else std::snprintf(name, sizeof name, "user");
        bool found = false;
        scan_along_path(req, name, &found);
    }
    return static_cast<int>(req.matches);
}

// search words [, options] and lookup: a listing in the Results window and
// the log.
int cmd_search(int) {
    out_hyper_begin(HYPER_LISTING);
    return out_hyper_end(hlp_search_run(g_tok.cursor));
}
