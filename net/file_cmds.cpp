// The file commands copy (cp), mkdir and checksum, and the reading of a
// file-name argument that they share with the site commands.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/file_layer.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "engine/tempfiles.h"
#include "engine/text_file.h"
#include "engine/tokenizer.h"
#include "net/file_arg.h"
#include "net/http.h"
#include "net/net_cmds.h"
#include "net/net_site.h"

namespace {

// The standard parser over the rest of the line, which may hold options only.
int parse_options_only() {
    syn_accept_options_only();
    return syn_parse_std();
}

// Reads "[using] name [, options]" with the standard parser: the file is
// required, and the word using may be left out.
int parse_optional_using(std::string* line) {
    const char* p = g_tok.cursor;
    while (*p == ' ') ++p;
    bool has_using = std::strncmp(p, "using", 5) == 0 && (p[5] == ' ' || p[5] == 0 || p[5] == '"');
    *line = has_using ? std::string(p) : "using " + std::string(p);
    tok_set_input(line->c_str());
    g_accept.using_ = ACCEPT_REQUIRED;
    syn_accept_options_only();
    return syn_parse_std();
}

// The .sum file that "checksum, save" writes for a file: its base name
// without the extension, in the current directory.
std::string sum_name_for(const char* name) {
    char base[PATH_BUF];
    tok_copy_bounded(base, file_base_name(name), sizeof base);
    file_strip_ext(base);
    return std::string(base) + ".sum";
}

// The checksum of a local or web file; 0 or a return code after its message.
int checksum_of(const char* name, FileChecksum* sum) {
    if (!file_is_url(name)) {
        int rc = file_cksum(name, sum);
        if (rc == 1) return file_error(601, name);
        if (rc == 2) return file_error(692, name);
        return 0;
    }
    char copy[PATH_BUF];
    file_next_temp_name(copy);
    int rc = file_copy(name, copy, 0);
    if (rc) {
        file_erase(copy);
        return rc;
    }
    rc = file_cksum(copy, sum);
    file_erase(copy);
    return rc ? file_error(692, name) : 0;
}

int write_sum_file(const std::string& name, const FileChecksum& sum, bool replace) {
    FileOutput out;
    if (int rc = file_output_open(&out, name.c_str(), FOPEN_WRITE | (replace ? FOPEN_REPLACE : 0))) return rc;
    char line[64];
    int n = std::snprintf(line, sizeof line, "%u %u %u\n", static_cast<unsigned>(sum.version), sum.length,
                          sum.checksum);
    const long long wrote = file_write(out.fd, line, n);
    if (wrote != n) {
        const int code = file_write_fault(wrote);
        file_output_abandon(&out);
        return file_error(code, name.c_str());
    }
    return file_output_commit(&out);
}

// Opens a new directory to every user; 0, or 1 on failure.
int make_public_dir(const char* dir) {
    char native[PATH_BUF];
    file_native_path(dir, native);
    return chmod(native, 0777) == 0 ? 0 : 1;
}

}  // namespace

// File names and addresses are words of 1 to this many characters.
constexpr size_t FILE_ARG_MAX = 255;

int net_check_file_arg(char* dest, int size, bool site_command) {
    const char* token = tok_next(TOK_FILENAME);
    std::string word = *token == '"' ? token + 1 : token;
    // A word the tokenizer had to cut is taken whole from the line, so that
    // it is refused rather than shortened.
    if (word.size() >= static_cast<size_t>(TOKEN_SIZE - 2)) {
        const char* end = g_tok.token_start;
        while (*end && *end != ' ') ++end;
        word.assign(g_tok.token_start, end);
    }
    const size_t n = word.size();
    if (n >= 1 && n <= FILE_ARG_MAX && n < static_cast<size_t>(size) && word != ",") {
        tok_copy_bounded(dest, word.c_str(), size);
        return 0;
    }
    if (!site_command) return err_report(ERR_SYNTAX);
    OutStyleGuard style(STYLE_ERROR);
    std::string shown = n == 0 ? "<nothing>" : word.substr(0, 19) + "..." + word.substr(n > 15 ? n - 15 : 0);
    out_hyper_plain(("The file or URL specified, " + out_inert(shown) + ", is invalid\n").c_str());
    return 198;
}

int cmd_copy(int) {
    char source[PATH_BUF];
    char target[PATH_BUF];
    if (int rc = net_check_file_arg(source, sizeof source, false)) return rc;
    if (int rc = net_check_file_arg(target, sizeof target, false)) return rc;
    if (int rc = parse_options_only()) return rc;
    const bool replace = syn_opt_present("replace", 7, 0) == 1;
    const bool append = syn_opt_present("append", 6, 0) == 1;
    const bool pub = syn_opt_present("public", 3, 0) == 1;
    const bool text = syn_opt_present("text", 1, 0) == 1;
    if (int rc = syn_opts_check()) return rc;
    int flags = (replace ? FOPEN_REPLACE : append ? FOPEN_APPEND : 0) | (pub ? FOPEN_PUBLIC : 0);
    if (!text) return file_copy_checked(source, target, flags);
    // Line ends are rewritten into a temporary copy, which then becomes the
    // target by the ordinary copy.
    char temp[PATH_BUF];
    file_next_temp_name(temp);
    int rc = file_copy_text(source, temp, true);
    if (!rc) rc = file_copy(temp, target, flags);
    file_erase(temp);
    return rc;
}

int cmd_mkdir(int) {
    char dir[PATH_BUF];
    if (int rc = net_check_file_arg(dir, sizeof dir, false)) return rc;
    if (int rc = parse_options_only()) return rc;
    const bool pub = syn_opt_present("public", 3, 0) == 1;
    if (int rc = syn_opts_check()) return rc;
    // Made with the default mode; public asks for a directory every user
    // may write in: 0777 whatever the umask.
    if (file_mkdir(dir, 0) || (pub && make_public_dir(dir))) {
        OutStyleGuard style(STYLE_ERROR);
        out_text("could not create directory ");
        out_text(dir);
        out_newline();
        return 693;
    }
    return 0;
}

int cmd_checksum(int) {
    std::string line;
    if (int rc = parse_optional_using(&line)) return rc;
    char saving[TOK_FILENAME_SIZE];
    const int saving_given = syn_opt_saving(2, saving, 1);
    const bool save = !saving_given && syn_opt_present("save", 4, 0) == 1;
    const bool replace = save && syn_opt_present("replace", 7, 0) == 1;
    if (int rc = syn_opts_check()) return rc;
    char name[PATH_BUF];
    tok_copy_bounded(name, g_parsed.using_name, sizeof name);
    FileChecksum sum;
    if (int rc = checksum_of(name, &sum)) return rc;
    if (saving_given) return write_sum_file(saving, sum, saving_given == 2);
    if (save) return write_sum_file(sum_name_for(name), sum, replace);
    out_styled_printf(STYLE_RESULT, "Checksum for %s = %u, size = %u\n", name, sum.checksum, sum.length);
    res_clear_r_result();
    g_result[1] = sum.version;
    g_result[2] = sum.length;
    g_result[3] = sum.checksum;
    res_post_r_scalar("version", sum.version);
    res_post_r_scalar("filelen", sum.length);
    res_post_r_scalar("checksum", sum.checksum);
    return 0;
}
