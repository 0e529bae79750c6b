// Temporary names and files: the private temporary directory, the
// instance's marker file, numbered temporary files and temporary object names.
#include "engine/tempfiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

#include "engine/file_layer.h"
#include "engine/input.h"
#include "engine/limits.h"
#include "engine/macros.h"
#include "engine/memory.h"
#include "engine/results.h"
#include "engine/tokenizer.h"
#include "platform/dir_list.h"
#include "platform/session_mark.h"

int file_temp_counter = 0;
int prog_temp_counter = 0;
char g_temp_dir[PATH_BUF] = "";

namespace {

int g_instance = 0;
bool g_have_marker = false;
int g_marker_fd = -1;   // the marker, held locked while the session runs
std::string g_marker_name;

// Ordinary temporary files are numbered 1 to 1333000, then again from 1.
constexpr int TEMP_COUNTER_MAX = 1333000;
// Temporary object names wrap one million below the largest int.
constexpr int PROG_TEMP_WRAP = 2146483647;
constexpr int MAX_INSTANCES = 999;
// The directory named by TEMP is cut to leave room for the file names.
constexpr size_t TEMP_DIR_MAX = PATH_BUF - 64;

const char BASE34[] = "0123456789abcdefghijklmnopqrstuvwx";
const char BASE36[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Each user gets a private directory (mode 0700) inside the chosen one,
// so that no other user can plant or read a temporary file.
bool make_private_dir(const std::string& base, std::string* out) {
    std::string dir = base;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    dir += "orvex-" + std::to_string(static_cast<long>(getuid()));
    if (mkdir(dir.c_str(), 0700) != 0) {
        struct stat st;
        if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
            return false;
        if ((st.st_mode & 077) != 0 && chmod(dir.c_str(), 0700) != 0) return false;
    }
    *out = dir + "/";
    return true;
}

// The text of this session's marker: the machine and the process it runs
// in. A marker whose lock is free and that names this machine was left by
// a session that is gone; one naming another machine is never judged, as
// its lock may not be seen from here.
std::string marker_text() {
    return "host=" + plat_host_name() + "\npid=" + std::to_string(plat_process_id()) + "\n";
}

bool names_this_host(const std::string& text) {
    const std::string host = plat_host_name();
    return !host.empty() && text.compare(0, 5 + host.size() + 1, "host=" + host + "\n") == 0;
}

// A copy of the data kept when its session ended is made read-only: the
// mark goes with the file, so that no later session, whatever its
// instance number and however it ends, takes it for a leftover of its own.
constexpr mode_t KEPT_MODE = S_IRUSR;

bool kept_copy(const char* name) {
    struct stat st;
    return lstat(name, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}

// Erases the temporary files of the sessions that are no longer running:
// each marker of this machine whose lock can be taken is held while the
// files of its instance go, then erased itself. Markers of running
// sessions, of other machines and of an unknown kind are left as they are.
void erase_dead_sessions() {
    std::string dir = g_temp_dir;
    std::vector<DirEntry> markers;
    if (!plat_dir_list(dir, "OV_??0000.tmp", &markers)) return;
    for (const DirEntry& m : markers) {
        const std::string marker = dir + m.name;
        if (m.is_dir || (g_have_marker && marker == g_marker_name)) continue;
        std::string text;
        const int fd = plat_mark_claim(marker.c_str(), &text);
        if (fd < 0) continue;
        if (names_this_host(text)) {
            std::vector<DirEntry> files;
            const std::string inst = m.name.substr(3, 2);
            if (plat_dir_list(dir, "OV?" + inst + "????.tmp", &files))
                for (const DirEntry& f : files)
                    if (!f.is_dir && f.name != m.name && !kept_copy((dir + f.name).c_str()))
                        unlink((dir + f.name).c_str());
            unlink(marker.c_str());
        }
        plat_mark_release(fd);
    }
}

bool take_instance(const std::string& dir) {
    std::string priv;
    if (!make_private_dir(dir, &priv)) return false;
    tok_copy_bounded(g_temp_dir, priv.c_str(), sizeof g_temp_dir);
    erase_dead_sessions();
    const std::string text = marker_text();
    for (int i = 0; i < MAX_INSTANCES; ++i) {
        g_instance = i;
        char name[PATH_BUF];
        file_temp_name(name, '_', 0);
        // Created exclusively and held locked while this session runs: a
        // marker that exists, of a session still running or of one whose
        // files could not be judged, keeps its number taken.
        const int fd = plat_mark_create(name, text);
        if (fd == -EEXIST) continue;
        if (fd < 0) return false;
        g_marker_fd = fd;
        g_marker_name = name;
        g_have_marker = true;
        return true;
    }
    return false;
}

// The value of an environment variable without its surrounding blanks;
// empty when unset.
std::string env_dir(const char* var) {
    const char* env = std::getenv(var);
    if (!env) return std::string();
    std::string t(env);
    size_t a = t.find_first_not_of(' ');
    t = a == std::string::npos ? std::string() : t.substr(a, TEMP_DIR_MAX);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

int next_counter(int n) { return n >= TEMP_COUNTER_MAX ? 1 : n + 1; }

// Set once the counter of ordinary temporary files has gone round: every
// number may then name a file of this copy.
bool g_counter_wrapped = false;

// Whether anything, a link to nothing included, is there under the name.
// A name that cannot be looked at is not passed over: creating it fails
// as it would have.
bool name_taken(const char* name) {
    struct stat st;
    return lstat(name, &st) == 0;
}

// The numbers whose names were there already when the counter came to
// them, and so were passed over: those files are not this session's (a
// copy an earlier session kept, say), and it never erases them.
std::unordered_set<int> g_passed;

// The ordinary temporary file kept when the session ends (0: none).
int g_kept = 0;

// Erases an ordinary temporary file of this session's numbering, unless
// another made it or it is the copy kept.
void erase_own(const char* name, int number) {
    if (number != g_kept && !g_passed.count(number)) file_erase(name);
}

}  // namespace

bool file_temp_init() {
    // TEMP, else TMPDIR, else /tmp, else the current directory.
    const std::string choices[3] = {env_dir("TEMP"), env_dir("TMPDIR"), "/tmp"};
    for (const std::string& dir : choices)
        if (!dir.empty() && take_instance(dir)) return true;
    char cwd[PATH_BUF];
    return getcwd(cwd, sizeof cwd) && take_instance(cwd);
}

void file_temp_name(char* buffer, char kind, int number) {
    int inst = g_instance % (34 * 34);
    int num = number % (34 * 34 * 34 * 34);
    char tail[16];
    tail[0] = 'O';
    tail[1] = 'V';
    tail[2] = kind;
    tail[3] = BASE34[inst / 34];
    tail[4] = BASE34[inst % 34];
    int div = 34 * 34 * 34;
    for (int i = 0; i < 4; ++i) {
        tail[5 + i] = BASE34[(num / div) % 34];
        div /= 34;
    }
    std::memcpy(tail + 9, ".tmp", 5);
    char* end = tok_copy_bounded(buffer, g_temp_dir, PATH_BUF - 16);
    std::memcpy(end, tail, 14);
}

void file_next_temp_name(char* buffer) {
    // A name that is there already (a copy of the data that a session of
    // this instance number kept when it ended, say) is passed over for the
    // next free one, and remembered as not this session's to erase. When
    // every name is there, the last one tried is given, and creating it
    // fails as it would have.
    for (int tries = 0; tries < TEMP_COUNTER_MAX; ++tries) {
        if (file_temp_counter >= TEMP_COUNTER_MAX) g_counter_wrapped = true;
        file_temp_counter = next_counter(file_temp_counter);
        file_temp_numbered(buffer, file_temp_counter);
        if (!name_taken(buffer)) {
            g_passed.erase(file_temp_counter);
            return;
        }
        g_passed.insert(file_temp_counter);
    }
}

void file_temp_numbered(char* buffer, int number) {
    file_temp_name(buffer, '_', number);
    file_abs_path(buffer);
}

void file_erase_temps_after(int n) {
    const int last = file_temp_counter;
    // A counter that never advanced has made no file; a mark outside the
    // counter's range names none either.
    if (last == 0 || n < 0 || n > TEMP_COUNTER_MAX) return;
    for (int k = n; k != last;) {
        k = next_counter(k);
        char name[PATH_BUF];
        file_temp_numbered(name, k);
        erase_own(name, k);
    }
}

void file_erase_own_temps() {
    if (!g_counter_wrapped) {
        file_erase_temps_after(0);
        return;
    }
    for (int k = 1; k <= TEMP_COUNTER_MAX; ++k) {
        char name[PATH_BUF];
        file_temp_numbered(name, k);
        erase_own(name, k);
    }
}

void file_temp_keep(int number) {
    g_kept = number;
    char name[PATH_BUF];
    file_temp_numbered(name, number);
    chmod(name, KEPT_MODE);
}

void file_temp_erase_marker() {
    if (!g_have_marker) return;
    char name[PATH_BUF];
    file_temp_name(name, '_', 0);
    unlink(name);
    plat_mark_release(g_marker_fd);
    g_marker_fd = -1;
    g_have_marker = false;
}

void prog_temp_name(char* buffer) {
    buffer[0] = '_';
    buffer[1] = '_';
    int v = prog_temp_counter;
    int div = 60466176;   // 36 to the power 5
    for (int i = 0; i < 6; ++i) {
        buffer[2 + i] = BASE36[(v / div) % 36];
        div /= 36;
    }
    buffer[8] = 0;
    if (++prog_temp_counter >= PROG_TEMP_WRAP) prog_temp_counter = 0;
}

bool prog_temp_made_since(const char* name, int mark) {
    if (name[0] != '_' || name[1] != '_') return false;
    long long v = 0;
    for (int i = 2; i < 8; ++i) {
        const char* d = std::strchr(BASE36, name[i]);
        if (!name[i] || !d) return false;
        v = v * 36 + (d - BASE36);
    }
    if (prog_temp_counter >= mark) return v >= mark && v < prog_temp_counter;
    return (v >= mark && v <= PROG_TEMP_WRAP) || v < prog_temp_counter;
}

int prog_drop_temp_objects(int mark, int rclass) {
    // One batch of frees over the whole heap: the ending level's local
    // macros; the results that return built at this level, which become r()
    // results of an r-class program and are dropped otherwise; the level's
    // temporary matrices, scalars and postfiles; and, for an r-class
    // program, the r() results that were in place before.
    const int level = g_level.local_level;
    bool returned = false;
    // The candidates come from the index of the heap (the level's kinds, the
    // objects with temporary names, the r() kinds), not from a walk over
    // every object; they are then judged from the newest, as a walk would.
    std::vector<HeapObject*> seen;
    mem_obj_list_kind(level, &seen);
    for (int d = RES_PENDING_SCALAR; d <= RES_PENDING_COLS; d += 1000) mem_obj_list_kind(level + d, &seen);
    mem_obj_list_prefix("__", &seen);
    if (rclass)
        for (int k = RES_R_SCALAR; k <= RES_R_COLS; ++k) mem_obj_list_kind(k, &seen);
    std::sort(seen.begin(), seen.end());
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    std::vector<HeapObject*> drops;
    char name[9];
    for (HeapObject* o : seen) {
        mem_obj_get_name(o, name);
        const int k = mem_obj_kind(o);
        const int d = k - level;
        bool drop = false;
        if (k == level) {
            drop = true;
        } else if (d >= RES_PENDING_SCALAR && d <= RES_PENDING_COLS && d % 1000 == 0) {
            if (d <= RES_PENDING_MATRIX) returned = true;
            if (rclass)
                mem_obj_set_type(o, RES_R_SCALAR + d / 1000 - 1);
            else
                drop = true;
        } else if (k == OBJ_MATRIX || k == OBJ_MATRIX_ROWS || k == OBJ_MATRIX_COLS ||
                   k == OBJ_SCALAR || k == OBJ_POSTFILE) {
            drop = prog_temp_made_since(name, mark);
        } else if (k >= RES_R_SCALAR && k <= RES_R_COLS) {
            drop = rclass != 0;
        }
        if (drop) drops.push_back(o);
    }
    mem_obj_free_list(&drops);
    if (!rclass) return res_r_flags();
    const int state = returned ? RES_R_IN_HEAP : 0;
    res_set_r_flags(state);
    return state;
}
