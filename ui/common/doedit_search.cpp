// The do-file editor's Find and Replace: searches that wrap around the text and say when they are back where they began, and Replace All.
#include "ui/common/doedit_search.h"

#include <cwctype>

namespace {

// A selection longer than this is never taken as the occurrence to replace.
constexpr int REPLACE_SELECTION_MAX = 256;

int len(std::u16string_view t) { return static_cast<int>(t.size()); }

char16_t fold(char16_t c) {
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c - u'A' + u'a');
    if (c < 0x80) return c;
    return static_cast<char16_t>(std::towlower(static_cast<wint_t>(c)));
}

bool word_char(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' ||
           (c >= 0xC0 && std::iswalnum(static_cast<wint_t>(c)));
}

bool same(std::u16string_view a, std::u16string_view b, bool match_case) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (match_case ? a[i] != b[i] : fold(a[i]) != fold(b[i])) return false;
    return true;
}

bool occurs_at(const DoedSearch& s, std::u16string_view t, int pos) {
    const int n = len(s.find);
    if (pos < 0 || pos + n > len(t)) return false;
    if (!same(t.substr(static_cast<size_t>(pos), static_cast<size_t>(n)), s.find, s.match_case)) return false;
    if (!s.whole_word) return true;
    const bool left_ok = pos == 0 || !word_char(t[static_cast<size_t>(pos) - 1]);
    const bool right_ok = pos + n == len(t) || !word_char(t[static_cast<size_t>(pos + n)]);
    return left_ok && right_ok;
}

std::string count_message(int count) {
    return count > 0 ? std::to_string(count) + " changes made." : DOED_NOT_FOUND;
}

// Replace All in one pass: the span from the first occurrence to the end
// of the last is rebuilt and replaced as one step.
DoedSearchResult replace_all(DoedSearch* s, const DoedBuffer& b) {
    DoedSearchResult out;
    const std::u16string_view t = b.text;
    const int diff_size = doed_saved_size(s->replace) - doed_saved_size(s->find);
    const int diff = len(s->replace) - len(s->find);
    int size = doed_saved_size(t);
    // Occurrences are found in the text as it was; the origin is compared
    // where it stood there.
    const int origin = s->origin;
    int count = 0;
    int first = -1, copied = 0;
    std::u16string rebuilt;
    for (int pos = doed_find(*s, t, 0, true); pos >= 0; pos = doed_find(*s, t, pos + len(s->find), true)) {
        if (size + diff_size > DOED_TEXT_LIMIT) {
            out.limit = true;
            break;
        }
        if (first < 0) first = copied = pos;
        rebuilt.append(t.substr(static_cast<size_t>(copied), static_cast<size_t>(pos - copied)));
        rebuilt += s->replace;
        copied = pos + len(s->find);
        size += diff_size;
        ++count;
        if (pos <= origin) s->origin += diff;
    }
    if (count > 0) out.edit.changes.push_back({first, copied - first, rebuilt});
    out.edit.selection_set = true;
    out.edit.sel_start = out.edit.sel_end = s->origin;
    if (!out.limit) {
        out.message = count_message(count);
        out.changes_made = count > 0;
    }
    return out;
}

}  // namespace

int doed_find(const DoedSearch& s, std::u16string_view t, int from, bool down) {
    if (s.find.empty()) return -1;
    if (down) {
        for (int pos = from < 0 ? 0 : from; pos + len(s.find) <= len(t); ++pos)
            if (occurs_at(s, t, pos)) return pos;
        return -1;
    }
    for (int pos = (from > len(t) ? len(t) : from) - 1; pos >= 0; --pos)
        if (occurs_at(s, t, pos)) return pos;
    return -1;
}

void doed_search_begin(DoedSearch* s, const DoedBuffer& b) {
    s->set_up = true;
    s->wrapped = false;
    s->fresh_start = false;
    s->origin = b.sel_start;
}

DoedSearchResult doed_search_run(DoedSearch* s, const DoedBuffer& buffer) {
    if (s->action == DoedAction::REPLACE_ALL) return replace_all(s, buffer);
    DoedSearchResult out;
    DoedBuffer b = buffer;
    int pos = 0;
    if (s->action == DoedAction::REPLACE) {
        pos = b.sel_start;
        const int selected = b.sel_end - b.sel_start;
        const std::u16string_view sel = std::u16string_view(b.text).substr(static_cast<size_t>(b.sel_start),
                                                                           static_cast<size_t>(selected));
        if (selected > 0 && selected <= REPLACE_SELECTION_MAX && same(sel, s->find, s->match_case)) {
            if (!doed_fits(b, s->replace)) {
                out.limit = true;
                return out;
            }
            const int diff = len(s->replace) - selected;
            DoedChange c{b.sel_start, selected, s->replace};
            out.edit.changes.push_back(c);
            DoedResult applied;
            applied.changes.push_back(c);
            doed_apply(&b, applied);
            if (s->origin > b.sel_start) s->origin += diff;
            // The caret stands after the replacement until a match is found.
            out.edit.selection_set = true;
            out.edit.sel_start = out.edit.sel_end = b.sel_start + len(s->replace);
            // Downward the search goes on after the replacement, so that
            // a replacement holding the search text is never found again.
            if (s->down) pos = b.sel_start + len(s->replace);
        }
    } else if (s->down) {
        pos = b.sel_end > b.sel_start ? b.sel_start + 1 : b.sel_start;
    } else {
        // Upward the search tries the positions before the selection's
        // start, so an occurrence ending right there is found.
        pos = b.sel_start;
    }
    for (;;) {
        const int m = doed_find(*s, b.text, pos, s->down);
        if (m < 0) {
            if (s->wrapped) {
                out.message = DOED_NOT_FOUND;
                return out;
            }
            if (s->fresh_start) {
                s->fresh_start = false;
            } else {
                s->fresh_start = true;
                s->wrapped = true;
            }
            pos = s->down ? 0 : len(b.text);
            continue;
        }
        if (s->wrapped && (s->down ? m >= s->origin : m <= s->origin)) {
            out.message = DOED_FINISHED;
            s->fresh_start = true;
            s->wrapped = false;
            return out;
        }
        s->fresh_start = false;
        out.edit.selection_set = true;
        out.edit.sel_start = m;
        out.edit.sel_end = m + len(s->find);
        return out;
    }
}
