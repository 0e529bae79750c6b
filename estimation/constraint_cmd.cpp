// The constraint command: linear constraints stored as texts by number.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/tokenizer.h"
#include "estimation/est_constraints.h"
#include "estimation/estimation_cmds.h"

namespace {

// Keeps each constraint as a zero-terminated text in a heap object of kind OBJ_CONSTRAINT, named
// by its decimal number. cmd_constraint reads a subcommand word and hands over to the define, list
// or drop routine, which takes its arguments from the tokenizer's cursor. A number without text
// counts as undefined: defining it with an empty text deletes the object, and est_cns_text returns
// an empty string when there is no object.
int syntax() { return err_report(ERR_SYNTAX); }

// The rest of the line without its leading blanks.
std::string rest_of_line() {
    const char* p = g_tok.cursor;
    while (*p == ' ' || *p == '\t') ++p;
    std::string text = p;
    g_tok.cursor = p + text.size();
    return text;
}

// Defining, dropping and looking up all build the object name here, so they agree on it. The
// longest int, -2147483648, has 11 characters and fits 12 bytes with its terminator.
std::string cns_name(int n) {
    char buf[12];
    std::snprintf(buf, sizeof buf, "%d", n);
    return buf;
}

// The numbers of the rest of the line: every number for an empty text or
// "_all". 0 or a code after its message.
int numbers(std::vector<int>* out, bool empty_is_all) {
    const std::string text = rest_of_line();
    const size_t a = text.find_first_not_of(' ');
    const std::string t = a == std::string::npos ? std::string() : text.substr(a);
    if ((t.empty() && empty_is_all) || t.rfind("_all", 0) == 0) {
        // Only blanks may follow _all, so a word such as _allx is refused instead of selecting
        // every number.
        if (!t.empty() && t.find_first_not_of(' ', 4) != std::string::npos) return syntax();
        for (int n = 1; n <= EST_CNS_MAX; ++n) out->push_back(n);
        return 0;
    }
    if (t.empty()) return syntax();
    return est_cns_numlist(t.c_str(), out);
}

int define_cmd() {
    const std::string number = tok_next(TOK_STD);
    int n = 0;
    if (tok_parse_int(number.c_str(), &n) != 0 || n < 1 || n > EST_CNS_MAX) return syntax();
    const std::string text = rest_of_line();
    const std::string name = cns_name(n);
    if (text.empty()) {
        mem_obj_free_named(name.c_str(), OBJ_CONSTRAINT);
        return 0;
    }
    // Tested before the old object is freed, so a refused text leaves the constraint as it was.
    if (text[0] == '"' || static_cast<int>(text.size()) > MACRO_MAX) return syntax();
    mem_obj_free_named(name.c_str(), OBJ_CONSTRAINT);
    // The terminator is stored as part of the payload.
    const int len = static_cast<int>(text.size()) + 1;
    return mem_obj_create(name.c_str(), OBJ_CONSTRAINT, len, text.c_str(), len) ? 0 : ERR_HEAP_FULL;
}

int list_cmd() {
    std::vector<int> list;
    if (int rc = numbers(&list, true)) return rc;
    for (int n : list) {
        const std::string text = est_cns_text(n);
        // A bare list runs through all numbers up to EST_CNS_MAX, and the undefined ones are
        // passed over here.
        if (text.empty()) continue;
        out_styled_printf(STYLE_TEXT, "%6d:  ", n);
        out_styled(STYLE_RESULT, text.c_str());
        g_out.style = STYLE_TEXT;
        if (int b = out_newline()) return b;
    }
    return 0;
}

int drop_cmd() {
    std::vector<int> list;
    // With false a bare drop is a syntax error; removing everything takes an explicit _all.
    if (int rc = numbers(&list, false)) return rc;
    for (int n : list) mem_obj_free_named(cns_name(n).c_str(), OBJ_CONSTRAINT);
    return 0;
}

// Items "a" or "a-b" separated by blanks or commas, each from 1 to 1000.
int numlist_ranges(const char* text, std::vector<int>* out) {
    // For "3-5, 8" the items are "3-5" and "8", and out receives 3, 4, 5, 8.
    const std::string s = text;
    size_t p = 0;
    while (p < s.size()) {
        if (s[p] == ' ' || s[p] == ',') {
            ++p;
            continue;
        }
        size_t end = s.find_first_of(" ,", p);
        if (end == std::string::npos) end = s.size();
        const std::string item = s.substr(p, end - p);
        p = end;
        const size_t dash = item.find('-');
        int a = 0, b = 0;
        // Without a dash, substr(0, npos) is the whole item, and b keeps the value of a.
        if (tok_parse_int(item.substr(0, dash).c_str(), &a) != 0) return syntax();
        b = a;
        if (dash != std::string::npos && tok_parse_int(item.substr(dash + 1).c_str(), &b) != 0)
            return syntax();
        if (a < 1 || b > EST_CNS_MAX || b < a) return syntax();
        for (int n = a; n <= b; ++n) {
            // Repeats are kept and count towards the limit: "1-3 2" adds four entries.
            if (static_cast<int>(out->size()) >= EST_CNS_MAX) return syntax();
            out->push_back(n);
        }
    }
    return 0;
}

}  // namespace

std::string est_cns_text(int n) {
    HeapObject* obj = mem_obj_find(cns_name(n).c_str(), OBJ_CONSTRAINT);
    if (!obj) return {};
    const int len = mem_obj_payload_len(obj);
    std::string text(static_cast<size_t>(len), '\0');
    mem_obj_read(obj, 0, text.data(), len);
    // The payload length includes the terminator, so the string is cut back to the text before it.
    text.resize(std::strlen(text.c_str()));
    return text;
}

int est_cns_numlist(const char* text, std::vector<int>* out) {
    out->clear();
    // One dash anywhere sends the whole text to numlist_ranges; other texts go to the general
    // parser, which returns a count or a negated return code.
    if (std::strchr(text, '-')) return numlist_ranges(text, out);
    std::vector<int32_t> values(EST_CNS_MAX);
    const int n = syn_numlist_int(text, values.data(), 1, EST_CNS_MAX, NUMLIST_LOWER | NUMLIST_UPPER,
                                  1, EST_CNS_MAX, nullptr);
    if (n < 0) return err_report(-n);
    out->assign(values.begin(), values.begin() + n);
    return 0;
}

int cmd_constraint(int) {
    const std::string word = tok_next(TOK_STD);
    // The last argument is the shortest abbreviation accepted, so "d" means dir, "de" means
    // define, and drop must be written out in full.
    if (syn_abbrev_match(word.c_str(), "define", 2)) return define_cmd();
    if (syn_abbrev_match(word.c_str(), "dir", 1)) return list_cmd();
    if (syn_abbrev_match(word.c_str(), "drop", 4)) return drop_cmd();
    if (syn_abbrev_match(word.c_str(), "list", 1)) return list_cmd();
    return syntax();
}
