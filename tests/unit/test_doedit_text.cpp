// The do-file editor's text commands, search and files without a window: tables of texts before and after.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "engine/tempfiles.h"
#include "tests/unit/test_support.h"
#include "ui/common/doedit_files.h"
#include "ui/common/doedit_rtf.h"
#include "ui/common/doedit_search.h"
#include "ui/common/doedit_text.h"
#include "ui/common/prompt.h"
#include "ui/common/type_ahead_ring.h"

namespace {

// A buffer written as text with "^" marking the selection's ends (one "^"
// for a plain caret) and "\n" ending lines.
DoedBuffer buf(const std::string& marked) {
    // Each mark stores the text length reached so far, so marks take up no offset: "a^b^c" gives
    // the text "abc" with sel_start 1 and sel_end 2. A third mark would overwrite sel_end.
    DoedBuffer b;
    int marks = 0;
    for (char c : marked) {
        if (c == '^') {
            (marks++ == 0 ? b.sel_start : b.sel_end) = static_cast<int>(b.text.size());
            continue;
        }
        // Each byte becomes one unit of its own. A letter beyond ASCII in a table therefore turns
        // into several units, and show() narrows each of them back to the same byte.
        b.text += static_cast<char16_t>(c);
    }
    // With one mark the selection is empty and both ends coincide. Without a mark both ends take
    // the default sel_start of a new buffer.
    if (marks < 2) b.sel_end = b.sel_start;
    return b;
}

// The inverse of buf(), so that a table can state texts and selections in one notation. The loop
// runs one step past the last unit, because a caret may stand at the very end of the text.
std::string show(const DoedBuffer& b) {
    std::string out;
    for (size_t i = 0; i <= b.text.size(); ++i) {
        if (static_cast<int>(i) == b.sel_start) out += '^';
        // An empty selection is shown with one mark; without the second condition a plain caret
        // would appear as "^^".
        if (static_cast<int>(i) == b.sel_end && b.sel_end != b.sel_start) out += '^';
        if (i < b.text.size()) out += static_cast<char>(b.text[i]);
    }
    return out;
}

// Narrows unit by unit without any encoding, so it suits results made of ASCII characters.
std::string ascii(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// The buffer after a command, or "beep" when it beeped.
std::string after(const std::string& marked, DoedResult (*op)(const DoedBuffer&)) {
    // The command works on a constant buffer and returns its edit as a result. A beep is reported
    // before doed_apply, so a refused command is not applied. The plain function pointer accepts
    // commands of one argument as well as lambdas without captures.
    DoedBuffer b = buf(marked);
    const DoedResult r = op(b);
    if (r.beep) return "beep";
    doed_apply(&b, r);
    return show(b);
}

// Both texts use the "^" notation of buf(); after may instead be "beep" for a command that must be
// refused.
struct Case {
    const char* before;
    const char* after;
};

// Runs the four line modes through one table. doed_line_op needs a mode as second argument, so
// this test applies the result itself instead of going through after().
TEST(DoeditText, LineCommands) {
    struct LineCase {
        int mode;
        const char* before;
        const char* after;
    };
    // A line taken whole includes its line end. In "ab\ncd\nef" the caret at 4 widens to 3 through
    // 6, which is the start of "ef". Deleting is refused when the selection spans two lines, and
    // moving is refused at the first or last line.
    const LineCase cases[] = {
        {DOED_LINE_SELECT, "ab\nc^d\nef", "ab\n^cd\n^ef"},
        {DOED_LINE_SELECT, "ab\nc^d\nef^", "ab\n^cd\nef^"},
        // A selection ending at the start of a line does not take it.
        {DOED_LINE_SELECT, "^ab\n^cd", "^ab\n^cd"},
        {DOED_LINE_DELETE, "ab\nc^d\nef", "ab\n^ef"},
        {DOED_LINE_DELETE, "a^b\nc^d", "beep"},
        {DOED_LINE_DOWN, "a^b\ncd\nef", "cd\n^ab\n^ef"},
        // The line moved past the last gets a line end of its own.
        {DOED_LINE_DOWN, "a^b\ncd", "cd\n^ab\n^"},
        {DOED_LINE_DOWN, "ab\nc^d", "beep"},
        {DOED_LINE_UP, "ab\nc^d\nef", "^cd\n^ab\nef"},
        // The last line moved up never joins the line it moves before.
        {DOED_LINE_UP, "ab\nc^d", "^cd\n^ab"},
        {DOED_LINE_UP, "a^b\ncd", "beep"},
    };
    for (const LineCase& c : cases) {
        DoedBuffer b = buf(c.before);
        const DoedResult r = doed_line_op(b, c.mode);
        if (!r.beep) doed_apply(&b, r);
        EXPECT_EQ(r.beep ? "beep" : show(b), c.after) << c.before << " mode " << c.mode;
    }
    // The deleted line must reach the clipboard together with its line end, so that pasting it
    // gives a whole line again.
    const DoedResult del = doed_line_op(buf("ab\nc^d\nef"), DOED_LINE_DELETE);
    EXPECT_TRUE(del.to_clipboard);
    EXPECT_EQ(ascii(del.clipboard_text), "cd\n");
}

// Shifting puts one tab before each line touched, or takes one tab away. Afterwards the selection
// runs from the start of the first line to the end of the last, without that line's own line end.
TEST(DoeditText, ShiftLines) {
    const Case right[] = {{"a^b\ncd", "^\tab^\ncd"}, {"a^b\nc^d\nef", "^\tab\n\tcd^\nef"}};
    // The lambda fixes the direction, since after() takes a command of one argument; the loop for
    // shifting left does the same with false.
    for (const Case& c : right) EXPECT_EQ(after(c.before, [](const DoedBuffer& b) { return doed_shift_lines(b, true); }), c.after);
    const Case left[] = {
        {"\ta^b\n\t\tcd^", "^ab\n\tcd^"},
        // Blank indents stay.
        {"  a^b\n    c^d", "^  ab\n    cd^"},
    };
    for (const Case& c : left) EXPECT_EQ(after(c.before, [](const DoedBuffer& b) { return doed_shift_lines(b, false); }), c.after);
    // Shifting two lines asks for the undo record to be cleared, shifting one line does not. Both
    // sides of that border are checked.
    EXPECT_TRUE(doed_shift_lines(buf("a^b\nc^d"), true).clear_undo_after);
    EXPECT_FALSE(doed_shift_lines(buf("a^b\ncd"), true).clear_undo_after);
}

// The letters of the selection are counted: "abC d" has three lower and one upper, so it becomes
// upper case, while the tie in "aB" goes to lower. With a plain caret the one character after it
// is treated and the caret steps over it, even over a digit or a line end; at the end of the text
// there is nothing to step over and it beeps.
TEST(DoeditText, ChangeCaseByMajority) {
    const Case cases[] = {
        {"^abC d^", "^ABC D^"},        // more lower case: all upper
        {"^ABc D^", "^abc d^"},        // more upper (or even): all lower
        {"^aB^", "^ab^"},
        {"^x1^", "^X1^"},
        {"^a\u00e9^", "^A\u00e9^"},    // only A to Z and a to z change
        {"^ab", "A^b"},
        {"^1b", "1^b"},
        {"a^\nb", "a\n^b"},
        {"ab^", "beep"},
    };
    for (const Case& c : cases) EXPECT_EQ(after(c.before, doed_change_case), c.after) << c.before;
}

// The character after the caret trades places with its neighbour and the caret travels with it:
// "^abc" becomes "b^ac". Where the neighbour is a line end or the end of the text nothing is
// swapped and the caret just moves one place, so a character is not dragged out of its line.
TEST(DoeditText, DragCharacter) {
    const Case right[] = {{"^abc", "b^ac"}, {"a^b", "ab^"}, {"ab^", "beep"}, {"a^\nb", "a\n^b"}, {"^ab\nc", "b^a\nc"}, {"a^b\nc", "ab^\nc"}};
    for (const Case& c : right)
        EXPECT_EQ(after(c.before, [](const DoedBuffer& b) { return doed_drag_char(b, true); }), c.after) << c.before;
    const Case left[] = {{"ab^c", "a^cb"}, {"^ab", "beep"}, {"ab^", "a^b"}, {"a\n^b", "a^\nb"}, {"a^\nb", "^a\nb"}};
    for (const Case& c : left) EXPECT_EQ(after(c.before, [](const DoedBuffer& b) { return doed_drag_char(b, false); }), c.after) << c.before;
    // With a selection that is not empty the command changes no text.
    EXPECT_TRUE(doed_drag_char(buf("^a^b"), true).changes.empty());
}

// The caret stands before a bracket and lands before its partner, so a second match brings it
// back: "f^(a[1])" and "f(a[1]^)" lead to each other. It beeps when the next character is no
// bracket or when the bracket has no partner.
TEST(DoeditText, MatchAndBalance) {
    const Case match[] = {
        {"f^(a[1])", "f(a[1]^)"},
        {"f(a^[1])", "f(a[1^])"},
        {"f(a[1]^)", "f^(a[1])"},
        // The shapes count alike.
        {"^(a]", "(a^]"},
        {"^f(a", "beep"},
        {"^(a", "beep"},
    };
    for (const Case& c : match) EXPECT_EQ(after(c.before, doed_match), c.after) << c.before;
    // Balance widens step by step, then beeps.
    DoedBuffer b = buf("(a [^b] c)");
    // Each step starts from the selection the step before left behind, which is how the command
    // widens from "[b]" to the whole text. The order of these entries therefore matters.
    const char* steps[] = {"(a ^[b]^ c)", "^(a [b] c)^"};
    for (const char* want : steps) {
        const DoedResult r = doed_balance(b);
        ASSERT_FALSE(r.beep);
        doed_apply(&b, r);
        EXPECT_EQ(show(b), want);
    }
    // The outermost pair is already selected, so there is nothing wider to take. A text without
    // brackets beeps at once.
    EXPECT_TRUE(doed_balance(b).beep);
    EXPECT_TRUE(doed_balance(buf("ab ^cd")).beep);
}

TEST(DoeditText, GotoLineAndIndent) {
    const std::u16string ten = u"1\n2\n3\n4\n5\n6\n7\n8\n9\n10";
    int line = 0;
    ASSERT_TRUE(doed_goto_parse("99999", &line));
    EXPECT_EQ(doed_goto_position(ten, line), 18);   // line 10
    EXPECT_EQ(doed_goto_position(ten, 3), 4);
    // Refused are an empty entry, letters, a sign and the six digits of 123456; the five digits of
    // 99999 above are accepted.
    for (const char* bad : {"", "1a", "abc", "123456", "-1"}) EXPECT_FALSE(doed_goto_parse(bad, &line)) << bad;
    // Offset 7 lies inside "foo", yet the answer is the blank start of the line holding it: a tab
    // and two blanks.
    EXPECT_EQ(ascii(doed_indent_of(u"x\n\t  foo\ny", 7)), "\t  ");
    EXPECT_EQ(ascii(doed_indent_of(u"foo", 3)), "");
    // Ten stops at k times 4 blanks of 7 pixels, at 96 pixels per inch.
    const std::vector<int> stops = doed_tab_stops(4, 7, 96);
    ASSERT_EQ(stops.size(), 10u);
    // The positions count 1440 to the inch: the first stop is 4 * 7 * 1440 / 96 = 420 and the
    // tenth 4200.
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(stops[k - 1], k * 4 * 7 * 1440 / 96);
}

// The size is counted in bytes as saved: a line end counts two, U+00E9 two and U+20AC three. The
// line end that doed_encode adds to an unfinished last line is not part of this count, so "a\nb"
// gives 4.
TEST(DoeditText, SizeLimit) {
    EXPECT_EQ(doed_saved_size(u"a\nb"), 4);
    EXPECT_EQ(doed_saved_size(u"\u00e9\u20ac"), 5);
    DoedBuffer b;
    // One byte of room is left. A single letter fills it exactly, while a line end needs two bytes
    // and is refused.
    b.text = std::u16string(DOED_TEXT_LIMIT - 1, u'x');
    EXPECT_TRUE(doed_fits(b, u"y"));
    EXPECT_FALSE(doed_fits(b, u"\n"));
    // The selected text is replaced by the insertion, so its byte is given back: the limit less 1,
    // less 1, plus 2 is just the limit.
    b.sel_start = 0;
    b.sel_end = 1;
    EXPECT_TRUE(doed_fits(b, u"\n"));
}

// ---------------------------------------------------------------- search

DoedSearch search_for(const char* find, const char* replace, DoedAction action, bool down = true) {
    // Sets what the search needs at the least; whole_word and match_case keep their defaults until
    // a test changes them. doed_search_begin must still be called with the buffer before the first
    // run, as it marks where the search starts.
    DoedSearch s;
    s.find = std::u16string(find, find + std::char_traits<char>::length(find));
    s.replace = std::u16string(replace, replace + std::char_traits<char>::length(replace));
    s.action = action;
    s.down = down;
    return s;
}

// Runs the search once and shows the buffer, with its message after "|".
std::string step(DoedSearch* s, DoedBuffer* b) {
    // The edit is applied even when a message came with it, because it also carries the selection
    // to show. The next step then starts from the buffer as this one left it.
    const DoedSearchResult r = doed_search_run(s, *b);
    doed_apply(b, r.edit);
    return show(*b) + (r.message.empty() ? "" : "|" + r.message);
}

// The matches lie at 0, 3, 6 and 9 and the search begins at 6. It visits 6 and 9, wraps to 0 and
// 3, and ends when the next match would be the one at 6 again; the last match stays selected under
// the note.
TEST(DoeditSearch, DownwardWrapsAndSaysWhenDone) {
    DoedBuffer b = buf("ab ab ^ab ab");
    DoedSearch s = search_for("ab", "", DoedAction::FIND_NEXT);
    doed_search_begin(&s, b);
    const char* steps[] = {
        "ab ab ^ab^ ab", "ab ab ab ^ab^", "^ab^ ab ab ab", "ab ^ab^ ab ab",
        "ab ^ab^ ab ab|Orvex has finished searching the document",
        // After the note the search starts afresh from where it stands.
        "ab ab ^ab^ ab",
    };
    for (const char* want : steps) EXPECT_EQ(step(&s, &b), want);
}

// The origin is the end of the text. The first match upward ends right there, and the second ends
// where the first begins.
TEST(DoeditSearch, UpwardFindsTheOccurrenceJustBefore) {
    DoedBuffer b = buf("aa^");
    DoedSearch s = search_for("a", "", DoedAction::FIND_NEXT, false);
    doed_search_begin(&s, b);
    EXPECT_EQ(step(&s, &b), "a^a^");
    EXPECT_EQ(step(&s, &b), "^a^a");
}

// A search without a match leaves the caret where it was. As a whole word "ab" passes over "abc",
// and without match_case it accepts "AB".
TEST(DoeditSearch, NotFoundWholeWordAndCase) {
    DoedBuffer b = buf("^abc");
    DoedSearch s = search_for("x", "", DoedAction::FIND_NEXT);
    doed_search_begin(&s, b);
    EXPECT_EQ(step(&s, &b), "^abc|Text not found.");
    DoedSearch w = search_for("ab", "", DoedAction::FIND_NEXT);
    w.whole_word = true;
    DoedBuffer words = buf("^abc AB ab");
    doed_search_begin(&w, words);
    EXPECT_EQ(step(&w, &words), "abc ^AB^ ab");
    // The option is changed in the middle of a search, without a new begin, and holds from the
    // next run on.
    w.match_case = true;
    EXPECT_EQ(step(&w, &words), "abc AB ^ab^");
}

// The caret stands at 6, behind two of the three matches. Each of those grows by 2, so the caret
// must end at 10, still before the same "a".
TEST(DoeditSearch, ReplaceAllMovesTheOrigin) {
    DoedBuffer b = buf("x a x ^a x");
    DoedSearch s = search_for("x", "yyy", DoedAction::REPLACE_ALL);
    doed_search_begin(&s, b);
    // Two replacements before the origin move it by 2 each.
    EXPECT_EQ(step(&s, &b), "yyy a yyy ^a yyy|3 changes made.");
    DoedSearch none = search_for("q", "r", DoedAction::REPLACE_ALL);
    doed_search_begin(&none, b);
    EXPECT_EQ(step(&none, &b), "yyy a yyy ^a yyy|Text not found.");
}

// The text is one byte below the limit. The first "cc" for "b" adds one byte and reaches it, the
// second would pass it. The search keeps the replacement that fits and reports through the limit
// flag instead of a message.
TEST(DoeditSearch, ReplaceAllStopsAtTheLimit) {
    DoedBuffer b;
    b.text = std::u16string(DOED_TEXT_LIMIT - 3, u'a') + u"bb";
    DoedSearch s = search_for("b", "cc", DoedAction::REPLACE_ALL);
    doed_search_begin(&s, b);
    const DoedSearchResult r = doed_search_run(&s, b);
    EXPECT_TRUE(r.limit);
    EXPECT_TRUE(r.message.empty());
    ASSERT_EQ(r.edit.changes.size(), 1u);   // the first fits, the second not
    EXPECT_EQ(ascii(r.edit.changes[0].inserted), "cc");
}

// A replace acts on a match that is already selected, so the first run merely finds one. The
// replacement "ba" contains the text searched for; the search goes on behind it, or the inserted
// "a" would be matched again.
TEST(DoeditSearch, ReplaceOneThenFindNext) {
    DoedBuffer b = buf("^a a");
    DoedSearch s = search_for("a", "ba", DoedAction::REPLACE);
    doed_search_begin(&s, b);
    EXPECT_EQ(step(&s, &b), "^a^ a");          // nothing selected: find
    EXPECT_EQ(step(&s, &b), "ba ^a^");         // replaced, the next found
    // Wrapped to the first, which lies at the origin: the whole text was searched.
    EXPECT_EQ(step(&s, &b), "ba ba^|Orvex has finished searching the document");
}

// ---------------------------------------------------------------- files

class DoeditFiles : public testing::Test {
protected:
    // The prompter records the messages the file functions show. The ring is emptied first, so
    // that typed() returns just what the test itself caused to be typed.
    void SetUp() override {
        dir_ = make_temp_dir("doedit");
        ui_set_prompter(&prompter_);
        win_ring_reset();
    }
    // The prompter is a member of the fixture, so it is taken out of use here, before the object
    // goes away.
    void TearDown() override {
        ui_set_prompter(nullptr);
        doed_temps_erase();
        win_ring_reset();
        remove_tree(dir_);
    }
    // Takes the typed characters out of the ring until a negative value says it is empty. A second
    // call therefore sees only what was typed after the first.
    std::string typed() {
        std::string s;
        for (int c; (c = win_ring_take()) >= 0;) s += static_cast<char>(c);
        return s;
    }
    std::string dir_;
    ScriptedPrompter prompter_;
};

// Each of "\r\n", "\r", "\n" and "\n\r" counts as one line end on reading, whatever the file
// mixes. Writing turns each into "\r\n" and closes an unfinished last line. The last check holds a
// character stored as two units, which must come out as one sequence of four bytes.
TEST_F(DoeditFiles, LineEndsAndEncoding) {
    EXPECT_EQ(ascii(doed_decode("a\r\nb\rc\nd\n\re")), "a\nb\nc\nd\ne");
    EXPECT_EQ(doed_decode("\xc3\xa9\xe9"), u"\u00e9\u00e9");   // an invalid byte is Latin-1
    EXPECT_EQ(doed_encode(u"a\nb"), "a\r\nb\r\n");
    EXPECT_EQ(doed_encode(u"a\n"), "a\r\n");
    EXPECT_EQ(doed_encode(u"\u00e9\U0001F600"), "\xc3\xa9\xf0\x9f\x98\x80\r\n");
}

// A refused load returns 1 and leaves the caller's text as it was. The border is exact: a file of
// the limit is read, one byte more is not.
TEST_F(DoeditFiles, TheLimitIsCheckedBeforeReading) {
    const std::string big = dir_ + "/big.do";
    write_file(big, std::string(DOED_TEXT_LIMIT + 1, 'x'));
    std::u16string text = u"old";
    EXPECT_EQ(doed_load_file(big, DOED_TEXT, false, 0, &text), 1);
    EXPECT_EQ(text, u"old");
    ASSERT_EQ(prompter_.log().size(), 1u);
    EXPECT_EQ(prompter_.log()[0], "Orvex: Could not open file\r\n" + big + "\r\nbecause it is larger than 32000 bytes");
    const std::string exact = dir_ + "/exact.do";
    write_file(exact, std::string(DOED_TEXT_LIMIT, 'x'));
    EXPECT_EQ(doed_load_file(exact, DOED_TEXT, false, 0, &text), 0);
    // Inserting counts the text kept beside it.
    prompter_.clear();
    // The same file that just fitted is refused when inserted beside one byte of kept text, and
    // the message speaks of inserting.
    EXPECT_EQ(doed_load_file(exact, DOED_TEXT, true, 1, &text), 1);
    EXPECT_EQ(prompter_.log()[0],
              "Orvex: Could not insert file\r\n" + exact + "\r\nbecause the Do-file Editor may only contain 32000 bytes");
    // Latin-1 bytes grow when saved as UTF-8.
    write_file(exact, std::string(DOED_TEXT_LIMIT, '\xe9'));
    // On disk the file is just at the limit, but each byte decodes to U+00E9, which takes two
    // bytes in UTF-8. The size must thus be checked once more after decoding.
    EXPECT_EQ(doed_load_file(exact, DOED_TEXT, false, 0, &text), 1);
    prompter_.clear();
    EXPECT_EQ(doed_load_file(dir_ + "/missing.do", DOED_TEXT, false, 0, &text), 1);
    EXPECT_EQ(prompter_.log()[0], "Orvex: Could not open\r\n" + dir_ + "/missing.do\r\nfor reading.");
}

// The file is made read-only between two saves, so the second must return 1 with the first
// contents still in place. A directory given as the path fails with the message about writing.
TEST_F(DoeditFiles, AFailedSaveLeavesTheOldFile) {
    const std::string path = dir_ + "/a.do";
    ASSERT_EQ(doed_write_file(path, DOED_TEXT, u"list", "Courier New", 10), 0);
    EXPECT_EQ(read_file(path), "list\r\n");
    chmod(path.c_str(), 0444);
    EXPECT_EQ(doed_write_file(path, DOED_TEXT, u"drop _all", "Courier New", 10), 1);
    EXPECT_EQ(read_file(path), "list\r\n");
    EXPECT_EQ(doed_write_file(dir_, DOED_TEXT, u"x", "Courier New", 10), 1);
    EXPECT_EQ(prompter_.log().back(), "Orvex: Could not open\r\n" + dir_ + "\r\nfor writing.");
}

// Every saved file ends with a line end, so its last line is complete.
TEST_F(DoeditFiles, SavedFilesEndWithALineEnd) {
    // The tail is the exact end of the saved bytes, for plain and rich text, with and without a
    // line end in the text. The empty text is the smallest case: it is saved as one line end.
    const struct {
        int kind;
        const char16_t* text;
        const char* tail;
    } cases[] = {
        {DOED_TEXT, u"list", "list\r\n"},
        {DOED_TEXT, u"list\n", "list\r\n"},
        {DOED_TEXT, u"", "\r\n"},
        {DOED_RTF, u"list", "list}\r\n"},
        {DOED_RTF, u"list\n", "\\par\r\n}\r\n"},
    };
    for (const auto& c : cases) {
        const std::string path = dir_ + (c.kind == DOED_RTF ? "/a.rtf" : "/a.do");
        ASSERT_EQ(doed_write_file(path, c.kind, c.text, "Courier New", 10), 0);
        const std::string bytes = read_file(path);
        const std::string tail = c.tail;
        ASSERT_GE(bytes.size(), tail.size());
        EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail) << bytes;
        EXPECT_NE(bytes.size() >= 4 ? bytes.substr(bytes.size() - 4) : "", "\r\n\r\n") << bytes;   // never doubled
        std::u16string back;
        ASSERT_EQ(doed_load_file(path, c.kind, false, 0, &back), 0);
        // Closing the last line may add a line end to what is read back; any other difference is a
        // failure.
        EXPECT_TRUE(back == c.text || back == std::u16string(c.text) + u"\n") << bytes;
    }
}

// Braces and backslashes are part of the rich text syntax itself, so the round trip shows that
// they are escaped on writing and restored on reading, along with tabs, line ends and characters
// beyond ASCII.
TEST_F(DoeditFiles, RichTextRoundTrip) {
    const std::u16string text = u"display \"{a}\\b\"\n\tlist \u00e9\u20ac\n";
    const std::string rtf = doed_rtf_write(text, "Courier New", 10);
    std::u16string back;
    ASSERT_TRUE(doed_rtf_read(rtf, &back));
    EXPECT_EQ(back, text);
    // Tables, unknown destinations and formatting are dropped.
    ASSERT_TRUE(doed_rtf_read("{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\*\\unknown x}\\b bold\\b0 \\'e9\\u8364?\\line z}", &back));
    // The escape for byte e9 gives U+00E9, the number 8364 gives U+20AC with its stand-by "?"
    // dropped, and the line word becomes a line end.
    EXPECT_EQ(back, u"bold\u00e9\u20ac\nz");   // a blank after a control word ends it
    // Text without the opening of a rich text file is refused, and so is one that opens a thousand
    // groups and closes none.
    EXPECT_FALSE(doed_rtf_read("plain text", &back));
    EXPECT_FALSE(doed_rtf_read("{\\rtf1" + std::string(1000, '{'), &back));
}

// First the choice of text for each range, then the file and the typed command that carry it out.
// The bottom range starts at the beginning of the caret's line, and the selection range takes
// whole lines even when the marks lie inside them.
TEST_F(DoeditFiles, DoPlansAndTemporaryFiles) {
    const struct {
        int range;
        const char* before;
        const char* text;
    } plans[] = {
        {DOED_RANGE_ALL, "a\nb^\nc", "a\nb\nc"},
        {DOED_RANGE_ALL, "a\nb^x^b\nc", "bxb\n"},   // a selection inside a line runs the line
        {DOED_RANGE_BOTTOM, "a\nb^\nc", "b\nc"},
        {DOED_RANGE_SELECTION, "a^\nb^", "a\nb"},
    };
    for (const auto& p : plans) EXPECT_EQ(ascii(doed_do_plan(buf(p.before), p.range).text), p.text) << p.before;
    // Running the selection needs one: a plain caret beeps. The bottom range, in contrast, leaves
    // the selection unset in its plan.
    EXPECT_TRUE(doed_do_plan(buf("a^b"), DOED_RANGE_SELECTION).beep);
    EXPECT_FALSE(doed_do_plan(buf("a\nb^\nc"), DOED_RANGE_BOTTOM).selection.selection_set);

    ASSERT_TRUE(g_temp_dir[0]);   // the test environment took an instance
    // Do and Run write one file of the instance, made anew each time.
    auto name_in = [](const std::string& line, size_t skip) { return line.substr(skip, line.size() - skip - 2); };
    ASSERT_TRUE(doed_do_type(u"display 1", false));
    std::string line = typed();
    ASSERT_EQ(line.substr(0, 4), "do \"") << line;
    const std::string first_name = name_in(line, 4);
    EXPECT_EQ(read_file(first_name), "display 1\r\n");
    ASSERT_TRUE(doed_do_type(u"display 2", true));
    line = typed();
    ASSERT_EQ(line.substr(0, 5), "run \"") << line;
    // Both commands use the same path, so the second text replaces the first instead of standing
    // in a further file.
    EXPECT_EQ(name_in(line, 5), first_name);
    EXPECT_EQ(read_file(first_name), "display 2\r\n");
    const size_t slash = first_name.rfind('/');
    ASSERT_NE(slash, std::string::npos);
    // The name is "OVD", two characters that are not checked here, then "0000.tmp".
    EXPECT_EQ(first_name.substr(slash + 1, 3), "OVD");
    EXPECT_EQ(first_name.substr(slash + 6), "0000.tmp");
    struct stat st;
    ASSERT_EQ(stat(first_name.c_str(), &st), 0);
    // Readable and writable by the owner alone, since the file holds the user's own text.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Two commands were typed but one file was made, so one is counted; erasing removes it from
    // disk and from the count.
    EXPECT_EQ(doed_temps_count(), 1);
    doed_temps_erase();
    EXPECT_EQ(read_file(first_name), "<missing>");
    EXPECT_EQ(doed_temps_count(), 0);
}

}  // namespace
