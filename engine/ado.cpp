// Ado-files: the search along the ado path, automatic loading of unknown
// commands, and the size limit of auto-loaded programs.
#include <cstdio>
#include <cstring>
#include <string>

#include "data/dataset.h"
#include "engine/file_layer.h"
#include "engine/input.h"
#include "engine/interp.h"
#include "engine/macros.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/programs.h"
#include "engine/settings.h"
#include "engine/startup.h"
#include "engine/sysdir.h"
#include "engine/tokenizer.h"

namespace {

// Turns an unknown command word into a program by finding and running the ado-file of that name.
// prog_autoload saves the command line in a heap object, uses the command buffer, owner and stamp
// for the load, puts them back and then runs the program. Programs with a nonzero ado stamp count
// against the adosize limit: prog_ado_lru_discard trims them after a load, and prog_discard_ado
// clears them out after a failed one.
int g_ado_depth = 0;

void unrecognized(const char* word, const char* tail) {
    OutStyleGuard style(STYLE_ERROR);
    out_text("unrecognized command:  ");
    out_text(word);
    out_text(tail);
}

bool prog_has_owner(HeapObject* p) {
    char owner[9];
    prog_owner(p, owner);
    return owner[0] != 0;
}

}  // namespace

// Finds the n-th file named by the name and extension along the ado path:
// in each directory, then in its subdirectory named by the first letter.
bool prog_ado_search(const char* name, const char* ext, int n, char* out) {
    char ado[ADO_PATH_MAX + 1];
    mac_get_bounded("S_ADO", ado, sizeof ado);
    const char* p = ado;
    int found = 0;
    std::string d;
    while (inp_ado_path_next_dir(p, &d)) {
        std::string file = std::string(name) + "." + ext;
        std::string c1 = d + file;
        // The name is appended directly, so d has to end in its separator: for /ado/ and the name
        // abc the candidates are /ado/abc.ado and /ado/a/abc.ado.
        std::string c2 = d + name[0] + "/" + file;
        for (const std::string& c : {c1, c2}) {
            // Hits are counted across the whole path, so n = 2 gives the file that the first hit
            // hides.
            if (file_exists(c.c_str()) && ++found == n) {
                tok_copy_bounded(out, c.c_str(), PATH_BUF);
                return true;
            }
        }
    }
    return false;
}

void prog_ado_lru_discard(int keep_stamp) {
    // Each round adds up the sizes afresh and drops at most one program, the one with the lowest
    // last-use value.
    for (;;) {
        long long total = 0;
        HeapObject* oldest = nullptr;
        int oldest_use = 0;
        char name[9];
        int value = 0;
        for (HeapObject* p = mem_obj_next(nullptr, name, OBJ_PROGRAM, &value); p;
             p = mem_obj_next(p, name, OBJ_PROGRAM, &value)) {
            if (prog_header_int(p, PH_ADO_STAMP) == 0) continue;
            total += mem_obj_size(p);
            // Owned and running programs count in the total but are no candidates, so the loop can
            // end with the total still above the limit.
            if (prog_has_owner(p) || prog_header_int(p, PH_RUNNING)) continue;
            int use = prog_header_int(p, PH_LAST_USE);
            if (!oldest || use < oldest_use) {
                oldest = p;
                oldest_use = use;
            }
        }
        if (total < static_cast<long long>(g_set.adosize) * 1000) return;
        // Reaching a program of the load just finished ends the trimming, so the command about to
        // run is not dropped.
        if (!oldest || prog_header_int(oldest, PH_ADO_STAMP) == keep_stamp) return;
        mem_obj_get_name(oldest, name);
        prog_drop(name);
    }
}

void prog_discard_ado() {
    for (bool again = true; again;) {
        again = false;
        char name[9];
        int value = 0;
        for (HeapObject* p = mem_obj_next(nullptr, name, OBJ_PROGRAM, &value); p;
             p = mem_obj_next(p, name, OBJ_PROGRAM, &value)) {
            if (prog_header_int(p, PH_ADO_STAMP) && !prog_header_int(p, PH_RUNNING) && !prog_has_owner(p)) {
                // A drop removes the object the walk stands on, so the scan starts again from the
                // first. When prog_drop reports failure the walk goes on instead, which keeps the
                // outer loop from repeating without end.
                if (prog_drop(name)) {
                    again = true;
                    break;
                }
            }
        }
    }
}

int prog_autoload() {
    char word[12];
    tok_copy_bounded(word, g_cmdword, sizeof word);
    if (!var_name_valid(word)) {
        unrecognized(word, " invalid command name\n");
        return 199;
    }
    char path[PATH_BUF];
    if (!prog_ado_search(word, "ado", 1, path)) {
        unrecognized(word, "\n");
        return 199;
    }
    // Keep the command line while the ado-file runs.
    char objname[9];
    // The depth keeps nested loads apart: the outermost saves its line under the name 0, a load
    // started while it runs under 1.
    std::snprintf(objname, sizeof objname, "%d", g_ado_depth);
    // The tokenizer's place in the line, to continue after the command word.
    size_t cursor_off = 0;
    if (g_tok.cursor >= g_cmdbuf && g_tok.cursor <= g_cmdbuf + CMD_BUF_SIZE)
        cursor_off = static_cast<size_t>(g_tok.cursor - g_cmdbuf);
    std::string saved_owner = g_level.prog_owner;
    size_t len = std::strlen(g_cmdbuf) + 1;
    HeapObject* keep = mem_obj_create(objname, OBJ_CMD_BUFFER, static_cast<int>(len), g_cmdbuf,
                                      static_cast<int>(len));
    // Buffer, owner and stamp are still unchanged here, so this return has nothing to restore.
    if (!keep) {
        out_styled(STYLE_ERROR, "...meaning insufficient memory to load ado-file\n");
        return err_report(ERR_UNRECOGNIZED);
    }
    int prev_stamp = g_interp.ado_stamp;
    tok_copy_bounded(g_level.prog_owner, word, sizeof g_level.prog_owner);
    std::snprintf(g_cmdbuf, CMD_BUF_SIZE, "\"%s\"", path);
    tok_set_input(g_cmdbuf);
    g_interp.ado_stamp = g_interp.cmd_counter;

    // A file that runs another ado-file's command while it loads goes on
    // loading when that nested load ends: the programs it defines after it
    // are still stamped as auto-loaded.
    const int prev_loading = g_ado_loading;
    g_ado_loading = 1;
    ++g_ado_depth;
    int rc = prog_run_do(RUN_QUIET);
    --g_ado_depth;
    g_ado_loading = prev_loading;

    // The file's commands may have changed the heap, so the object is found again by name and not
    // through the old pointer.
    keep = mem_obj_find(objname, OBJ_CMD_BUFFER);
    if (keep) {
        mem_obj_read(keep, 0, g_cmdbuf, static_cast<int>(len));
        mem_obj_free(keep);
    }
    std::snprintf(g_cmdword, sizeof g_cmdword, "%s", word);
    tok_copy_bounded(g_level.prog_owner, saved_owner.c_str(), sizeof g_level.prog_owner);
    // The trimming needs the stamp of this load, so it comes before the previous stamp is put
    // back.
    prog_ado_lru_discard(g_interp.ado_stamp);
    g_interp.ado_stamp = prev_stamp;
    // len includes the NUL, so len - 1 is the end of the text, where an offset past the saved line
    // is brought back to.
    tok_set_input(g_cmdbuf + (cursor_off < len ? cursor_off : len - 1));
    if (rc) {
        // A file that fails midway may have defined some programs already. The discard is wider
        // than that: it takes in auto-loaded programs from earlier loads as well, except running
        // or owned ones.
        prog_discard_ado();
        OutStyleGuard style(STYLE_ERROR);
        out_printf("(error occurred while loading %s.ado)\n", word);
        return rc;
    }
    int lines = 0;
    // A file can run without error and still not define a program of its own name, so the word is
    // looked up before it is run.
    if (prog_find(word, g_level.prog_owner, &lines, 0)) return prog_run_do(RUN_PROGRAM);
    unrecognized(word, " not defined by ");
    out_styled_printf(STYLE_ERROR, "%s.ado\n", word);
    return 199;
}
