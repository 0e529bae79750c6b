// preserve and restore: the dataset kept in a temporary .dta copy.
#include "data/preserve.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/dataset.h"
#include "data/dta.h"
#include "data/dta_decode.h"
#include "engine/file_layer.h"
#include "engine/interp.h"
#include "engine/interp_state.h"
#include "engine/level_state.h"
#include "engine/macros.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/startup.h"
#include "engine/tempfiles.h"
#include "engine/tokenizer.h"
#include "engine/front_end.h"

namespace {

// The preserve handle is the current level's (g_level.preserve_state): -1
// when nothing is preserved at this level, else the number of the ordinary
// temporary file that holds the copy; the record below is the heap object
// named by it in decimal. A called program starts with none and its
// caller's handle comes back when it ends, so each level keeps its own copy.
int& g_handle = g_level.preserve_state;

// The preserve record: what the copy does not hold. Its payload is this
// fixed part followed by S_FN with its NUL; its value word is the length
// of S_FN plus 1. The data area's size is kept whole (64 bits), as a data
// area may pass 2 GB here.
constexpr int REC_AREA_SIZE = 0;     // int64: the data area's size
constexpr int REC_CHANGED = 8;       // byte: the changed flag at preserve time
constexpr int REC_SAVE = 9;          // byte: the data were to be saved
constexpr int REC_WRITTEN = 10;      // byte: the copy was written
constexpr int REC_FNDATE = 11;       // S_FNDATE, 18 bytes, empty when undefined
constexpr int REC_FIXED = 32;

struct PreserveRecord {
    int64_t area_size = 0;
    unsigned char changed = 0;
    unsigned char save = 0;
    unsigned char written = 0;
    char fndate[DTA_STAMP_SIZE] = {};
    std::string fn;
};

void handle_name(int handle, char* buffer) { std::snprintf(buffer, 16, "%d", handle); }

// Stores the record as the heap object of the handle's name; 0 or 950.
int store_record(int handle, const PreserveRecord& r) {
    std::string payload(REC_FIXED, '\0');
    std::memcpy(&payload[REC_AREA_SIZE], &r.area_size, sizeof r.area_size);
    payload[REC_CHANGED] = static_cast<char>(r.changed);
    payload[REC_SAVE] = static_cast<char>(r.save);
    payload[REC_WRITTEN] = static_cast<char>(r.written);
    std::memcpy(&payload[REC_FNDATE], r.fndate, DTA_STAMP_SIZE);
    payload += r.fn;
    payload += '\0';
    char name[16];
    handle_name(handle, name);
    mem_obj_free_named(name, OBJ_EST_PRESERVE);
    const int value = static_cast<int>(r.fn.size()) + 1;
    HeapObject* obj = mem_obj_create(name, OBJ_EST_PRESERVE, value, payload.data(), static_cast<int>(payload.size()));
    return obj ? 0 : ERR_HEAP_FULL;
}

// Reads the record of the handle; false when it is missing.
bool load_record(int handle, PreserveRecord* r) {
    char name[16];
    handle_name(handle, name);
    int value = 0;
    HeapObject* obj = mem_obj_find(name, OBJ_EST_PRESERVE, &value);
    if (!obj) return false;
    const int len = mem_obj_payload_len(obj);
    if (len < REC_FIXED + 1) return false;
    const unsigned char* p = mem_obj_payload(obj);
    std::memcpy(&r->area_size, p + REC_AREA_SIZE, sizeof r->area_size);
    r->changed = p[REC_CHANGED];
    r->save = p[REC_SAVE];
    r->written = p[REC_WRITTEN];
    std::memcpy(r->fndate, p + REC_FNDATE, DTA_STAMP_SIZE);
    r->fndate[DTA_STAMP_SIZE - 1] = 0;
    r->fn.assign(reinterpret_cast<const char*>(p + REC_FIXED), strnlen(reinterpret_cast<const char*>(p + REC_FIXED),
                                                                      static_cast<size_t>(len - REC_FIXED)));
    return true;
}

void free_record(int handle) {
    char name[16];
    handle_name(handle, name);
    mem_obj_free_named(name, OBJ_EST_PRESERVE);
}

// Puts back a global as it was: the saved text, or undefined when it was
// empty (the read of the copy set it to the copy's own name and date).
void put_back_global(const char* name, const char* text) {
    if (text[0]) mac_set(name, text);
    else mac_drop(name);
}

// The copy can be neither restored nor discarded safely: the user is told
// where it is, and the program ends, leaving the copy on disk to be read
// back with use.
[[noreturn]] void end_program(int code, const char* copy, int number) {
    file_temp_keep(number);
    // The name is shown even under capture or quietly: it is the only way
    // back to the data.
    g_out.level = LEVEL_ALL;
    out_styled_printf(STYLE_ERROR, "%d %s\n", code, copy);
    out_flush();
    win_message_box(0, "Error--Orvex Exiting:", "Check Results Window for filename");
    sys_shutdown(code);
    std::exit(code);
}

// Whether the copy's observations can find room once the data in memory
// are cleared: records as narrow as its variables allow, in the data area
// as it is, with the heap less the dataset's own objects. The copy's own
// labels are left out, so a copy judged too large is too large whatever
// they hold. 0, or 901 after its message; a copy that cannot be looked at
// is left to the read, which reports it.
int copy_fits(const char* copy) {
    char name[PATH_BUF];
    tok_copy_bounded(name, copy, PATH_BUF);
    const int fd = file_open(name, FOPEN_QUIET);
    if (fd < 0) return 0;
    DtaDecoder d;
    const bool typed = dta_decode_header(&d, dta_source_file(fd)) == 0 && dta_decode_types(&d) == 0;
    file_close(fd);
    const int nobs = d.header.nobs;
    if (!typed || d.header.nvar == 0 || nobs == 0) return 0;
    // A record wider than its variables, as the reader makes it, and no
    // narrower than any record.
    const int width = std::max(MEM_MIN_WIDTH, (d.desc.width + 2) & ~1);
    const int64_t heap = g_mem.heap_top - g_mem.heap_low - dat_clear_heap_bytes(1);
    MemLayout layout;
    if (width <= MEM_MAX_WIDTH && !mem_layout_with_heap(width, heap, &layout) && layout.capacity > nobs) return 0;
    return err_report(ERR_NO_ROOM_OBS);
}

// Reads the copy back into memory, quietly; 0 or the reader's code.
int read_copy(const char* copy) {
    const unsigned char level = g_out.level;
    g_out.level = LEVEL_SILENT;
    dat_clear(1);
    const int rc = dta_read(copy, 1, 1);
    g_out.level = level;
    return rc;
}

}  // namespace

bool dat_preserved() { return g_handle >= 0; }

int dat_preserve_handle() { return g_handle; }
void dat_preserve_handle_set(int handle) { g_handle = handle; }

int dat_preserve(int save) {
    if (g_handle >= 0) return err_report(ERR_PRESERVED);
    // The copy's number is the handle.
    char copy[PATH_BUF];
    file_next_temp_name(copy);
    const int c = file_temp_counter;
    PreserveRecord r;
    r.area_size = g_mem.allocated;
    r.changed = g_ds.changed;
    r.save = save ? 1 : 0;
    // Every requested copy is written, an empty dataset too, so that the
    // value-label sets and characteristics of an empty dataset come back.
    r.written = r.save;
    if (const char* d = mac_value_ptr("S_FNDATE")) tok_copy_bounded(r.fndate, d, DTA_STAMP_SIZE);
    if (const char* fn = mac_value_ptr("S_FN")) r.fn = fn;
    if (store_record(c, r)) return ERR_HEAP_FULL;
    if (r.written) {
        if (int rc = dta_write_copy(copy)) {
            free_record(c);
            return rc;
        }
    }
    g_handle = c;
    return 0;
}

int dat_restore(int mode) {
    if (g_handle < 0) return err_report(ERR_NOTHING_TO_RESTORE);
    char copy[PATH_BUF];
    file_temp_numbered(copy, g_handle);
    PreserveRecord r;
    if (!load_record(g_handle, &r)) end_program(1, copy, g_handle);
    if (!(mode & RESTORE_NOT)) {
        // A typed restore first makes sure the copy will find its room in
        // the data area as it is now, whatever its size when the data were
        // preserved, and fails with the data in memory and the copy as they
        // are, to be restored once room is made. The internal calls (the end
        // of a program, the data editor) go on regardless: their callers
        // cannot keep the copy for later.
        if (!(mode & RESTORE_INTERNAL) && r.written)
            if (int rc = copy_fits(copy)) return rc;
        // A Break while the copy is read back would leave neither the data
        // nor, on the second try, the session: it waits until the copy is in.
        BreakHold hold;
        if (r.written) {
            if (read_copy(copy) != 0) {
                // A smaller data area than the copy needs: back to the size
                // the data had when they were preserved, and once more.
                mem_set_size(r.area_size);
                if (read_copy(copy) != 0) end_program(2, copy, g_handle);
            }
            dat_set_committed(g_ds.nvar);
        } else if (r.save) {
            dat_clear(1);
        }
        put_back_global("S_FN", r.fn.c_str());
        put_back_global("S_FNDATE", r.fndate);
        g_ds.changed = r.changed;
    }
    if (!(mode & RESTORE_KEEP)) {
        if (r.written) file_erase(copy);
        free_record(g_handle);
        g_handle = -1;
    }
    return 0;
}

// ---------------------------------------------------------------- commands

int cmd_preserve(int) {
    syn_accept_options_only();
    if (int rc = syn_parse_std()) return rc;
    const int changed = syn_opt_present("changed", 2, 0);
    if (int rc = syn_opts_check()) return rc;
    // The end of this do-file or program restores the copy.
    return dat_preserve(!changed);
}

int cmd_restore(int mode) {
    if (mode) return dat_restore(mode | RESTORE_INTERNAL);
    syn_accept_options_only();
    if (int rc = syn_parse_std()) return rc;
    const int discard = syn_opt_present("not", 3, 0);
    const int keep = discard ? 0 : syn_opt_present("preserve", 4, 0);
    if (int rc = syn_opts_check()) return rc;
    if (int rc = dat_restore((discard ? RESTORE_NOT : 0) | (keep ? RESTORE_KEEP : 0))) return rc;
    // A Break held off while the copy was read is reported now, with the
    // data restored.
    return g_interp.break_flag ? 1 : 0;
}
