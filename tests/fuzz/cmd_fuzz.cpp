// Fuzz target: lines of commands that work on the dataset, macros, labels,
// characteristics, scalars and matrices (the eigen kernel through matrix
// symeigen and factor), each line starting with a word of the list
// below (optionally after "by b: "); lines with any other word are skipped,
// so nothing ends the program, waits for a key or writes outside the
// target's own directory. Every input starts from the same state.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <unistd.h>

#include "engine/macros.h"
#include "tests/fuzz/fuzz_data.h"

namespace {

constexpr size_t MAX_INPUT = 600;
constexpr int MAX_LINES = 10;

const char* const k_commands[] = {
    "display", "local", "global", "assert", "char", "compress", "confirm", "count", "describe",
    "decode", "encode", "generate", "replace", "label", "list", "mark", "markout", "scalar",
    "sort", "error", "capture", "quietly", "noisily", "matrix", "factor",
};
// Words that may follow by b:, capture, quietly and noisily.
const char* const k_after_prefix[] = {
    "display", "assert", "count", "generate", "replace", "list", "label", "confirm", "sort",
};

bool in_list(const std::string& word, const char* const* list, size_t n) {
    for (size_t k = 0; k < n; ++k)
        if (word == list[k]) return true;
    return false;
}

std::string first_word(const std::string& line, size_t from) {
    size_t a = line.find_first_not_of(' ', from);
    if (a == std::string::npos) return "";
    size_t b = a;
    while (b < line.size() && ((line[b] >= 'a' && line[b] <= 'z') || line[b] == '_')) ++b;
    return line.substr(a, b - a);
}

// Whether a line may run: its first word is listed, and a prefix is
// followed by a word that may follow it.
bool allowed(const std::string& line) {
    size_t from = 0;
    if (line.rfind("by b: ", 0) == 0) {
        from = 6;
        return in_list(first_word(line, from), k_after_prefix, std::size(k_after_prefix));
    }
    const std::string word = first_word(line, from);
    if (!in_list(word, k_commands, std::size(k_commands))) return false;
    if (word == "capture" || word == "quietly" || word == "noisily") {
        const size_t after = line.find(word) + word.size();
        return in_list(first_word(line, after), k_after_prefix, std::size(k_after_prefix));
    }
    return true;
}

// Drops everything a previous input may have left.
void reset() {
    g_level.local_level = LOCAL_LEVEL_BASE;
    mem_obj_batch_begin();
    char name[9];
    int kind = 0;
    HeapObject* obj = mem_obj_next(nullptr, name, -1, &kind);
    while (obj) {
        HeapObject* cur = obj;
        obj = mem_obj_next(obj, name, -1, &kind);
        mem_obj_free_batched(cur);
    }
    mem_obj_batch_end();
    dat_clear(1);
}

std::string g_dir;

void remove_dir() { std::filesystem::remove_all(g_dir); }

bool prepare() {
    // Files some commands may write land in a directory of the target's own,
    // removed at exit.
    const char* tmp = std::getenv("TMPDIR");
    g_dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvex_cmd_fuzz_XXXXXX";
    if (!mkdtemp(g_dir.data()) || chdir(g_dir.c_str()) != 0) return false;
    std::atexit(remove_dir);
    // Batch mode: _request answers at once instead of reading the keyboard.
    g_batch = 2;
    return mem_set_size(MEM_DEFAULT_SIZE) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = prepare();
    if (!ready || size > MAX_INPUT) return 0;
    reset();
    if (!fuzz_make_data()) std::abort();
    // A symmetric matrix for matrix symeigen and its kin to start from.
    fuzz_line("matrix S = (4, 1, .5 \\ 1, 3, 0 \\ .5, 0, 2)");
    std::string text(reinterpret_cast<const char*>(data), size);
    int lines = 0;
    size_t start = 0;
    while (start <= text.size() && lines < MAX_LINES) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        for (char& c : line)
            if (c == '\r' || c == '\0') c = ' ';
        if (allowed(line)) fuzz_line(line);
        ++lines;
        start = end + 1;
    }
    return 0;
}
