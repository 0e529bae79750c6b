// Shared fixtures and helpers of the unit tests.
#include "tests/unit/test_support.h"

#include <cstdlib>
#include <fcntl.h>
#include <regex.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "data/dataset.h"
#include "data/missing.h"
#include "data/value_labels.h"
#include "engine/file_layer.h"
#include "engine/interp.h"
#include "engine/interp_state.h"
#include "engine/memory.h"
#include "engine/results.h"
#include "engine/startup.h"
#include "engine/tokenizer.h"
#include "engine/parser.h"
#include "estimation/est_model.h"
#include "estimation/est_sample.h"
#include "estimation/est_post.h"
#include "matrix/mat_store.h"
#include "graphics/graph.h"
#include "net/net_site.h"

namespace {

// The template below the test temporary directory, as mkstemp wants it.
std::vector<char> temp_template(const char* prefix) {
    std::string tmpl = testing::TempDir() + prefix + "XXXXXX";
    // The count of size() + 1 takes the closing NUL along, so data() is a writable C string whose
    // X's mkdtemp and mkostemp replace in place.
    return std::vector<char>(tmpl.c_str(), tmpl.c_str() + tmpl.size() + 1);
}

}  // namespace

// ---------------------------------------------------------------- files

std::string make_temp_dir(const char* prefix) {
    std::vector<char> name = temp_template(prefix);
    EXPECT_NE(mkdtemp(name.data()), nullptr) << name.data();
    return name.data();
}

// A directory that is already gone counts as success, since remove_all reports no error for a
// missing path; any other failure fails the test without throwing.
void remove_tree(const std::string& dir) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    EXPECT_FALSE(ec) << dir << ": " << ec.message();
}

// Replaces whatever the file held. The parent directory must exist, and a failed open ends only
// this helper, not the test that called it.
void write_file(const std::string& path, const std::string& content) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size())) << path;
    close(fd);
}

std::string read_file(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY);
    // A marker instead of an empty string lets a test tell a file that is absent from one that is
    // empty.
    if (fd < 0) return "<missing>";
    std::string s;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
    close(fd);
    return s;
}

std::string viewer_page(const char* request, bool may_act) {
    out_hyper_begin(HYPER_PAGE);
    // The name is copied while the page is still open; the file is read only after out_hyper_end
    // and then erased, so nothing stays behind between calls.
    const std::string name = out_hyper_page_name();
    net_page(request, may_act);
    out_hyper_end(0);
    std::string text = read_file(name);
    file_erase(name.c_str());
    return text;
}

// Keys are full paths starting with top, which has no entry of its own. Two snapshots compare with
// ==, showing added, removed and changed files at once.
std::map<std::string, std::string> tree(const std::string& top) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().string();
        // Links are tested first because is_regular_file follows them: a link to a file would
        // otherwise be recorded as that file's content.
        if (it->is_symlink()) files[name] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_regular_file()) files[name] = read_file(name);
        else files[name] = "<dir>";
    }
    return files;
}

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

bool matches(const std::string& text, const char* pattern) {
    regex_t re;
    // The parentheses keep alternatives inside the anchors: "a|b" becomes ^(a|b)$, whereas ^a|b$
    // would also accept "ax". A pattern that does not compile gives false, the same as no match.
    if (regcomp(&re, (std::string("^(") + pattern + ")$").c_str(), REG_EXTENDED | REG_NOSUB) != 0) return false;
    bool ok = regexec(&re, text.c_str(), 0, nullptr, 0) == 0;
    regfree(&re);
    return ok;
}

// ---------------------------------------------------------------- engine

void fresh_data() {
    if (!g_mem.block) {
        ASSERT_EQ(mem_set_size(MEM_DEFAULT_SIZE), 0);
    }
    dat_clear(1);
    // A test that leaves the records narrow or wide must not decide how much
    // room the next one finds: every test starts from the first layout.
    if (g_mem.width != MEM_START_WIDTH) {
        // The first argument is a change, not a width: positive after a test that left the records
        // narrow, negative after one that left them wide.
        ASSERT_EQ(mem_repartition(MEM_START_WIDTH - g_mem.width, 0), 0);
    }
}

int EngineTest::run(const std::string& line) {
    // The text goes through "%s" so that percent signs in a command stay literal; a line longer
    // than g_cmdbuf is cut.
    std::snprintf(g_cmdbuf, sizeof g_cmdbuf, "%s", line.c_str());
    tok_set_input(g_cmdbuf);
    prog_execute();
    return g_flags.last_rc;
}

int EngineTest::run_windowed(const std::string& line, std::string* text) {
    g_batch = 0;
    testing::internal::CaptureStdout();
    int rc = run(line);
    // The engine's buffer goes out while g_batch is still 0 and stdout is captured; flushed later,
    // the text would miss this capture.
    out_flush();
    std::fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    g_batch = 1;
    if (text) *text = out;
    return rc;
}

// Calls the handler directly, without prog_execute, so args is only what follows the command name,
// the parser is reset here, and the code returned is the handler's own rather than
// g_flags.last_rc.
int EngineTest::run(CmdHandler handler, const std::string& args) {
    std::snprintf(g_cmdbuf, sizeof g_cmdbuf, "%s", args.c_str());
    tok_set_input(g_cmdbuf);
    syn_reset();
    int rc = handler(0);
    // Sets the variable count back to the committed one, so variables the handler added but did
    // not commit do not stay.
    dat_set_nvar(g_committed_vars);
    return rc;
}

void EngineTest::SetUp() {
    // Pending text must leave under the old output state, before the capture file takes over.
    out_flush();
    saved_out_ = g_out;
    saved_results_ = g_chan[CHAN_RESULTS];
    saved_log_ = g_chan[CHAN_LOG];
    saved_batch_ = g_batch;
    saved_batch_fd_ = g_batch_fd;
    saved_set_ = g_set;
    std::vector<char> name = temp_template("orvex_results");
    // O_APPEND matters after take(): the truncated file is empty but the offset still stands at
    // the old end, and a plain write there would leave a gap of zero bytes.
    fd_ = mkostemp(name.data(), O_APPEND);
    ASSERT_GE(fd_, 0) << name.data();
    capture_path_ = name.data();
    g_batch = 1;
    g_batch_fd = fd_;
    out_batch_log_opened();
    g_out = OutputState{};
    g_chan[CHAN_LOG] = {0, 0, 79, 0, 0, 0};
    g_chan[CHAN_RESULTS] = {1, 1, 200, 0, 0, 0};
    g_graph.open = 0;   // an open graph window would swallow Results text
    g_flags = InterpFlags{};
    g_interp.break_flag = 0;
    // Each test starts where every command starts: on the estimation
    // results' matrices. A command such as matrix leaves its own type set
    // (the interpreter resets it before the next command), and a test run
    // after one must not depend on that.
    mat_current_type = OBJ_EST;
}

void EngineTest::TearDown() {
    // Flushed while the capture file is still the target; after the restore below, leftover text
    // would reach the caller's output.
    out_flush();
    if (fd_ >= 0) close(fd_);
    if (!capture_path_.empty()) unlink(capture_path_.c_str());
    if (!dir_.empty()) remove_tree(dir_);
    g_out = saved_out_;
    g_chan[CHAN_RESULTS] = saved_results_;
    g_chan[CHAN_LOG] = saved_log_;
    g_batch = saved_batch_;
    g_batch_fd = saved_batch_fd_;
    g_set = saved_set_;
    g_flags = InterpFlags{};
    g_interp.break_flag = 0;
}

std::string EngineTest::take() {
    out_flush();
    std::string s;
    char buf[4096];
    // Appending leaves the offset at the end, so it goes back to 0 to read everything since the
    // last take().
    lseek(fd_, 0, SEEK_SET);
    ssize_t n;
    while ((n = read(fd_, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
    EXPECT_EQ(ftruncate(fd_, 0), 0);
    return s;
}

void EngineTest::make_dir() {
    // Repeated calls keep the same directory, which TearDown removes.
    if (dir_.empty()) dir_ = make_temp_dir("orvex_dir");
}

// Only the pointer to the name is kept, so it must outlive the object. The old value is copied
// because setenv may invalidate what getenv returned, and had_ tells an unset variable from an
// empty one.
ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (old) saved_ = old;
    setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    if (had_) setenv(name_, saved_.c_str(), 1);
    else unsetenv(name_);
}

void DataTest::SetUp() {
    EngineTest::SetUp();
    fresh_data();
}

void DataTest::TearDown() {
    // The results of a fit outlive its test otherwise, and a later test
    // that counts on no results would see them in a shuffled order.
    est_clear(true);
    dat_clear(1);
    // A stale count would be put back by dat_set_nvar the next time a test runs a handler
    // directly.
    g_committed_vars = 0;
    g_var_internal_add = 0;
    EngineTest::TearDown();
}

double est_matrix_elem(const char* name, int i, int j) {
    MatTypeGuard type(OBJ_EST);
    MatHandle h;
    // Indexes count from 0. The handle's sizes are looked at only once the matrix is found; an
    // absent matrix or an index past the end gives MISSING.
    const bool found = mat_find(name, &h) > 0 && i < h.rows && j < h.cols;
    return found ? mat_get_elem(&h, i, j) : MISSING;
}

std::vector<double> user_matrix(const char* name, int* rows, int* cols) {
    MatTypeGuard type(OBJ_MATRIX);
    MatHandle h;
    mat_find(name, &h);
    // The cast comes before the product, so the size is not computed in int.
    std::vector<double> v(static_cast<size_t>(h.rows) * h.cols);
    if (h.obj) mat_read_all(&h, v.data());
    if (rows) *rows = h.rows;
    if (cols) *cols = h.cols;
    return v;
}

// -999 stands for no such result, which keeps it apart from a result that exists but holds
// MISSING.
double r_scalar(const char* name) { return res_find_r(name) ? res_fetch_double() : -999; }

// Builds the payload as count, text length, n offsets, n values, then the NUL-ended texts. With n
// = 2 and from = 9 the texts take 3 + 4 = 7 bytes, the words are 2, 7, 0, 3, 9, 10, and the
// payload is 24 + 7 = 31 bytes.
void make_big_label_set(const char* name, int n, int32_t from) {
    std::string texts;
    std::vector<int32_t> words = {n, 0};
    std::vector<int32_t> values;
    for (int i = 0; i < n; ++i) {
        // The offset is taken before the text is appended, so it points at the entry's first byte.
        words.push_back(static_cast<int32_t>(texts.size()));
        values.push_back(from + i);
        texts += "e" + std::to_string(from + i) + '\0';
    }
    words[1] = static_cast<int32_t>(texts.size());
    words.insert(words.end(), values.begin(), values.end());
    std::vector<unsigned char> p(words.size() * 4 + texts.size());
    std::memcpy(p.data(), words.data(), words.size() * 4);
    std::memcpy(p.data() + words.size() * 4, texts.data(), texts.size());
    ASSERT_EQ(lab_create_from_payload(name, p.data(), static_cast<int>(p.size()), false), 0);
}

// The order matters: g_accept is filled before the parse, and the model is built from the parsed
// command before the sample is marked. The first nonzero code ends it.
int mark_weighted_command(EstFit* est) {
    g_accept.varlist = ACCEPT_REQUIRED;
    g_accept.weights = ACCEPT_OPTIONAL;
    g_accept.weight_kinds = WGT_AWEIGHT | WGT_FWEIGHT | WGT_PWEIGHT | WGT_IWEIGHT;
    if (int rc = syn_parse_std()) return rc;
    if (int rc = est_esample_reset(&est->sample)) return rc;
    est->model = est_model_from_command();
    return est_mark_sample(est->model, &est->sample, 1, 0, 0, 0);
}
