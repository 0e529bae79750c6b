// Tests of the File actions: the dialogs asked, the lines typed, the paths
// refused, and Save Graph's file.
#include <gtest/gtest.h>

#include <string>

#include "data/dataset.h"
#include "engine/interp_state.h"
#include "engine/macros.h"
#include "graphics/graph.h"
#include "graphics/graphics_cmds.h"
#include "tests/unit/test_support.h"
#include "ui/common/file_actions.h"
#include "ui/common/file_types.h"
#include "ui/common/prompt.h"
#include "ui/common/type_ahead_ring.h"

namespace {

class FileActionsTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        gph_rec_init();
        make_dir();
        ui_set_prompter(&prompter);
        win_ring_reset();
        win_file_dialog_reset();
        mac_drop("S_FN");
    }
    void TearDown() override {
        if (g_graph.open) gph_end(0, 0);
        ui_set_prompter(nullptr);
        win_ring_reset();
        mac_drop("S_FN");
        g_ds.changed = 0;
        DataTest::TearDown();
    }
    static std::string ring() {
        std::string s;
        for (int c; (c = win_ring_take()) >= 0;) s += static_cast<char>(c);
        return s;
    }
    // The next dialog picks the path with the filter.
    void pick(const std::string& path, int filter = 0) {
        PromptAnswer a;
        a.result = PromptResult::OK;
        a.path = path;
        a.filter_index = filter;
        prompter.answer(a);
    }
    ScriptedPrompter prompter;
};

TEST_F(FileActionsTest, TypedLines) {
    pick("/d/x.dta");
    win_file_open();
    EXPECT_EQ(ring(), "use \"/d/x.dta\", clear\r");
    pick("/d/run");
    win_file_do();
    EXPECT_EQ(ring(), "do \"/d/run.do\"\r");
    // A cancelled dialog types nothing.
    prompter.answer(PromptResult::CANCEL);
    win_file_do();
    EXPECT_EQ(ring(), "");
    EXPECT_EQ(prompter.log(), (std::vector<std::string>{"open Use New Data", "open Select Batch File to Do",
                                                          "open Select Batch File to Do"}));
    // The dialogs come back to the folder of the last choice.
    EXPECT_EQ(prompter.requests.back().directory, "/d");
    // A file chosen as it stands keeps its name, even without extension.
    write_file(path("data"), "x");
    pick(path("data"));
    win_file_open();
    EXPECT_EQ(ring(), "use \"" + path("data") + "\", clear\r");
}

TEST_F(FileActionsTest, OpenWithChangedDataAsksFirst) {
    g_ds.changed = 1;
    prompter.answer(PromptResult::CANCEL);
    win_file_open();
    EXPECT_EQ(ring(), "");
    ASSERT_EQ(prompter.log().size(), 1u);
    EXPECT_EQ(prompter.log()[0],
              "Orvex: Data in memory have changed since\r\nlast save.  OK to clear current\r\n"
              "data, Cancel to abort.");
    prompter.clear();
    prompter.answer(PromptResult::OK);
    pick("/d/y.dta");
    win_file_open();
    EXPECT_EQ(prompter.log().back(), "open Clear Current Data and Use New Data");
    EXPECT_EQ(ring(), "use \"/d/y.dta\", clear\r");
}

TEST_F(FileActionsTest, SaveAndSaveAs) {
    // Save As asks the file system whether the file exists and makes none.
    write_file(path("old.dta"), "x");
    pick(path("old.dta"));
    win_file_save_as();
    EXPECT_EQ(ring(), "save \"" + path("old.dta") + "\", replace\r");
    pick(path("new"));
    win_file_save_as();
    EXPECT_EQ(ring(), "save \"" + path("new.dta") + "\"\r");
    EXPECT_EQ(read_file(path("new.dta")), "<missing>");
    // Save without a file name is Save As.
    prompter.clear();
    pick(path("n2.dta"));
    win_file_save();
    EXPECT_EQ(prompter.log(), std::vector<std::string>{"save Save Orvex Data File"});
    EXPECT_EQ(ring(), "save \"" + path("n2.dta") + "\"\r");
    // With one it asks before overwriting.
    ASSERT_EQ(mac_set("S_FN", "/d/auto.dta"), 0);
    prompter.clear();
    prompter.answer(PromptResult::CANCEL);
    win_file_save();
    EXPECT_EQ(ring(), "");
    prompter.answer(PromptResult::OK);
    win_file_save();
    EXPECT_EQ(prompter.log()[0], "Orvex: Overwrite existing file?\r\n/d/auto.dta");
    EXPECT_EQ(ring(), "save \"/d/auto.dta\", replace\r");
}

TEST_F(FileActionsTest, PathsACommandLineCannotCarry) {
    struct Case {
        const char* path;
        const char* named;
    };
    const Case cases[] = {
        {"/d/a\"b.dta", "a double quote"},   {"/d/$HOME.dta", "\"$\""},
        {"/d/a`b'.dta", "a backquote"},      {"/d/a\tb.dta", "a control character (9)"},
        {"/d/a\rb.dta", "a control character (13)"},
    };
    for (const Case& c : cases) {
        prompter.clear();
        pick(c.path);
        win_file_open();
        EXPECT_EQ(ring(), "") << c.path;
        ASSERT_EQ(prompter.log().size(), 2u);
        EXPECT_EQ(prompter.log()[1], std::string("Orvex: The file name holds ") + c.named +
                                         ",\r\nwhich a command line cannot carry:\r\n" + c.path);
        EXPECT_EQ(prompter.requests[1].icon, PromptIcon::STOP);
    }
    EXPECT_EQ(win_path_bad_char("/d/ok file-é.dta"), 0);
}

// A file a desktop hands the windowed program runs its action with the
// path whole in double quotes; a path a command line cannot carry is
// refused as the File dialogs refuse it, and nothing runs.
TEST_F(FileActionsTest, FilesHandedOverByTheDesktop) {
    struct Case {
        const char* option;
        const char* path;
        const char* line;
    };
    const Case cases[] = {
        {"--do", "/d/my  runs/first.do", "do \"/d/my  runs/first.do\""},
        {"--use", "/d/a,b; c.dta", "use \"/d/a,b; c.dta\""},
        {"--graph", "/d/g.gph", "graph using \"/d/g.gph\""},
        {"--print", "/d/g.gph", "gr_print \"/d/g.gph\""},
    };
    for (const Case& c : cases) {
        StartFile start{file_type_action_for(c.option), c.path};
        ASSERT_NE(start.action, nullptr) << c.option;
        EXPECT_EQ(win_start_command(start), c.line);
    }
    EXPECT_TRUE(prompter.log().empty());
    for (const char* bad : {"/d/x\"; display 1; \".dta", "/d/$HOME.dta", "/d/`x'.do", "/d/a\nexit.do"}) {
        prompter.clear();
        StartFile start{file_type_action_for("--use"), bad};
        EXPECT_EQ(win_start_command(start), "") << bad;
        ASSERT_EQ(prompter.log().size(), 1u) << bad;
        EXPECT_NE(prompter.log()[0].find("which a command line cannot carry:\r\n" + std::string(bad)),
                  std::string::npos);
    }
    EXPECT_EQ(file_type_action_for("--edit"), nullptr);
}

TEST_F(FileActionsTest, SaveGraph) {
    win_file_save_graph(false);
    EXPECT_EQ(prompter.log(), std::vector<std::string>{"Orvex: There is no current graph to save."});

    g_set.graphics = 1;
    g_flags.running_program = 1;
    ASSERT_EQ(run(cmd_gph, "open, saving(\"" + path("a.gph") + "\")"), 0);
    ASSERT_EQ(run(cmd_gph, "line 0 0 23063 32000"), 0);
    ASSERT_EQ(run(cmd_gph, "box 10 10 2000 3000 3"), 0);
    ASSERT_EQ(run(cmd_gph, "close"), 0);
    g_flags.running_program = 0;
    // The file equals the saving() file byte for byte, end record included;
    // a name without extension gets .gph with the first filter, the name
    // that graph using looks for.
    pick(path("b"), 0);
    win_file_save_graph(true);
    const std::string want = read_file(path("a.gph"));
    ASSERT_GT(want.size(), 20u);
    EXPECT_EQ(want.back(), '\x0f');
    EXPECT_EQ(read_file(path("b.gph")), want);
    EXPECT_EQ(run("graph using \"" + path("b") + "\""), 0);
    // With the second filter a metafile: its placeable key first.
    pick(path("c"), 1);
    win_file_save_graph(true);
    EXPECT_EQ(read_file(path("c.WMF")).substr(0, 4), std::string("\xd7\xcd\xc6\x9a", 4));
    // A folder that is not there: the reason and the path.
    prompter.clear();
    pick(path("no/such/d.gph"), 0);
    win_file_save_graph(true);
    EXPECT_EQ(prompter.log().back(), "Orvex: Path or file not found:\r\n" + path("no/such/d.gph"));
    // A name the system refuses (257 bytes once ".gph" is added) cannot be
    // created: the box gives that reason, not a full disk, and no file is left.
    const std::string too_long = std::string(253, 'n');
    prompter.clear();
    pick(path(too_long), 0);
    win_file_save_graph(true);
    EXPECT_EQ(prompter.log().back(), "Orvex: File error, could not save graph:\r\n" + path(too_long + ".gph"));
    EXPECT_EQ(read_file(path(too_long + ".gph")), "<missing>");
    // A name at the system's limit (255 bytes) is saved, also over an old
    // file: the temporary name beside it is kept within the limit too.
    const std::string at_limit = std::string(251, 'n');
    for (int pass = 0; pass < 2; ++pass) {
        prompter.clear();
        pick(path(at_limit), 0);
        win_file_save_graph(true);
        EXPECT_NE(prompter.log().back().rfind("Orvex: ", 0), 0u) << pass << ": " << prompter.log().back();
        const std::string saved = read_file(path(at_limit + ".gph"));
        EXPECT_EQ(saved.substr(0, 4), want.substr(0, 4)) << pass;
        EXPECT_EQ(saved.back(), '\x0f') << pass;
    }
    // A graph that could not be recorded (no spill file) is saved in
    // neither form: each old file stays as it was, and the box says so.
    gph_rec_exit();
    const struct {
        const char* name;
        int filter;
        const char* box;
    } rows[] = {{"c.WMF", 1, "File error, could not save graph:"}, {"b.gph", 0, "Could not save graph:"}};
    for (const auto& r : rows) {
        write_file(path(r.name), "old");
        prompter.clear();
        pick(path(r.name), r.filter);
        win_file_save_graph(true);
        EXPECT_EQ(read_file(path(r.name)), "old") << r.name;
        EXPECT_EQ(prompter.log().back(), std::string("Orvex: ") + r.box + "\r\n" + path(r.name)) << r.name;
    }
}

}  // namespace
