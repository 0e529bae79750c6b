// do, run and defined programs: levels of nesting, arguments, and the
// program store with define, dir, list and drop.
#include "engine/programs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/changed.h"
#include "data/dataset.h"
#include "data/variables.h"
#include "data/preserve.h"
#include "engine/control_flow.h"
#include "engine/file_layer.h"
#include "engine/input.h"
#include "engine/interp.h"
#include "engine/invariant.h"
#include "engine/macros.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/settings.h"
#include "engine/startup.h"
#include "engine/tempfiles.h"
#include "engine/tokenizer.h"
#include "graphics/graph.h"

// While this is nonzero, a do-file level keeps the prog_owner it was started with, and programs
// defined meanwhile carry the current ado stamp in their header.
int g_ado_loading = 0;

int prog_header_int(HeapObject* p, int offset) {
    int v = 0;
    mem_obj_read(p, offset, &v, sizeof v);
    return v;
}
// The caller's buffer must hold 9 bytes. An empty owner means that the program stands on its own.
void prog_owner(HeapObject* p, char* owner) {
    mem_obj_read(p, PH_OWNER, owner, 9);
    owner[8] = 0;
}

namespace {

// Drops the variables of the listed numbers; the number dropped.
int drop_vars(const std::vector<int>& vars) {
    if (vars.empty()) return 0;
    int before = g_ds.nvar;
    dat_drop_var_numbers(vars.data(), static_cast<int>(vars.size()));
    // The count comes from the dataset before and after, so it tells what was really dropped.
    return before - g_ds.nvar;
}

void prog_set_header_int(HeapObject* p, int offset, int v) { mem_obj_write(p, offset, &v, sizeof v); }
int prog_class(HeapObject* p) {
    unsigned char c = 0;
    mem_obj_read(p, PH_CLASS, &c, 1);
    return c;
}

// The settings and store marks a level puts back when it ends, kept by the
// stores that own them.
struct LevelSettings {
    int version;
    int more;
    unsigned char rmsg;           // put back for programs only
    unsigned char out_level;
    int running_program;
    int name_mark;                // temporary-name counter at the level's start
    int file_mark;                // temporary-file counter at the level's start
    unsigned char graph_open;
};

// Must be called before the new level changes any of these values, as prog_context_restore puts
// back what is found here.
LevelSettings level_settings_take() {
    return LevelSettings{
        .version = g_set.version,
        .more = g_set.more,
        .rmsg = g_set.rmsg,
        .out_level = g_out.level,
        .running_program = g_flags.running_program,
        .name_mark = prog_temp_counter,
        .file_mark = file_temp_counter,
        .graph_open = g_graph.open,
    };
}

// Everything a level saves and puts back.
struct ProgContext {
    LevelState level;             // the caller's level state, put back whole
    LevelSettings settings;
    int stop;                     // a failing line ends the level
    int prev_running;             // the program's running flag before this level
};

// Finds the last comma of the rest of the line; options follow it.
const char* last_comma(const char* s) {
    // Taking the last comma leaves earlier ones in the arguments: in "a,b, stop" the arguments are
    // "a,b" and the options begin at the second comma.
    const char* c = nullptr;
    for (const char* p = s; *p; ++p) {
        if (*p == ',') c = p;
    }
    return c;
}

// Enters a level for a do-file or a program. The file name, the options and the opening of the
// file come before the caller's state is saved and changed, so an error there needs nothing
// undone. On a nonzero return no level was entered and prog_context_restore must not be called.
int prog_context_save(ProgContext* ctx, int mode) {
    if (g_level.nesting >= MAX_NESTING) return err_report(ERR_LIMIT);
    DoFileReader* reader = nullptr;
    // These stay as they are for a program, whose line is passed on whole as arguments, commas
    // included. A program therefore ends at its first failing line.
    int stop = 1, delay = 0;
    std::string args;
    if (mode != RUN_PROGRAM) {
        char name[PATH_BUF];
        int rc = tok_filename(name);
        if (rc) return err_report(rc);
        const char* rest = g_tok.cursor;
        const char* comma = last_comma(rest);
        args.assign(rest, comma ? static_cast<size_t>(comma - rest) : std::strlen(rest));
        if (comma) {
            g_accept.options = ACCEPT_OPTIONAL;
            // The parser is pointed at the comma itself, so that it sees the options and none of
            // the arguments.
            tok_set_input(comma);
            if ((rc = syn_parse_std()) != 0) return rc;
            stop = syn_opt_present("stop", 1, 1);
            delay = syn_opt_present("delay", 1, 0);
            char left[TOKEN_SIZE];
            if (syn_opt_pending_text(left, sizeof left)) return err_not_allowed(left);
        }
        if ((rc = file_add_ext(name, "do")) != 0) return rc;
        reader = inp_reader_open(name, &rc);
        if (!reader) return rc;
    } else {
        args = g_tok.cursor;
    }

    // From here on the level is changed, so the caller's state is taken first.
    ctx->level = g_level;
    ctx->settings = level_settings_take();
    ctx->stop = stop;
    ctx->prev_running = 0;

    // The level number goes up before the arguments are set, so that "_0", "_1" and the rest
    // become locals of the new level and leave the caller's alone.
    ++g_level.local_level;
    tok_set_input(args.c_str());
    int rc = prog_set_args();
    if (rc) {
        // The locals already set are dropped while the new level is still current, and only then
        // is the caller's level put back.
        prog_drop_temp_objects(ctx->settings.name_mark, 0);
        g_level = ctx->level;
        inp_reader_close(reader);
        return rc;
    }
    // Each level holds its own preserved copy: the caller's is put back
    // with the rest of its state when this level ends.
    g_level.preserve_state = -1;
    g_level.prog_line = 0;

    if (mode != RUN_PROGRAM) {
        g_level.reader = reader;
        g_level.delay = delay ? 50 : 0;
        // Programs defined by an ordinary do-file stand on their own. While an ado-file loads, the
        // owner is kept, so that its helper programs are stored under it.
        if (!g_ado_loading) g_level.prog_owner[0] = 0;
        g_flags.running_program = 0;
        g_level.delimit = 0;
        g_level.prog_class = 0;
    } else {
        g_set.rmsg = 0;
        g_flags.running_program = 1;
        // The program's name is taken from the command word, so the word must still be unchanged
        // when this is reached.
        tok_copy_bounded(g_level.prog_name, g_cmdword, sizeof g_level.prog_name);
        int lines = 0;
        HeapObject* p = prog_find(g_level.prog_name, g_level.prog_owner, &lines, 0);
        if (p) {
            char owner[9];
            prog_owner(p, owner);
            // A program of its own becomes the owner for its level, and an owned one passes its
            // owner on. Both "main" and its helper "sub" thus run with the owner "main" and find
            // the same helpers.
            tok_copy_bounded(g_level.prog_owner, *owner ? owner : g_level.prog_name, sizeof g_level.prog_owner);
            // A program may call itself. The earlier flag is kept so that the end of the inner
            // call does not mark the outer one as no longer running, which would let prog_drop
            // free it.
            ctx->prev_running = prog_header_int(p, PH_RUNNING);
            prog_set_header_int(p, PH_RUNNING, 1);
            prog_set_header_int(p, PH_LAST_USE, g_interp.cmd_counter);
            g_level.prog_class = prog_class(p);
        }
    }
    // Taken before a quiet run lowers the level. From version 220 on, cmd_noisily goes back to
    // this value, so a noisily line in a quiet do-file shows as much as the caller did.
    g_level.start_out_level = g_out.level;
    if (mode == RUN_QUIET) g_out.level = LEVEL_QUIET;
    ++g_level.nesting;
    ORVEX_INVARIANT(g_level.nesting <= MAX_NESTING);
    // Progress of a batch run is measured on the first do-file only. Do-files started from it find
    // g_batch_reader set and leave the counts alone.
    if (g_batch && mode != RUN_PROGRAM && !g_batch_reader) {
        g_batch_reader = reader;
        g_batch_size = file_size(reader->fd);
        g_batch_read = 0;
        g_batch_pct = -1;
    }
    g_level.start_version = g_set.version;
    return 0;
}

// Undoes prog_context_save. The names, owner, class and reader of the ending level are all read
// from g_level, so each step that needs them comes before the caller's level is copied back.
void prog_context_restore(ProgContext* ctx, int mode) {
    // What the ending level made goes while the level is still current.
    if (mode != RUN_PROGRAM) {
        // The batch pointer is cleared before the reader is closed, so that it does not go on
        // pointing to a closed one.
        if (g_batch_reader == g_level.reader) g_batch_reader = nullptr;
        inp_reader_close(g_level.reader);
        // The end of this file is not the end of the caller's input, so the mark is cleared.
        g_end_of_input = 0;
    } else if (!ctx->prev_running) {
        // The program is looked up afresh by name and owner instead of through a pointer held
        // during the run, and nothing is written when it is not found.
        int lines = 0;
        if (HeapObject* p = prog_find(g_level.prog_name, g_level.prog_owner, &lines, 0))
            prog_set_header_int(p, PH_RUNNING, 0);
    }
    const LevelSettings& saved = ctx->settings;
    // The version tested is the one in force as the level ends, before the caller's is put back.
    // Below 310 the temporary files are left in place.
    if (g_set.version >= 310) file_erase_temps_after(saved.file_mark);
    // The class has to be read now, because prog_class in g_level is the caller's after the copy
    // below.
    const bool rclass = mode == RUN_PROGRAM && g_level.prog_class == 1;
    prog_drop_temp_vars(saved.name_mark);
    prog_drop_temp_objects(saved.name_mark, rclass);

    // A program reads its lines from its body, so the reader, its delimiter
    // and the delay stay as the program leaves them.
    if (mode == RUN_PROGRAM) {
        ctx->level.reader = g_level.reader;
        ctx->level.delimit = g_level.delimit;
        ctx->level.delay = g_level.delay;
    }
    g_level = ctx->level;
    g_out.level = saved.out_level;
    g_set.version = saved.version;
    g_set.more = saved.more;
    // A do-file's own change of rmsg lasts after it ends. For a program the setting was turned off
    // on entry, so it is put back.
    if (mode == RUN_PROGRAM) g_set.rmsg = saved.rmsg;
    g_flags.running_program = saved.running_program;

    if (g_graph.open) gph_end(0, saved.graph_open);
    if (mode == RUN_DO) {
        OutStyleGuard style(STYLE_INPUT);
        out_newline();
        out_text("end of do-file\n");
    }
}

}  // namespace

// Drops the variables whose temporary names were made after the counter stood at mark. An
// unchanged counter means that no name was made, so there is nothing to look for.
int prog_drop_temp_vars(int mark) {
    if (mark == prog_temp_counter || g_ds.nvar == 0) return 0;
    std::vector<int> vars;
    if (prog_temp_counter < mark || prog_temp_counter - mark > 2) {
        // Many names (or a wrapped counter): test every variable's name.
        for (int v = 1; v <= g_ds.nvar; ++v)
            if (prog_temp_made_since(g_ds.name[v - 1], mark)) vars.push_back(v);
    } else {
        // One or two names: make them again and look each one up.
        int now = prog_temp_counter;
        // The counter is wound back and prog_temp_name moves it forward again, making the same
        // names as before. The loop ends with the counter at its old value, so later names do not
        // repeat these.
        prog_temp_counter = mark;
        while (prog_temp_counter != now) {
            char name[9];
            prog_temp_name(name);
            int v = var_find_exact(name);
            if (v > 0) vars.push_back(v);
        }
    }
    // The numbers are collected first and dropped in one call, since dropping one variable at a
    // time could change the numbers of the others.
    return drop_vars(vars);
}

// Runs a do-file or a program from start to end: prog_context_save enters the level, the loop
// reads and executes its commands, and prog_context_restore leaves it. Once the level is entered,
// every way out of the loop goes through the restore. The result is the code of the last command,
// or 1 after a Break.
int prog_run_do(int mode) {
    if (g_flags.by_state) return err_report(ERR_NOT_WITH_BY);
    ProgContext ctx;
    int rc = prog_context_save(&ctx, mode);
    if (rc) return rc;
    int last = 0;
    for (;;) {
        if (mode != RUN_PROGRAM) {
            OutStyleGuard style(STYLE_INPUT);
            out_display("\n", DEST_BOTH, 0);
        }
        if (prog_next_command(1)) {
            // The input has ended. A Break goes before the input's own code, which is then cleared
            // so that the caller's level does not take it for its own.
            last = g_interp.break_flag ? 1 : g_input_rc;
            g_input_rc = 0;
            break;
        }
        if (g_interp.break_flag) {
            last = 1;
            break;
        }
        int go_on = prog_execute();
        last = g_flags.last_rc;
        if (!go_on) break;
        // With stop off, a failing line is passed over and the run goes on, so the final code is
        // that of the last line executed.
        if (ctx.stop && last != 0) break;
        // A Break that came while a command that does not look for one ran
        // stops the run here, before the next line clears it.
        if (g_interp.break_flag) {
            last = 1;
            break;
        }
    }
    // Data preserved at this level come back before its temporary files go.
    if (dat_preserved()) dat_restore(RESTORE_INTERNAL);
    prog_context_restore(&ctx, mode);
    // Set after the restore, so that nothing done while leaving the level can change the code the
    // caller sees.
    g_flags.last_rc = last;
    return last;
}

// Splits the rest of the line into the locals "_1", "_2" and so on, and keeps the whole in "_0".
// The line one "two three" gives "_1" as one and "_2" as two three, without the quotes.
int prog_set_args() {
    const char* p = g_tok.cursor;
    while (*p == ' ') ++p;
    if (std::strlen(p) > static_cast<size_t>(MACRO_MAX)) return err_report(ERR_COMMAND_TOO_LONG);
    int rc;
    // With no arguments "_0" is not set at all.
    if (*p && (rc = mac_set("_0", p)) != 0) return rc;
    std::string arg;
    for (int k = 1;; ++k) {
        while (*p == ' ') ++p;
        if (!*p) break;
        arg.clear();
        if (p[0] == '`' && p[1] == '"') {
            p += 2;
            // Compound quotes nest. The outermost pair is taken off and the inner ones stay in the
            // text, so the depth tells which closing mark ends the argument.
            int depth = 1;
            while (*p) {
                if (p[0] == '`' && p[1] == '"') {
                    ++depth;
                    arg += "`\"";
                    p += 2;
                } else if (p[0] == '"' && p[1] == '\'') {
                    p += 2;
                    if (--depth == 0) break;
                    arg += "\"'";
                } else {
                    arg += *p++;
                }
            }
        } else if (*p == '"') {
            // A plain quoted argument runs to the next quote, or to the end of the line when there
            // is none.
            ++p;
            while (*p && *p != '"') arg += *p++;
            if (*p == '"') ++p;
        } else {
            while (*p && *p != ' ' && *p != '"' && !(p[0] == '`' && p[1] == '"')) arg += *p++;
        }
        if (arg.size() > static_cast<size_t>(MACRO_MAX)) return err_report(ERR_SYNTAX);
        char name[16];
        std::snprintf(name, sizeof name, "_%d", k);
        // An empty quoted argument still takes its number: in a "" b the second argument is empty
        // and b is the third. It is stored by a call of its own.
        rc = arg.empty() ? mac_set_empty(name) : mac_set(name, arg.c_str());
        if (rc) return rc;
    }
    return 0;
}

// Looks first for a program that belongs to the owner and then for one that stands on its own, so
// an owner's helper hides a general program of the same name. A program of a different owner is
// never returned.
HeapObject* prog_find(const char* name, const char* owner, int* line_count, int /*mode*/) {
    char wanted[9];
    // A program named like its owner is stored with an empty owner, so that is what must be looked
    // for.
    tok_copy_bounded(wanted, std::strcmp(owner, name) == 0 ? "" : owner, sizeof wanted);
    // Names compare whole: a word longer than a program name names none.
    if (std::strlen(name) > 8) return nullptr;
    for (int pass = 0; pass < 2; ++pass) {
        HeapObject* last = nullptr;
        int value = 0;
        for (HeapObject* p = mem_obj_find_next(nullptr, name, OBJ_PROGRAM, &value); p;
             p = mem_obj_find_next(p, name, OBJ_PROGRAM, &value)) {
            char own[9];
            prog_owner(p, own);
            if (std::strcmp(own, wanted) == 0) {
                if (line_count) *line_count = value;
                return p;
            }
            last = p;
        }
        // Either there is no program of this name, or the ones without an owner were the ones just
        // searched, so a second pass could find nothing more.
        if (!*wanted || !last) return nullptr;
        char own[9];
        prog_owner(last, own);
        // The last one seen often settles the matter without a second pass. If it has an owner, an
        // ownerless one may still stand earlier in the chain.
        if (!*own) {
            if (line_count) *line_count = mem_obj_value(last);
            return last;
        }
        // The second pass looks for a program without an owner.
        wanted[0] = 0;
    }
    return nullptr;
}

// Copies stored line n, counted from 0, into the buffer. The first byte of the result is the
// number of leading blanks, not text, so the caller must take it apart. False for a number outside
// the body.
bool prog_body_line(HeapObject* prog, int n, char* buffer, int size) {
    int lines = mem_obj_value(prog);
    if (n < 0 || n >= lines) return false;
    // The line lies between its own offset and the next one. The table has one entry more than
    // there are lines, so this also holds for the last line.
    int off[2];
    mem_obj_read(prog, PH_SIZE + 4 * n, off, sizeof off);
    int len = off[1] - off[0];
    if (len <= 0) return false;
    if (len > size) len = size;
    mem_obj_read(prog, off[0], buffer, len);
    // Stored lines already end in a zero byte, which this overwrites with the same value. It
    // matters when the line was cut to the buffer's size.
    buffer[len - 1] = 0;
    return true;
}

namespace {

// Frees a program and every program it owns.
void prog_free_with_owned(HeapObject* p) {
    char name[9];
    mem_obj_get_name(p, name);
    // The victims are all collected before the first is freed, because the walk through the heap
    // needs its objects intact.
    std::vector<HeapObject*> victims{p};
    char oname[9];
    int value = 0;
    for (HeapObject* q = mem_obj_next(nullptr, oname, OBJ_PROGRAM, &value); q;
         q = mem_obj_next(q, oname, OBJ_PROGRAM, &value)) {
        char own[9];
        prog_owner(q, own);
        if (q != p && std::strcmp(own, name) == 0) victims.push_back(q);
    }
    // Free from the newest (lowest address) so that the rest stay in place.
    std::sort(victims.begin(), victims.end());
    mem_obj_batch_begin();
    for (HeapObject* v : victims) mem_obj_free_batched(v);
    mem_obj_batch_end();
}

// The program of the name whose owner is the given one ("" for a program
// of its own); null when there is none.
HeapObject* prog_find_exact(const char* name, const char* owner) {
    // Stored program names have at most 8 characters, so a longer word cannot match one.
    if (std::strlen(name) > 8) return nullptr;
    for (HeapObject* p = mem_obj_find_next(nullptr, name, OBJ_PROGRAM); p;
         p = mem_obj_find_next(p, name, OBJ_PROGRAM)) {
        char own[9];
        prog_owner(p, own);
        if (std::strcmp(own, owner) == 0) return p;
    }
    return nullptr;
}

}  // namespace

void prog_mark_running(HeapObject* prog, int running) {
    prog_set_header_int(prog, PH_RUNNING, running);
    if (running) prog_set_header_int(prog, PH_LAST_USE, g_interp.cmd_counter);
}

// Drops a program of its own, together with those it owns. False when there is none of this name
// or it is still running, since its body is being read.
bool prog_drop(const char* name) {
    HeapObject* p = prog_find_exact(name, "");
    if (!p || prog_header_int(p, PH_RUNNING)) return false;
    prog_free_with_owned(p);
    return true;
}

namespace {

// Compresses a body line: the count of leading blanks in one byte, the
// text with runs of blanks outside double quotes reduced to one blank and
// no trailing blank, and a zero byte.
std::string compress_line(const char* line) {
    int lead = 0;
    while (line[lead] == ' ') ++lead;
    // The count has to fit in one byte, so a line indented by more than 255 blanks is stored with
    // 255.
    std::string s(1, static_cast<char>(lead > 255 ? 255 : lead));
    bool quoted = false;
    for (const char* p = line + lead; *p; ++p) {
        if (*p == '"') quoted = !quoted;
        // Two blanks after di become one, while two blanks between double quotes are kept, since
        // there they are part of the text.
        if (*p == ' ' && !quoted && !s.empty() && s.size() > 1 && s.back() == ' ') continue;
        s += *p;
    }
    // The size test protects the count byte. A line of 32 blanks alone is stored as the byte 32,
    // which is itself a blank and would otherwise be removed.
    if (s.size() > 1 && s.back() == ' ') s.pop_back();
    s += '\0';
    return s;
}

bool is_end_line(const char* line) {
    const char* p = line;
    while (*p == ' ') ++p;
    // The character after the word is tested so that a line such as "endless" does not close the
    // body.
    return std::strncmp(p, "end", 3) == 0 && (p[3] == 0 || p[3] == ' ');
}

}  // namespace

// Reads a body line by line into a scratch buffer and then stores it as one heap object. Without
// first_line the body ends at an "end" line, which is not stored. With first_line it ends when the
// braces balance, and the closing line is part of the body.
int prog_define_body(const char* name, int cls, const char* first_line) {
    // A program defined under another owner belongs to it. With the owner "main", "sub" is stored
    // as main's, while "main" itself is stored with no owner.
    const char* wanted_owner = std::strcmp(g_level.prog_owner, name) == 0 ? "" : g_level.prog_owner;
    if (prog_find_exact(name, wanted_owner)) return err_name(3, name);
    // The buffer must be released at the end, so the code below leaves its loop by break and sets
    // rc instead of returning.
    char* scratch = mac_buf_alloc(PROG_MAX_BYTES);
    if (!scratch) return 9710;
    std::vector<int> offsets;
    int used = 0;
    int rc = 0;
    bool too_long = false;
    // A typed while: its own line comes first, and the body is read until
    // the braces balance.
    int braces = 0;
    if (first_line) {
        std::string line = compress_line(first_line);
        offsets.push_back(0);
        std::memcpy(scratch, line.data(), line.size());
        used = static_cast<int>(line.size());
        braces = prog_brace_count(first_line);
    }
    for (;;) {
        // Tested before reading, so a while whose braces already balance on its own line asks for
        // no further line.
        if (first_line && braces <= 0) break;
        if (g_out.level < LEVEL_QUIET) {
            OutStyleGuard style(STYLE_INPUT);
            // The prompt shows the number of the line about to be read, one more than those stored
            // so far.
            out_printf("%3d", static_cast<int>(offsets.size()) + 1);
        }
        inp_read_line(CMD_BUF_SIZE, 1);
        if ((g_level.reader && g_end_of_input) || inp_keyboard_ended() || g_interp.break_flag) {
            out_newline();
            rc = g_interp.break_flag ? 1 : err_report(ERR_UNEXPECTED_EOF);
            break;
        }
        // The braces are counted even for lines that are no longer stored, as the end of an
        // overlong body is found by them.
        if (first_line) braces += prog_brace_count(g_cmdbuf);
        else if (is_end_line(g_cmdbuf)) break;
        if (too_long) continue;
        std::string line = compress_line(g_cmdbuf);
        if (static_cast<int>(offsets.size()) >= PROG_MAX_LINES ||
            used + static_cast<int>(line.size()) > PROG_MAX_BYTES) {
            // The rest of the body is still read up to its end, so that
            // none of its lines runs as a command.
            too_long = true;
            continue;
        }
        offsets.push_back(used);
        std::memcpy(scratch + used, line.data(), line.size());
        used += static_cast<int>(line.size());
    }
    if (!rc && too_long) rc = err_report(ERR_LIMIT);
    // A body without lines stores nothing and is no error.
    if (!rc && !offsets.empty()) {
        int n = static_cast<int>(offsets.size());
        // The object holds the header, a table of n + 1 offsets of 4 bytes each, and then the
        // text. With 2 lines the table takes 12 bytes and the text starts at PH_SIZE + 12.
        int table = 4 * (n + 1);
        HeapObject* p = mem_obj_alloc(name, OBJ_PROGRAM, n, PH_SIZE + table + used);
        if (!p) {
            rc = ERR_HEAP_FULL;
        } else {
            unsigned char header[PH_SIZE] = {};
            // The stamp is zero for a program not loaded from an ado-file, and program_dir tells
            // the two apart by it.
            int ado = g_ado_loading ? g_interp.ado_stamp : 0;
            std::memcpy(header + PH_ADO_STAMP, &ado, 4);
            std::memcpy(header + PH_LAST_USE, &g_interp.cmd_counter, 4);
            if (std::strcmp(g_level.prog_owner, name) != 0)
                tok_copy_bounded(reinterpret_cast<char*>(header + PH_OWNER), g_level.prog_owner, 9);
            header[PH_CLASS] = static_cast<unsigned char>(cls);
            mem_obj_write(p, 0, header, PH_SIZE);
            for (int i = 0; i <= n; ++i) {
                // Offsets count from the start of the object. Two stored lines of 5 and 7 bytes
                // give PH_SIZE + 12, + 17 and + 24, the last being the end of the text, from which
                // the second line gets its length.
                int off = PH_SIZE + table + (i < n ? offsets[static_cast<size_t>(i)] : used);
                mem_obj_write(p, PH_SIZE + 4 * i, &off, 4);
            }
            mem_obj_write(p, PH_SIZE + table, scratch, used);
        }
    }
    mac_buf_release(scratch);
    return rc;
}

namespace {

int program_define() {
    char name[TOKEN_SIZE];
    tok_copy_bounded(name, tok_next(TOK_STD), sizeof name);
    if (!*name || *name == ',') return err_report(ERR_SYNTAX);
    if (var_check_name(name, 1)) return 198;
    g_accept.options = ACCEPT_OPTIONAL;
    // A definition takes a name and options only, so the other parts of a command are refused by
    // the parser.
    g_accept.varlist = g_accept.ifcond = g_accept.in = ACCEPT_NOT;
    int rc = syn_parse_std();
    if (rc) return rc;
    int cls = 0;
    int r = syn_opt_present("rclass", 1, 0);
    if (syn_opt_present("return", 1, 0)) r = 1;
    int e = syn_opt_present("eclass", 1, 0);
    int s = syn_opt_present("sclass", 1, 0);
    // The option is asked for only so that it counts as known. It leaves the class at 0, and
    // without this call it would be refused below as not allowed.
    syn_opt_present("nclass", 1, 0);
    char left[TOKEN_SIZE];
    if (syn_opt_pending_text(left, sizeof left)) return err_not_allowed(left);
    // When several class options are given, rclass goes before eclass and eclass before sclass.
    // The numbers are places in the table of program_list_one.
    if (r) cls = 1;
    else if (e) cls = 3;
    else if (s) cls = 2;
    return prog_define_body(name, cls, nullptr);
}

// The buffer must hold 32 bytes. Two names of 8 characters with the dot and the zero byte need 18.
void prog_display_name(HeapObject* p, char* out) {
    char name[9], own[9];
    mem_obj_get_name(p, name);
    prog_owner(p, own);
    if (*own) std::snprintf(out, 32, "%s.%s", own, name);
    else std::snprintf(out, 32, "%s", name);
}

int program_dir() {
    if (*tok_next(TOK_STD)) return err_report(ERR_SYNTAX);
    long long total = 0;
    char oname[9];
    int value = 0;
    for (HeapObject* p = mem_obj_next(nullptr, oname, OBJ_PROGRAM, &value); p;
         p = mem_obj_next(p, oname, OBJ_PROGRAM, &value)) {
        char shown[32];
        prog_display_name(p, shown);
        unsigned size = mem_obj_size(p);
        total += size;
        // A nonzero result from the output call ends the listing with code 1.
        if (out_printf("%-17s %3s %8u\n", shown, prog_header_int(p, PH_ADO_STAMP) ? "ado" : "", size))
            return 1;
    }
    if (total) {
        // The 22 blanks match the name, the mark and their spaces in the rows above (17 + 1 + 3 +
        // 1), so the total stands under the sizes.
        out_spaces(22);
        out_text("--------\n");
        out_spaces(22);
        out_printf("%8lld\n", total);
    }
    return 0;
}

int program_list_one(HeapObject* p) {
    out_newline();
    OutStyleGuard style(STYLE_TEXT);
    char shown[32];
    prog_display_name(p, shown);
    out_text(shown);
    static const char* const cls[4] = {"", ", rclass", ", sclass", ", eclass"};
    // The mask keeps the index within the table's four entries.
    out_text(cls[prog_class(p) & 3]);
    out_text(":\n");
    int n = mem_obj_value(p);
    char line[CMD_BUF_SIZE];
    for (int i = 0; i < n; ++i) {
        if (!prog_body_line(p, i, line, sizeof line)) continue;
        // The byte is read as unsigned, since an indent above 127 could otherwise come out
        // negative.
        int lead = static_cast<unsigned char>(line[0]);
        out_printf("%3d. ", i + 1);
        out_spaces(lead);
        // The text starts after the count byte.
        if (out_text(line + 1) || out_newline()) return 1;
    }
    return 0;
}

int program_list() {
    std::vector<std::string> names;
    for (const char* t = tok_next(TOK_STD); *t; t = tok_next(TOK_STD)) names.emplace_back(t);
    bool all = names.empty() || (names.size() == 1 && names[0] == "_all");
    char oname[9];
    int value = 0;
    if (!all) {
        // Each name is looked for before anything is shown, so one unknown name gives an error and
        // no partial listing.
        for (const std::string& n : names) {
            bool found = false;
            for (HeapObject* p = mem_obj_next(nullptr, oname, OBJ_PROGRAM, &value); p && !found;
                 p = mem_obj_next(p, oname, OBJ_PROGRAM, &value))
                found = n == oname;
            if (!found) return err_name(5, n.c_str());
        }
    }
    for (HeapObject* p = mem_obj_next(nullptr, oname, OBJ_PROGRAM, &value); p;
         p = mem_obj_next(p, oname, OBJ_PROGRAM, &value)) {
        char own[9];
        prog_owner(p, own);
        bool show = false;
        // Without names, or with _all, only programs that stand on their own are shown, and owned
        // helpers are left out.
        if (all) show = !*own;
        else {
            // A name also matches as an owner, so naming a program lists its helpers with it.
            for (const std::string& n : names) show = show || n == oname || n == own;
        }
        if (show && program_list_one(p)) return 1;
    }
    return 0;
}

int program_drop() {
    std::vector<std::string> names;
    for (const char* t = tok_next(TOK_STD); *t; t = tok_next(TOK_STD)) names.emplace_back(t);
    if (names.empty()) return err_required("name or _all");
    if (names.size() == 1 && names[0] == "_all") {
        // Freeing a program also frees those it owns, so the place in the walk can no longer be
        // relied on. The walk starts again after each drop and ends when a full pass finds nothing
        // that may go. Running programs stay.
        for (bool again = true; again;) {
            again = false;
            char oname[9];
            int value = 0;
            for (HeapObject* p = mem_obj_next(nullptr, oname, OBJ_PROGRAM, &value); p;
                 p = mem_obj_next(p, oname, OBJ_PROGRAM, &value)) {
                char own[9];
                prog_owner(p, own);
                if (!*own && !prog_header_int(p, PH_RUNNING)) {
                    prog_free_with_owned(p);
                    again = true;
                    break;
                }
            }
        }
        return 0;
    }
    // All names are checked before the first drop, so an unknown one leaves every program in
    // place.
    for (const std::string& n : names) {
        if (!prog_find_exact(n.c_str(), "")) return err_name(5, n.c_str());
    }
    for (const std::string& n : names) prog_drop(n.c_str());
    return 0;
}

}  // namespace

int cmd_program(int) {
    char word[TOKEN_SIZE];
    tok_copy_bounded(word, tok_next(TOK_STD), sizeof word);
    // The shortest forms are "de" for define and "l" for list, while dir and drop must be written
    // in full, so "d" alone is a syntax error.
    if (*word && syn_abbrev_match(word, "define", 2)) return program_define();
    if (std::strcmp(word, "dir") == 0) return program_dir();
    if (*word && syn_abbrev_match(word, "drop", 4)) return program_drop();
    if (*word && syn_abbrev_match(word, "list", 1)) return program_list();
    return err_report(ERR_SYNTAX);
}

int cmd_do(int mode) { return prog_run_do(mode); }
