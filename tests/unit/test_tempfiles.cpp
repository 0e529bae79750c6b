// Tests of temporary names and files: the private directory, instance
// markers, numbered temporary files, temporary object names, dropping the
// temporary variables of a program, and the changed mark of the data.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/changed.h"
#include "data/dataset.h"
#include "data/variables.h"
#include "engine/file_layer.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/startup.h"
#include "engine/programs.h"
#include "engine/tempfiles.h"
#include "platform/session_mark.h"
#include "tests/unit/test_support.h"

namespace {

std::string temp_name(char kind, int number) {
    char buf[PATH_BUF];
    file_temp_name(buf, kind, number);
    return buf;
}

// The instance digits of this process's names.
std::string instance_digits() {
    std::string marker = temp_name('_', 0);
    return marker.substr(marker.size() - 10, 2);
}

void touch(const std::string& name) { write_file(name, ""); }

// Makes the next n numbered temporary files; their names.
std::vector<std::string> touch_next_temps(int n) {
    std::vector<std::string> made;
    for (int i = 0; i < n; ++i) {
        char buf[PATH_BUF];
        file_next_temp_name(buf);
        touch(buf);
        made.push_back(buf);
    }
    return made;
}

bool exists(const std::string& name) { return access(name.c_str(), F_OK) == 0; }

TEST(TempFiles, NamesCarryKindInstanceAndNumber) {
    std::string dir = g_temp_dir;
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    std::string inst = instance_digits();
    EXPECT_TRUE(matches(inst, "[0-9a-x]{2}"));
    EXPECT_EQ(temp_name('_', 0), dir + "OV_" + inst + "0000.tmp");
    EXPECT_TRUE(exists(temp_name('_', 0)));   // the instance's marker
    struct Case {
        char kind;
        int number;
        const char* tail;
    };
    const Case cases[] = {
        {'_', 34, "0010.tmp"},
        {'_', 33, "000x.tmp"},
        {'W', 9, "0009.tmp"},
        {'H', 34 * 34 * 34 + 1, "1001.tmp"},
        {'G', 34 * 34 * 34 * 34, "0000.tmp"},     // taken modulo 34 to the 4th
        {'D', 1333000, "xv3u.tmp"},
    };
    for (const Case& c : cases) {
        std::string n = temp_name(c.kind, c.number);
        std::string want = std::string("OV") + c.kind + inst + c.tail;
        EXPECT_EQ(n, dir + want) << c.number;
    }
}

TEST(TempFiles, TheDirectoryIsPrivate) {
    std::string dir = g_temp_dir;
    dir.pop_back();
    struct stat st;
    ASSERT_EQ(lstat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());
}

TEST(TempFiles, CounterWrapsPastItsLimitToOne) {
    int saved = file_temp_counter;
    char buf[PATH_BUF];
    file_temp_counter = 1333000;
    file_next_temp_name(buf);
    EXPECT_EQ(file_temp_counter, 1);
    EXPECT_EQ(std::string(buf), temp_name('_', 1));
    file_temp_numbered(buf, 42);
    EXPECT_EQ(std::string(buf), temp_name('_', 42));
    EXPECT_EQ(file_temp_counter, 1);
    file_temp_counter = saved;
}

// Names that something is there under (a file, or a link to nothing) are
// passed over, as files this session did not make (a copy an earlier
// session kept, say); erasing after a mark takes only the files made.
TEST(TempFiles, ANameThatIsThereIsPassedOverAndLeft) {
    const int mark = file_temp_counter;
    const std::string file = temp_name('_', mark + 1), link = temp_name('_', mark + 2);
    touch(file);
    ASSERT_EQ(symlink((std::string(g_temp_dir) + "nowhere").c_str(), link.c_str()), 0);
    char buf[PATH_BUF];
    file_next_temp_name(buf);
    EXPECT_EQ(std::string(buf), temp_name('_', mark + 3));
    EXPECT_EQ(file_temp_counter, mark + 3);
    touch(buf);
    file_erase_temps_after(mark);
    struct stat st;
    EXPECT_NE(lstat(buf, &st), 0);
    for (const std::string& n : {file, link}) {
        EXPECT_EQ(lstat(n.c_str(), &st), 0) << n;
        unlink(n.c_str());
    }
}

TEST(TempFiles, ErasingTheFilesMadeSinceAMark) {
    int mark = file_temp_counter;
    char before[PATH_BUF];
    file_temp_name(before, '_', mark == 0 ? 1333000 : mark);
    const std::vector<std::string> made = touch_next_temps(3);
    int now = file_temp_counter;
    touch(before);   // a file numbered at the mark itself stays
    file_erase_temps_after(mark);
    EXPECT_EQ(file_temp_counter, now);
    for (const std::string& n : made) EXPECT_FALSE(exists(n)) << n;
    EXPECT_TRUE(exists(before));
    unlink(before);
}

TEST(TempFiles, ErasingFollowsTheWrap) {
    int saved = file_temp_counter;
    file_temp_counter = 1332999;
    const std::vector<std::string> made = touch_next_temps(3);
    EXPECT_EQ(file_temp_counter, 2);
    file_erase_temps_after(1332999);
    EXPECT_EQ(file_temp_counter, 2);
    for (const std::string& n : made) EXPECT_FALSE(exists(n)) << n;
    file_temp_counter = saved;
}

// Runs file_temp_init with TEMP naming a fresh directory of the test's own,
// then gives the process its usual instance back.
class TempInstanceTest : public testing::Test {
protected:
    void SetUp() override {
        saved_dir_ = g_temp_dir;
        file_temp_erase_marker();
        base_ = make_temp_dir("orvex_inst");
        const char* t = std::getenv("TEMP");
        had_temp_ = t != nullptr;
        if (t) old_temp_ = t;
        setenv("TEMP", base_.c_str(), 1);
    }
    void TearDown() override {
        file_temp_erase_marker();
        if (had_temp_) setenv("TEMP", old_temp_.c_str(), 1);
        else unsetenv("TEMP");
        remove_tree(base_);
        EXPECT_TRUE(file_temp_init());
    }
    std::string priv() const { return base_ + "/orvex-" + std::to_string(getuid()) + "/"; }

    std::string base_;

private:
    std::string saved_dir_;
    std::string old_temp_;
    bool had_temp_ = false;
};

TEST_F(TempInstanceTest, CopiesTakeSuccessiveInstances) {
    ASSERT_TRUE(file_temp_init());
    EXPECT_EQ(std::string(g_temp_dir), priv());
    EXPECT_EQ(temp_name('_', 0), priv() + "OV_000000.tmp");
    EXPECT_TRUE(exists(priv() + "OV_000000.tmp"));
    // A second copy while the first runs takes instance 1.
    ASSERT_TRUE(file_temp_init());
    EXPECT_EQ(instance_digits(), "01");
    EXPECT_TRUE(exists(priv() + "OV_000000.tmp"));
    // Markers 2 to 34 left behind: the next copy is instance 35, "11".
    for (int i = 2; i <= 34; ++i) {
        const char* d = "0123456789abcdefghijklmnopqrstuvwx";
        touch(priv() + "OV_" + d[i / 34] + d[i % 34] + "0000.tmp");
    }
    ASSERT_TRUE(file_temp_init());
    EXPECT_EQ(instance_digits(), "11");
}

TEST_F(TempInstanceTest, BlanksAroundTempAreIgnoredAndLinksNotFollowed) {
    setenv("TEMP", ("  " + base_ + "  ").c_str(), 1);
    ASSERT_EQ(mkdir(priv().c_str(), 0755), 0);
    // A link planted where the first marker would go is never written through.
    ASSERT_EQ(symlink((base_ + "/victim").c_str(), (priv() + "OV_000000.tmp").c_str()), 0);
    ASSERT_TRUE(file_temp_init());
    EXPECT_EQ(instance_digits(), "01");
    EXPECT_FALSE(exists(base_ + "/victim"));
    // The directory was made private again.
    struct stat st;
    ASSERT_EQ(stat(priv().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(TempInstanceTest, AnUnusableTempFallsBackToTmpdir) {
    setenv("TEMP", (base_ + "/missing").c_str(), 1);
    const char* old = std::getenv("TMPDIR");
    std::string saved = old ? old : "";
    setenv("TMPDIR", base_.c_str(), 1);
    bool ok = file_temp_init();
    if (old) setenv("TMPDIR", saved.c_str(), 1);
    else unsetenv("TMPDIR");
    ASSERT_TRUE(ok);
    EXPECT_EQ(std::string(g_temp_dir), priv());
}

// A copy that starts erases the files of an instance whose marker names
// this machine and whose lock is free (its session has ended); a marker
// still held (a running session, of this process too), one without a
// machine name and the files of both stay.
TEST_F(TempInstanceTest, FilesOfEndedSessionsGoAtTheStart) {
    ASSERT_TRUE(file_temp_init());
    const std::string dir = priv();
    const std::string text = "host=" + plat_host_name() + "\npid=1\n";
    const int ended = plat_mark_create((dir + "OV_020000.tmp").c_str(), text);
    ASSERT_GE(ended, 0);
    plat_mark_release(ended);
    touch(dir + "OV_020001.tmp");
    touch(dir + "OVG020000.tmp");
    const int running = plat_mark_create((dir + "OV_030000.tmp").c_str(), text);
    ASSERT_GE(running, 0);
    touch(dir + "OV_030001.tmp");
    touch(dir + "OV_040000.tmp");
    touch(dir + "OV_040001.tmp");

    ASSERT_TRUE(file_temp_init());
    EXPECT_EQ(instance_digits(), "01");
    for (const char* gone : {"OV_020000.tmp", "OV_020001.tmp", "OVG020000.tmp"})
        EXPECT_FALSE(exists(dir + gone)) << gone;
    for (const char* kept : {"OV_000000.tmp", "OV_030000.tmp", "OV_030001.tmp", "OV_040000.tmp", "OV_040001.tmp"})
        EXPECT_TRUE(exists(dir + kept)) << kept;
    plat_mark_release(running);
}

TEST_F(TempInstanceTest, TheMarkerIsErasedAtTheEnd) {
    ASSERT_TRUE(file_temp_init());
    std::string marker = temp_name('_', 0);
    EXPECT_TRUE(exists(marker));
    file_temp_erase_marker();
    EXPECT_FALSE(exists(marker));
}

TEST(TempNames, ObjectNamesAreSixBase36Digits) {
    int saved = prog_temp_counter;
    char name[9];
    prog_temp_counter = 0;
    prog_temp_name(name);
    EXPECT_STREQ(name, "__000000");
    EXPECT_EQ(prog_temp_counter, 1);
    prog_temp_counter = 36;   // the 37th name
    prog_temp_name(name);
    EXPECT_STREQ(name, "__000010");
    prog_temp_counter = 60466176;
    prog_temp_name(name);
    EXPECT_STREQ(name, "__100000");
    prog_temp_counter = 2146483646;   // the last before the wrap
    prog_temp_name(name);
    EXPECT_STREQ(name, "__ZHYLDQ");
    EXPECT_EQ(prog_temp_counter, 0);
    prog_temp_counter = saved;
}

TEST(TempNames, MadeSinceAMark) {
    int saved = prog_temp_counter;
    prog_temp_counter = 40;
    struct Case {
        const char* name;
        int mark;
        bool since;
    };
    const Case cases[] = {
        {"__000010", 36, true},    // 36
        {"__00000Z", 36, false},   // 35, before the mark
        {"__000013", 36, true},    // 39
        {"__000014", 36, false},   // 40, not made yet
        {"__000010", 40, false},   // nothing made since
        {"_000010", 36, false},
        {"x_000010", 36, false},
        {"__00001", 36, false},
        {"__00001a", 36, false},
        // A wrapped counter: from the mark to the top, and from 0 to the counter.
        {"__ZHYLDQ", 2146483640, true},
        {"__000000", 2146483640, true},
        {"__000014", 2146483640, false},
        {"__ZHYLDI", 2146483640, false},   // 2146483638
    };
    for (const Case& c : cases) EXPECT_EQ(prog_temp_made_since(c.name, c.mark), c.since) << c.name << " " << c.mark;
    prog_temp_counter = saved;
}

// A dataset with a few variables and observations.
class TempVarsTest : public testing::Test {
protected:
    void SetUp() override {
        fresh_data();
        saved_counter_ = prog_temp_counter;
    }
    void TearDown() override {
        g_var_internal_add = 0;
        prog_temp_counter = saved_counter_;
        dat_clear(1);
    }
    static void add(const char* name, StorageType type = ST_FLOAT) {
        ASSERT_EQ(var_add(name, type), 0) << name;
    }
    static std::string names() {
        std::string s;
        for (int v = 1; v <= g_ds.nvar; ++v) s += std::string(s.empty() ? "" : " ") + g_ds.name[v - 1];
        return s;
    }
    static std::string next_name() {
        char n[9];
        prog_temp_name(n);
        return n;
    }

private:
    int saved_counter_ = 0;
};

TEST_F(TempVarsTest, OneOrTwoNamesAreLookedUpByName) {
    prog_temp_counter = 100;
    std::string old = next_name();
    add("x");
    add(old.c_str());
    int mark = prog_temp_counter;
    std::string t1 = next_name();
    std::string t2 = next_name();
    add(t1.c_str(), st_str(5));
    add("y", ST_BYTE);
    ASSERT_EQ(dat_set_obs(3), 0);
    dat_put_num(4, 2, 7.0);
    g_committed_vars = g_ds.nvar;
    g_ds.changed = 0;
    EXPECT_EQ(prog_drop_temp_vars(mark), 1);   // t2 was never made a variable
    EXPECT_EQ(names(), "x " + old + " y");
    EXPECT_EQ(g_ds.nobs, 3);
    EXPECT_EQ(dat_get_num(3, 2), 7.0);
    EXPECT_EQ(g_committed_vars, 3);
    EXPECT_EQ(g_ds.changed, 0);
    EXPECT_EQ(prog_temp_counter, mark + 2);
    (void)t2;
}

TEST_F(TempVarsTest, ManyNamesAreFoundByScanning) {
    prog_temp_counter = 500;
    add("a");
    int mark = prog_temp_counter;
    std::vector<std::string> made;
    for (int i = 0; i < 4; ++i) made.push_back(next_name());
    add(made[0].c_str());
    add("b");
    add(made[2].c_str());
    add(made[3].c_str(), ST_DOUBLE);
    ASSERT_EQ(dat_set_obs(2), 0);
    dat_put_num(3, 1, 5.0);
    // The sort key ends before its first dropped variable and is renumbered.
    int key[] = {3, 1, 2};
    dat_sort_key_set(key, 3);
    g_committed_vars = g_ds.nvar;
    EXPECT_EQ(prog_drop_temp_vars(mark), 3);
    EXPECT_EQ(names(), "a b");
    EXPECT_EQ(dat_get_num(2, 1), 5.0);
    EXPECT_EQ(g_ds.sort_key[0], 2);
    EXPECT_EQ(g_ds.sort_key[1], 1);
    EXPECT_EQ(g_ds.sort_key[2], 0);
    // Nothing made since the mark: nothing happens.
    EXPECT_EQ(prog_drop_temp_vars(prog_temp_counter), 0);
}

TEST_F(TempVarsTest, DroppingEveryVariableClearsTheData) {
    prog_temp_counter = 7;
    int mark = prog_temp_counter;
    std::string t = next_name();
    add(t.c_str());
    ASSERT_EQ(dat_set_obs(4), 0);
    EXPECT_EQ(prog_drop_temp_vars(mark), 1);
    EXPECT_EQ(g_ds.nvar, 0);
    EXPECT_EQ(g_ds.nobs, 0);
}

TEST_F(TempVarsTest, NamesBeginningWithUnderscoreDoNotChangeTheData) {
    add("x");
    g_committed_vars = 1;
    g_ds.changed = 0;
    add("_work");
    dat_mark_added_changed(g_ds.nvar);
    EXPECT_EQ(g_ds.changed, 0);
    EXPECT_EQ(g_committed_vars, 2);
    add("y");
    dat_mark_added_changed(g_ds.nvar);
    EXPECT_EQ(g_ds.changed, 1);
    EXPECT_EQ(g_committed_vars, 3);
    g_ds.changed = 0;
    dat_mark_changed(2);
    EXPECT_EQ(g_ds.changed, 0);
    dat_mark_changed(1);
    EXPECT_EQ(g_ds.changed, 1);
}

}  // namespace
