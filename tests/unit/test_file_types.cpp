// Tests of the file types registered the way a Linux desktop keeps them:
// the Exec line's quoting, the files written under the user's data folder,
// the defaults the desktop's tools then report, and writing files whole.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dir_list.h"
#include "platform/file_write.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "tests/unit/test_support.h"
#include "ui/common/file_types.h"

namespace {

bool have(const char* program) { return plat_run_wait({"sh", "-c", std::string("command -v ") + program}, true) == 0; }

// The first line a command prints.
std::string first_line_of(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[512];
        if (std::fgets(buf, sizeof buf, p)) out = buf;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// Runs the write with the process's file size limit at the given bytes: a
// write past it fails as on a full disk.
template <class Write>
bool under_file_size_limit(rlim_t bytes, Write write) {
    rlimit saved;
    if (getrlimit(RLIMIT_FSIZE, &saved) != 0) return false;
    auto saved_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = bytes;
    const bool written = setrlimit(RLIMIT_FSIZE, &small) == 0 && write();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, saved_handler);
    return written;
}

// Every test has a home, a data folder and a configuration folder of its
// own, so nothing is written into the folders of the user who runs it.
class FileTypesTest : public testing::Test {
protected:
    void SetUp() override {
        top_ = make_temp_dir("filetypes");
        home_ = std::make_unique<ScopedEnv>("HOME", top_ + "/home");
        data_ = std::make_unique<ScopedEnv>("XDG_DATA_HOME", top_ + "/data");
        config_ = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", top_ + "/config");
    }
    void TearDown() override {
        config_.reset();
        data_.reset();
        home_.reset();
        remove_tree(top_);
    }
    std::string top_;

private:
    std::unique_ptr<ScopedEnv> home_, data_, config_;
};

TEST(FileTypesExec, ArgumentsQuotedAsTheEntryFormatAsks) {
    struct Case {
        const char* arg;
        const char* written;
    };
    // Quoted when the line reserves a character; inside the quotes "\", "`",
    // "$" and '"' take a backslash; "%" is doubled; then every backslash is
    // doubled for the entry file.
    const Case cases[] = {
        {"/usr/bin/orvexw", "/usr/bin/orvexw"},
        {"/opt/my apps/orvexw", "\"/opt/my apps/orvexw\""},
        {"/opt/a$b/orvexw", "\"/opt/a\\\\$b/orvexw\""},
        {"/opt/a\"b`c\\d/orvexw", "\"/opt/a\\\\\"b\\\\`c\\\\\\\\d/orvexw\""},
        {"/opt/100%/orvexw", "/opt/100%%/orvexw"},
        {"/opt/it's/orvexw", "\"/opt/it's/orvexw\""},
        {"/opt/a\nb/orvexw", ""},
        {"/opt/a\tb/orvexw", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(file_types_exec_arg(c.arg), c.written) << c.arg;
}

// A launcher of the desktop (GLib's, where installed) reads the entry back:
// the program found in a folder whose name holds blanks, "$" and "`", and
// the file handed on as one argument whatever its name holds.
TEST_F(FileTypesTest, ALauncherStartsTheProgramWithTheFileWhole) {
    if (!have("gio")) GTEST_SKIP() << "gio is not installed";
    const std::string bin = top_ + "/my bin $HOME `x`";
    ASSERT_TRUE(plat_make_dirs(bin, 0700));
    const std::string program = bin + "/orvexw";
    const std::string out = top_ + "/args";
    write_file(program, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"" + out +
                            ".tmp\" && mv \"" + out + ".tmp\" \"" + out + "\"\n");
    ASSERT_EQ(plat_run_wait({"chmod", "+x", program}), 0);
    const FileTypeAction* use = file_type_action_for("--use");
    ASSERT_NE(use, nullptr);
    const std::string entry = top_ + "/use.desktop";
    write_file(entry, file_types_desktop_entry(*use, program));
    const std::string file = top_ + "/a  b \"c\" $HOME `id`; d.dta";
    ASSERT_EQ(plat_run_wait({"gio", "launch", entry, file}, true), 0);
    // The launcher starts the program and returns: wait for what it wrote.
    std::string got;
    for (int i = 0; i < 600 && (got = read_file(out)) == "<missing>"; ++i) plat_run_wait({"sleep", "0.05"});
    EXPECT_EQ(got, "[-k1000]\n[--use]\n[" + file + "]\n");
}

TEST_F(FileTypesTest, RegistersTheTypesUnderTheUsersDataFolder) {
    const std::string program = plat_exe_path();
    ASSERT_TRUE(file_types_register(program, false));
    const std::string data = top_ + "/data";
    const std::string mime = read_file(data + "/mime/packages/orvex6.xml");
    for (const char* part : {"<mime-type type=\"application/x-orvex-do\">", "<glob pattern=\"*.do\"",
                             "<mime-type type=\"application/x-orvex-data\">", "<glob pattern=\"*.dta\"",
                             "<mime-type type=\"application/x-orvex-graph\">", "<glob pattern=\"*.gph\"",
                             "<sub-class-of type=\"text/plain\"/>"})
        EXPECT_NE(mime.find(part), std::string::npos) << part << "\n" << mime;
    struct Entry {
        const char* file;
        const char* exec;
        const char* mime;
    };
    const Entry entries[] = {
        {"orvex6-do.desktop", " -k1000 --do %f\n", "application/x-orvex-do;"},
        {"orvex6-data.desktop", " -k1000 --use %f\n", "application/x-orvex-data;"},
        {"orvex6-graph.desktop", " -k1000 --graph %f\n", "application/x-orvex-graph;"},
        {"orvex6-graph-print.desktop", " -k200 --print %f\n", "application/x-orvex-graph;"},
    };
    for (const Entry& e : entries) {
        const std::string text = read_file(data + "/applications/" + e.file);
        EXPECT_NE(text.find("[Desktop Entry]\nType=Application\n"), std::string::npos) << e.file;
        EXPECT_NE(text.find("\nExec=" + file_types_exec_arg(program) + e.exec), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("\nMimeType=") + e.mime + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\nNoDisplay=true\n"), std::string::npos) << text;
    }
    // Nothing but the data folder and, through xdg-mime, the user's list of
    // default applications in the configuration folder.
    for (const auto& [name, content] : tree(top_)) {
        const bool in_data = name.rfind(data + "/", 0) == 0;
        const bool defaults = name == top_ + "/config/mimeapps.list" || name == top_ + "/config";
        EXPECT_TRUE(in_data || defaults || content == "<dir>") << name;
    }
    if (have("update-mime-database")) {
        EXPECT_TRUE(plat_is_file(data + "/mime/mime.cache"));
    }
    if (!have("xdg-mime")) GTEST_SKIP() << "xdg-mime is not installed";
    const std::map<std::string, std::string> defaults = {{"application/x-orvex-do", "orvex6-do.desktop"},
                                                         {"application/x-orvex-data", "orvex6-data.desktop"},
                                                         {"application/x-orvex-graph", "orvex6-graph.desktop"}};
    for (const auto& [type, entry] : defaults)
        EXPECT_EQ(first_line_of("xdg-mime query default " + type + " 2>/dev/null"), entry) << type;
}

// At start-up the types are registered only when a file is missing; window
// manage associate registers them again over what is there.
TEST_F(FileTypesTest, StartUpRegistersOnlyWhatIsMissing) {
    const std::string entry = top_ + "/data/applications/orvex6-data.desktop";
    ASSERT_TRUE(file_types_register("/usr/bin/orvexw", false));
    write_file(entry, "kept\n");
    ASSERT_TRUE(file_types_register("/usr/bin/orvexw", false));
    EXPECT_EQ(read_file(entry), "kept\n");
    ASSERT_TRUE(file_types_register("/usr/bin/orvexw", true));
    EXPECT_NE(read_file(entry).find("Exec=/usr/bin/orvexw -k1000 --use %f\n"), std::string::npos);
    std::remove((top_ + "/data/mime/packages/orvex6.xml").c_str());
    write_file(entry, "kept\n");
    ASSERT_TRUE(file_types_register("/usr/bin/orvexw", false));
    EXPECT_TRUE(plat_is_file(top_ + "/data/mime/packages/orvex6.xml"));
    EXPECT_NE(read_file(entry).find("Exec=/usr/bin/orvexw"), std::string::npos);
    // A program path no entry can carry registers nothing.
    remove_tree(top_ + "/data");
    EXPECT_FALSE(file_types_register("/usr/bin/or\nvexw", true));
    EXPECT_FALSE(plat_is_dir(top_ + "/data"));
}

// A write that fails part way, here at the file size limit, leaves the old
// file as it was and no temporary file beside it.
TEST_F(FileTypesTest, AFailedWriteLeavesTheOldFileWhole) {
    const std::string dir = top_ + "/w";
    ASSERT_TRUE(plat_make_dirs(dir + "/a/b", 0700));
    EXPECT_TRUE(plat_is_dir(dir + "/a/b"));
    const std::string file = dir + "/a/b/f";
    ASSERT_TRUE(plat_write_whole(file, "old text\n", 0644));
    EXPECT_FALSE(under_file_size_limit(16, [&file] { return plat_write_whole(file, std::string(4096, 'x'), 0644); }));
    EXPECT_EQ(read_file(file), "old text\n");
    std::vector<DirEntry> left;
    ASSERT_TRUE(plat_dir_list(dir + "/a/b", "*", &left));
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].name, "f");
}

// The files are replaced as a set: when some of them cannot be written
// (here the file size limit lets the shorter desktop entries through and
// stops the rest, as a full disk or a folder that refuses them would),
// none is replaced, and no temporary file is left beside them.
TEST_F(FileTypesTest, ARegistrationThatFailsPartWayReplacesNothing) {
    const std::string data = top_ + "/data";
    ASSERT_TRUE(file_types_register("/usr/bin/orvexw", false));
    const std::map<std::string, std::string> before = tree(data + "/applications");
    const std::string mime = read_file(data + "/mime/packages/orvex6.xml");
    const std::string program = "/opt/orvex/orvexw";
    size_t longest_other = 0;
    for (int i = 0; i < FILE_TYPE_ACTION_COUNT; ++i)
        if (std::string(FILE_TYPE_ACTIONS[i].option) != "--print")
            longest_other = std::max(longest_other, file_types_desktop_entry(FILE_TYPE_ACTIONS[i], program).size());
    const FileTypeAction* print = file_type_action_for("--print");
    ASSERT_NE(print, nullptr);
    ASSERT_GT(file_types_desktop_entry(*print, program).size(), longest_other);
    EXPECT_FALSE(under_file_size_limit(longest_other, [&program] { return file_types_register(program, true); }));
    EXPECT_EQ(tree(data + "/applications"), before);
    EXPECT_EQ(read_file(data + "/mime/packages/orvex6.xml"), mime);
    std::vector<DirEntry> left;
    ASSERT_TRUE(plat_dir_list(data + "/mime/packages", "*", &left));
    ASSERT_EQ(left.size(), 1u);
    // Without the limit the set is replaced whole.
    ASSERT_TRUE(file_types_register(program, true));
    for (const auto& [name, content] : tree(data + "/applications")) {
        if (name.size() > 8 && name.substr(name.size() - 8) == ".desktop") {
            EXPECT_NE(content.find("Exec=" + program + " "), std::string::npos) << name;
        }
    }
}

}  // namespace
