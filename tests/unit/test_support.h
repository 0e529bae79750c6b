// Shared fixtures and helpers of the unit tests.
// Results text is caught through the batch log, the engine state a test may
// change is saved and restored, command lines run the way the dispatcher runs
// them, and small files live in temporary directories.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/data_cmds.h"
#include "engine/commands.h"
#include "engine/engine_cmds.h"
#include "engine/output.h"
#include "engine/settings.h"

// ---------------------------------------------------------------- files

// A fresh directory below the test temporary directory, its name starting
// with the prefix; the path has no trailing '/'.
std::string make_temp_dir(const char* prefix);
// Removes the directory and everything below it.
void remove_tree(const std::string& dir);
// Writes the text as the whole file, replacing what was there.
void write_file(const std::string& path, const std::string& content);
// The whole file, "<missing>" when it cannot be opened.
std::string read_file(const std::string& path);
// Every file and link below a folder with its content, a link as "-> " and
// its target (not followed), a folder as "<dir>": equal before and after a
// command when it wrote nothing there.
std::map<std::string, std::string> tree(const std::string& top);
// The text without its trailing line ends.
std::string trimmed(std::string s);
// Whole-text match of a POSIX extended regular expression.
bool matches(const std::string& text, const char* pattern);
// The Viewer page that net_page writes for a request, read back and erased.
std::string viewer_page(const char* request, bool may_act = true);

// Element (i, j) of a matrix of the current estimation results; missing
// when there is no such matrix or element.
double est_matrix_elem(const char* name, int i, int j);
// A user matrix's elements row by row, empty when there is none; rows and
// cols, when given, receive its shape.
std::vector<double> user_matrix(const char* name, int* rows = nullptr, int* cols = nullptr);
// The r() scalar of that name, -999 when there is none.
double r_scalar(const char* name);

// ---------------------------------------------------------------- engine

// Makes sure the data area exists and empties the dataset with its value
// labels.
void fresh_data();

// Results text is caught in batch mode, where it goes to the batch log (a
// temporary file opened for appending, as the batch log is). The output
// state, both channels and the settings are restored after each test; the
// interpreter flags start and end at their defaults.
class EngineTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The Results text printed since the last call.
    std::string take();

    // Runs a command line as the command loop does (macros expanded, the
    // command dispatched, a nonzero code reported); the command's code.
    static int run(const std::string& line);
    // Runs a handler over its argument text as the dispatcher does: the
    // per-command state reset before, uncommitted variables dropped after.
    static int run(CmdHandler handler, const std::string& args);
    // Runs a command line outside batch mode, as the windows do; its
    // Results text (printed to standard output then) goes to *text.
    static int run_windowed(const std::string& line, std::string* text = nullptr);

    // Makes the test's own directory (once), removed with everything in it
    // after the test.
    void make_dir();
    const std::string& dir() const { return dir_; }
    // A file in the test's directory.
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

private:
    int fd_ = -1;
    std::string capture_path_;
    std::string dir_;
    OutputState saved_out_;
    OutputChannel saved_results_, saved_log_;
    Settings saved_set_;
    int saved_batch_ = 0, saved_batch_fd_ = 0;
};

// Sets an environment variable while it lives, then puts back the old
// value, or none when it had none.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::string saved_;
    bool had_ = false;
};

// Points HOME (and so the preference file and the user's directories) at
// a directory while it lives, then puts the old value back.
class ScopedHome : public ScopedEnv {
public:
    explicit ScopedHome(const std::string& dir) : ScopedEnv("HOME", dir) {}
};

// The same with the data area ready and the dataset empty before and after
// each test.
class DataTest : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;
};

// Parses the current command as "varlist [weight]" (every weight kind),
// resets e(sample) and marks the model's sample into est's sample, as an
// estimator's preparation would. Returns 0 or the code of the step that
// failed.
struct EstFit;
int mark_weighted_command(EstFit* est);

// ---------------------------------------------------------------- value labels

// Makes the value-label set name of n entries with the values from,
// from + 1, ... and the texts "e" and the value, from a payload in one step.
void make_big_label_set(const char* name, int n, int32_t from);
