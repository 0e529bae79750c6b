// The Command window's text rules: the first line a paste inserts, the cut of a long line at a character's start, and the one line Enter hands over.
#include <gtest/gtest.h>

#include <string>

#include "ui/common/command_text.h"

namespace {

TEST(CommandText, APasteInsertsTheFirstLine) {
    const struct {
        std::string clip, inserted;
    } cases[] = {
        {"summarize x\r\nlist\ndescribe\n", "summarize x"},
        {"\r\n\n\rlist in 1\rdescribe", "list in 1"},   // leading line ends skipped
        {std::string("use auto\0list", 13), "use auto"},  // NUL ends the line
        {"\n\r\n", ""},
        {"", ""},
        {"describe", "describe"},
        {"a\n\nb", "a"},
    };
    for (const auto& c : cases) EXPECT_EQ(cmdwin_first_line(c.clip), c.inserted) << c.clip;
}

TEST(CommandText, ALongLineIsCutAtACharactersStart) {
    EXPECT_EQ(cmdwin_clip("display", 7), "display");
    EXPECT_EQ(cmdwin_clip("display", 4), "disp");
    // "é" is two bytes: a cut after its first byte drops it whole.
    EXPECT_EQ(cmdwin_clip("ab\xC3\xA9", 3), "ab");
    EXPECT_EQ(cmdwin_clip("ab\xE2\x82\xAC" "c", 4), "ab");
    const std::string longest(CMDWIN_TEXT_MAX + 10, 'x');
    EXPECT_EQ(cmdwin_clip(longest).size(), CMDWIN_TEXT_MAX);
}

TEST(CommandText, EnterHandsOverOneLine) {
    EXPECT_EQ(cmdwin_line("describe"), "describe");
    EXPECT_EQ(cmdwin_line("list\nin 1\r\nif x"), "list in 1  if x");
    EXPECT_EQ(cmdwin_line(std::string(CMDWIN_TEXT_MAX, 'x') + "\nerase"), std::string(CMDWIN_TEXT_MAX, 'x'));
}

}  // namespace
