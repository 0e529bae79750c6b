// Temporary names and files: the private temporary directory, the
// instance's marker file, numbered temporary files and temporary object names.
#include "engine/tempfiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/file_layer.h"
#include "engine/input.h"
#include "engine/macros.h"
#include "engine/memory.h"
#include "engine/startup.h"
#include "engine/tokenizer.h"

int file_temp_counter = 0;
int prog_temp_counter = 0;
char g_temp_dir[4096] = "";

namespace {

int g_instance = 0;
bool g_have_marker = false;

// Ordinary temporary files are numbered 1 to 1333000, then again from 1.
constexpr int TEMP_COUNTER_MAX = 1333000;
// Temporary object names wrap one million below the largest int.
constexpr int PROG_TEMP_WRAP = 2146483647;
constexpr int MAX_INSTANCES = 999;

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

bool take_instance(const std::string& dir) {
    std::string priv;
    if (!make_private_dir(dir, &priv)) return false;
    tok_copy_bounded(g_temp_dir, priv.c_str(), sizeof g_temp_dir);
    for (int i = 0; i < MAX_INSTANCES; ++i) {
        g_instance = i;
        char name[PATH_BUF];
        file_temp_name(name, '_', 0);
        int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) continue;
        char one = 0;
        ssize_t w = write(fd, &one, 1);
        close(fd);
        if (w != 1) return false;
        g_have_marker = true;
        return true;
    }
    return false;
}

}  // namespace

bool file_temp_init() {
    const char* env = std::getenv("TEMP");
    if (!env || !*env) env = std::getenv("TMPDIR");
    if (env) {
        std::string t(env);
        size_t a = t.find_first_not_of(' ');
        t = a == std::string::npos ? "" : t.substr(a, 255);
        while (!t.empty() && t.back() == ' ') t.pop_back();
        if (!t.empty() && take_instance(t)) return true;
    }
    if (take_instance("/tmp")) return true;
    char cwd[PATH_BUF];
    if (getcwd(cwd, sizeof cwd) && take_instance(cwd)) return true;
    return false;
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
    std::snprintf(buffer, PATH_BUF, "%s%s", g_temp_dir, tail);
}

void file_next_temp_name(char* buffer) {
    if (++file_temp_counter > TEMP_COUNTER_MAX) file_temp_counter = 1;
    file_temp_name(buffer, '_', file_temp_counter);
    file_abs_path(buffer);
}

void file_erase_temps_after(int n) {
    int remembered = file_temp_counter;
    file_temp_counter = n;
    while (file_temp_counter != remembered) {
        char name[PATH_BUF];
        file_next_temp_name(name);
        file_erase(name);
    }
}

void file_temp_erase_marker() {
    if (!g_have_marker) return;
    char name[PATH_BUF];
    file_temp_name(name, '_', 0);
    unlink(name);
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

int prog_drop_temp_vars(int) { return 0; }

int prog_drop_temp_objects(int mark, int) {
    // The ending level's local macros, and its temporary matrices, scalars
    // and postfiles.
    int level = g_local_level;
    mem_obj_batch_begin();
    char name[9];
    int kind = 0;
    HeapObject* o = mem_obj_next(nullptr, name, -1, &kind);
    while (o) {
        HeapObject* next = mem_obj_next(o, name, -1, &kind);
        int k = mem_obj_kind(o);
        char own[9];
        mem_obj_get_name(o, own);
        bool drop = k == level ||
                    ((k == 9 || k == 10 || k == 11 || k == 15 || k == 19) &&
                     prog_temp_made_since(own, mark));
        if (drop) mem_obj_free_batched(o);
        o = next;
    }
    mem_obj_batch_end();
    return 0;
}
