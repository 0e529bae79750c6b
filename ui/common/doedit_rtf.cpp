// The do-file editor's rich-text files: a bounded reader of plain text in one font, and the writer of the control words the editor uses.
#include "ui/common/doedit_rtf.h"

#include <cstdio>
#include <vector>

namespace {

// Groups nest at most this deep; a deeper file is refused rather than read.
constexpr size_t MAX_DEPTH = 200;
// Control words and their numbers are short; longer runs end them.
constexpr size_t MAX_WORD = 32;
constexpr int MAX_DIGITS = 10;

// Destinations whose text is not part of the document.
constexpr std::string_view SKIPPED[] = {
    "fonttbl", "colortbl", "stylesheet", "info", "pict", "object", "header", "headerl", "headerr",
    "headerf", "footer", "footerl", "footerr", "footerf", "footnote", "fldinst", "listtable",
    "listoverridetable", "generator", "themedata", "colorschememapping", "datastore", "latentstyles",
    "xmlnstbl", "rsidtbl", "filetbl", "revtbl", "pgdsctbl", "bkmkstart", "bkmkend",
};

// What a brace saves and restores: an opening brace copies the enclosing group's values, so a
// group nested in a skipped one is skipped too, and the closing brace drops the copy.
struct Group {
    bool skip = false;
    int uc = 1;   // characters of fallback after each \u
};

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex(char c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Walks the bytes once: run splits them into braces, control sequences and plain characters,
// control and symbol decode what follows a backslash, and emit alone appends to the output. One
// object reads one document, since the position and the group stack are not reset.
class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}

    bool run(std::u16string* out) {
        out_ = out;
        if (in_.substr(0, 5) != "{\\rtf") return false;
        // This base group is never popped, so top() stays valid even when the file closes more
        // groups than it opens. It counts towards MAX_DEPTH, which leaves 199 nested groups for
        // the file.
        stack_.push_back(Group{});
        while (pos_ < in_.size()) {
            const char c = in_[pos_++];
            if (c == '{') {
                if (stack_.size() >= MAX_DEPTH) return false;
                stack_.push_back(stack_.back());
            } else if (c == '}') {
                if (stack_.size() > 1) stack_.pop_back();
            } else if (c == '\\') {
                control();
            } else if (c != '\r' && c != '\n') {
                emit(static_cast<unsigned char>(c));
            }
        }
        return true;
    }

private:
    Group& top() { return stack_.back(); }

    void emit(char16_t c) {
        // Fallback is counted off before the skip test; an escape such as \'3f comes through here
        // once and so counts as one character.
        if (pending_skip_ > 0) {
            --pending_skip_;
            return;
        }
        if (!top().skip) *out_ += c;
    }

    void control() {
        if (pos_ >= in_.size()) return;
        const char c = in_[pos_];
        if (!is_letter(c)) {
            ++pos_;
            symbol(c);
            return;
        }
        std::string word;
        while (pos_ < in_.size() && is_letter(in_[pos_]) && word.size() < MAX_WORD) word += in_[pos_++];
        bool has_number = false;
        bool negative = false;
        long long number = 0;
        if (pos_ < in_.size() && in_[pos_] == '-') {
            negative = true;
            ++pos_;
        }
        for (int d = 0; pos_ < in_.size() && is_digit(in_[pos_]) && d < MAX_DIGITS; ++d) {
            number = number * 10 + (in_[pos_++] - '0');
            has_number = true;
        }
        if (negative) number = -number;
        // One blank after a control word belongs to the word; a second one is text.
        if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
        apply(word, has_number, number);
    }

    void symbol(char c) {
        switch (c) {
        case '\\':
        case '{':
        case '}': emit(static_cast<unsigned char>(c)); break;
        case '\'': {
            const int hi = pos_ < in_.size() ? hex(in_[pos_]) : -1;
            const int lo = pos_ + 1 < in_.size() ? hex(in_[pos_ + 1]) : -1;
            // Without two hex digits nothing more is consumed, and what follows is read as
            // ordinary input. With them, \'e9 gives 14 * 16 + 9 = 233.
            if (hi < 0 || lo < 0) return;
            pos_ += 2;
            emit(static_cast<char16_t>(hi * 16 + lo));
            break;
        }
        case '*': top().skip = true; break;
        case '~': emit(0xA0); break;
        case '_': emit(u'-'); break;
        // An escaped line break is a line end; of a CR LF pair run then drops the LF, so only one
        // results.
        case '\r':
        case '\n': emit(u'\n'); break;
        default: break;
        }
    }

    void apply(const std::string& w, bool has_number, long long n) {
        for (std::string_view s : SKIPPED) {
            if (w == s) {
                top().skip = true;
                return;
            }
        }
        if (w == "par" || w == "line" || w == "sect" || w == "page") emit(u'\n');
        else if (w == "tab") emit(u'\t');
        else if (w == "emdash") emit(0x2014);
        else if (w == "endash") emit(0x2013);
        else if (w == "bullet") emit(0x2022);
        else if (w == "lquote") emit(0x2018);
        else if (w == "rquote") emit(0x2019);
        else if (w == "ldblquote") emit(0x201C);
        else if (w == "rdblquote") emit(0x201D);
        else if (w == "uc" && has_number && n >= 0 && n < 10) top().uc = static_cast<int>(n);
        else if (w == "u" && has_number) unicode(n);
    }

    void unicode(long long n) {
        // Numbers above 32767 may be written as negative 16-bit values: -1279 + 65536 = 64257,
        // which is 0xFB01.
        if (n < 0) n += 65536;
        if (n < 0 || n > 0xFFFF) return;
        // A new character ends any fallback still owed to the one before; otherwise emit would
        // swallow it.
        pending_skip_ = 0;
        emit(static_cast<char16_t>(n));
        pending_skip_ = top().uc;
    }

    std::string_view in_;
    size_t pos_ = 0;
    std::vector<Group> stack_;
    std::u16string* out_ = nullptr;
    int pending_skip_ = 0;
};

}  // namespace

// When nesting makes this return false, text holds what was read up to that point, so use it only
// on true.
bool doed_rtf_read(std::string_view bytes, std::u16string* text) {
    text->clear();
    Reader r(bytes);
    return r.run(text);
}

std::string doed_rtf_write(std::u16string_view text, std::string_view face, int points) {
    std::string out = "{\\rtf1\\ansi\\deff0\\uc1{\\fonttbl{\\f0\\fmodern ";
    out += face;
    // \fs counts half points, so 10 points becomes \fs20. The blank ends the word, so that text
    // starting with a digit does not run into the number.
    out += ";}}\r\n\\f0\\fs" + std::to_string(points * 2) + " ";
    char buf[16];
    for (char16_t c : text) {
        if (c == u'\n') out += "\\par\r\n";
        else if (c == u'\t') out += "\\tab ";
        else if (c == u'\\' || c == u'{' || c == u'}') (out += '\\') += static_cast<char>(c);
        else if (c < 0x20) {
            // Other control characters as hex escapes: a bare CR or LF in
            // the file is not text.
            std::snprintf(buf, sizeof buf, "\\'%02x", static_cast<unsigned>(c));
            out += buf;
        } else if (c < 0x80) out += static_cast<char>(c);
        else {
            std::snprintf(buf, sizeof buf, "\\u%d?", static_cast<int>(static_cast<int16_t>(c)));
            out += buf;
        }
    }
    out += "}";
    return out;
}
