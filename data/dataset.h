// The dataset in memory: its record, the storage types and the cell store.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "data/missing.h"
#include "engine/limits.h"
#include "engine/memory.h"

// The sort key holds variable numbers ending with 0.
constexpr int SORT_KEY_SLOTS = MAX_VARS + 1;
constexpr int VAR_FORMAT_SIZE = 12;    // 11 characters and a NUL
constexpr int DATA_LABEL_SIZE = 81;    // 80 characters and a NUL

// Storage types: one byte, the same code in memory and in data files.
using StorageType = unsigned char;
enum : StorageType {
    ST_BYTE = 'b',
    ST_INT = 'i',
    ST_LONG = 'l',
    ST_FLOAT = 'f',
    ST_DOUBLE = 'd'
};
// strn is 127 + n for n = 1 to 80, so the top bit marks a string type.
constexpr int ST_STR_BASE = 127;
constexpr int STR_MAX = 80;
constexpr StorageType st_str(int n) { return static_cast<StorageType>(ST_STR_BASE + n); }
constexpr bool var_type_is_string(StorageType t) { return (t & 0x80) != 0; }
// The width n of a strn type.
constexpr int var_type_str_len(StorageType t) { return t - ST_STR_BASE; }

// The float missing code as a bit pattern (2^127), and the double's (2^1023).
constexpr uint32_t MISSING_FLOAT_BITS = 0x7F000000u;
constexpr uint64_t MISSING_DOUBLE_BITS = 0x7FE0000000000000ull;

struct Dataset {
    int nvar = 0;                            // 0 to 2048; variables count from 1
    int nobs = 0;                            // observations count from 1
    char label[DATA_LABEL_SIZE] = {};        // data label, empty when none
    unsigned char changed = 0;               // data differ from what was last saved or read
    int16_t sort_key[SORT_KEY_SLOTS] = {};   // variables the data are sorted by, ending with 0
    // The variable table: parallel arrays indexed by variable number - 1.
    char name[MAX_VARS][VAR_NAME_SIZE] = {};
    StorageType type[MAX_VARS] = {};
    char format[MAX_VARS][VAR_FORMAT_SIZE] = {};
    char vlabel[MAX_VARS][VAR_NAME_SIZE] = {};   // value-label name, empty when none
    int32_t offset[MAX_VARS] = {};               // byte offset in the observation record
};
extern Dataset g_ds;

// Committed variables. g_committed_vars counts the variables that outlive
// the command now running. prog_dispatch sets it to g_ds.nvar before each
// command; prog_dispatch_command, which every way of running a command goes
// through, calls dat_set_nvar(g_committed_vars) once it returns, failed or
// not, which drops every variable above the count.
// So a command adds its work variables and a new variable it is still
// filling above the count, and commits them only when nothing can fail any
// more, by setting the count to g_ds.nvar (dat_mark_added_changed does it
// and marks the data changed); a failure midway leaves the dataset as it
// was. A command that drops or renumbers variables sets the count to the
// new number (dat_drop_var_numbers does it). The expression compiler finds
// only committed variables, so an expression never reads a variable that
// its own command is making. Under by the count that the last group kept
// (g_by_kept_nvar) is applied when the loop ends. Every change of the
// count goes through dat_set_committed.

// ---------------------------------------------------------------- types

// Size in bytes of a storage type: 1, 2, 4, 4, 8, or n for strn.
int var_type_size(StorageType t);
// True for byte, int and long.
bool var_type_is_integer(StorageType t);

// The unbiased binary exponent of *x: the 11 exponent bits minus 1023
// (-1023 for zero and denormals, 1024 for infinities and NaN).
inline int num_exponent(const double* x) {
    uint64_t bits;
    std::memcpy(&bits, x, sizeof bits);
    return static_cast<int>((bits >> 52) & 0x7FF) - 1023;
}
void num_int_to_double(double* dest, int32_t n);

// ---------------------------------------------------------------- cells
// Variable v and observation i count from 1; neither is checked.

inline unsigned char* dat_cell_addr(int v, int i) {
    return g_mem.data_base + static_cast<int64_t>(g_mem.slot[i - 1]) * g_mem.width + g_ds.offset[v - 1];
}

// Reads a cell of the given type at p as a double; every missing code gives
// MISSING, and a string type gives MISSING.
inline double dat_read_num(const unsigned char* p, StorageType t) {
    switch (t) {
    case ST_BYTE: {
        int8_t b = static_cast<int8_t>(*p);
        return b == MISSING_BYTE ? MISSING : b;
    }
    case ST_INT: {
        int16_t s;
        std::memcpy(&s, p, sizeof s);
        return s == MISSING_INT ? MISSING : s;
    }
    case ST_LONG: {
        int32_t l;
        std::memcpy(&l, p, sizeof l);
        return l == MISSING_LONG ? MISSING : l;
    }
    case ST_FLOAT: {
        float f;
        std::memcpy(&f, p, sizeof f);
        return f == MISSING_FLOAT ? MISSING : static_cast<double>(f);
    }
    case ST_DOUBLE: {
        double d;
        std::memcpy(&d, p, sizeof d);
        return d;
    }
    default:
        return MISSING;
    }
}

inline double dat_get_num(int v, int i) { return dat_read_num(dat_cell_addr(v, i), g_ds.type[v - 1]); }

// Stores x converted to v's type: out-of-range values become the type's
// missing code, integer types truncate toward zero, float rounds to nearest
// with ties away from zero. Nothing for a string variable. Returns the
// number of bytes stored.
int dat_put_num(int v, int i, double x);

namespace dat_detail {
// Range limits by binary exponent: a value whose exponent reaches the limit
// is out of range for the integer type; float keeps exponents -120 to 124.
constexpr int EXP_LIMIT_BYTE = 7;
constexpr int EXP_LIMIT_INT = 15;
constexpr int EXP_LIMIT_LONG = 31;
constexpr int EXP_FLOAT_TINY = -120;
constexpr int EXP_FLOAT_HUGE = 124;

// x rounded to single precision with ties away from zero. x lies in the
// normal float range here, so adding half a float unit to the magnitude
// and dropping the 29 bits a float does not keep gives the result exactly.
inline float round_to_float(double x) {
    constexpr int DROPPED_BITS = 52 - 23;
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const uint64_t sign = bits & 0x8000000000000000ull;
    uint64_t mag = bits & ~0x8000000000000000ull;
    mag += 1ull << (DROPPED_BITS - 1);
    mag &= ~((1ull << DROPPED_BITS) - 1);
    bits = sign | mag;
    double r;
    std::memcpy(&r, &bits, sizeof r);
    return static_cast<float>(r);
}
}  // namespace dat_detail

// dat_write_num for a numeric type known where it is called, so that a
// loop over many cells of one type has the conversion inline.
template <StorageType T>
inline int dat_write_num_as(unsigned char* p, double x) {
    using namespace dat_detail;
    if constexpr (T == ST_DOUBLE) {
        std::memcpy(p, &x, sizeof x);
        return 8;
    } else {
        const int e = num_exponent(&x);
        if constexpr (T == ST_FLOAT) {
            float f = e < EXP_FLOAT_TINY ? 0.0f : e > EXP_FLOAT_HUGE ? MISSING_FLOAT : round_to_float(x);
            std::memcpy(p, &f, sizeof f);
            return 4;
        } else if constexpr (T == ST_LONG) {
            int32_t l = e >= EXP_LIMIT_LONG ? MISSING_LONG : static_cast<int32_t>(x);
            std::memcpy(p, &l, sizeof l);
            return 4;
        } else if constexpr (T == ST_INT) {
            int16_t s = e >= EXP_LIMIT_INT ? MISSING_INT : static_cast<int16_t>(x);
            std::memcpy(p, &s, sizeof s);
            return 2;
        } else {
            static_assert(T == ST_BYTE);
            int8_t b = e >= EXP_LIMIT_BYTE ? MISSING_BYTE : static_cast<int8_t>(x);
            *p = static_cast<unsigned char>(b);
            return 1;
        }
    }
}
// Writes x converted to the type at p; the bytes stored (0 for strings).
int dat_write_num(unsigned char* p, StorageType t, double x);

// Copies the n bytes of a strn cell and a NUL into the buffer (n + 1 bytes);
// an empty text for a numeric variable. Returns the buffer.
char* dat_get_str(int v, int i, char* buffer);
// Stores the text in a strn cell, cut to n bytes; returns n, or 0 for a
// numeric variable (nothing stored).
int dat_put_str(int v, int i, const char* source);
// Whether string variable v holds text at observation i, as dat_get_str
// would read it (len is strlen(text)); false for a numeric variable.
bool dat_str_equals(int v, int i, const char* text, size_t len);

inline int32_t dat_get_long(int v, int i) {
    int32_t l;
    std::memcpy(&l, dat_cell_addr(v, i), sizeof l);
    return l;
}
inline int dat_set_long(int v, int i, int32_t value) {
    std::memcpy(dat_cell_addr(v, i), &value, sizeof value);
    return 4;
}
inline unsigned char dat_get_byte(int v, int i) { return *dat_cell_addr(v, i); }
inline void dat_set_byte(int v, int i, unsigned char value) { *dat_cell_addr(v, i) = value; }

// Whole-record copies of the first n bytes of observation i's record.
int dat_read_record(void* dest, int i, int n);
int dat_write_record(const void* source, int i, int n);
// Exchanges the slot entries of observations i and j.
inline void dat_swap_obs(int i, int j) {
    mem_slots_reordered(i > j ? i : j);
    int32_t t = g_mem.slot[i - 1];
    g_mem.slot[i - 1] = g_mem.slot[j - 1];
    g_mem.slot[j - 1] = t;
}

// ---------------------------------------------------------------- dataset

// Bytes of observation records that moving, removing, reordering and
// recasting variables have copied so far, for tests that count what such a
// command costs against the size of the data.
struct DatWork {
    uint64_t record_bytes = 0;
};
extern DatWork g_dat_work;

// Moves variable a to position b. 0, or 1 when no spare record can be made
// (nothing changed).
int dat_move_var(int a, int b);
// The new number of variable w when variable a moves to position b.
int dat_moved_number(int w, int a, int b);

// Stores the cell of type st at src into the cell of type dt at dst: the
// bytes as they are for the same type, a number converted to dt as
// dat_write_num converts it, a text cut to dt's width (the rest of the cell
// NUL), and a value crossing between text and number as the empty text or
// missing.
void dat_convert_cell(unsigned char* dst, StorageType dt, const unsigned char* src, StorageType st);

// One variable of a new layout: the variable of the current table whose
// name, attributes and values it takes, and its storage type.
struct VarPlace {
    int from;
    StorageType type;
};
// Lays the variables out anew, whatever the number of variables that move,
// go or change type: variable k of the new table (from 1) is variable
// places[k - 1].from of the current one with type places[k - 1].type, its
// values converted where the type differs (dat_convert_cell); variables not
// named are removed (their labels and characteristics are the caller's);
// no variable is named twice. Every record is rewritten once, through the
// scratch record after the last observation, from the first variable that
// moves or changes type on; a layout wider than the records widens them
// first (leaving the byte that an added variable leaves). A string
// variable whose width changes keeps the justification of its format
// (var_recast_format), one that becomes a number or a text takes the new
// type's default format; the sort key follows the variables and ends at
// the first one removed. Break is held during the pass, so the data are
// either as they were or wholly laid out anew. 0, or the data area's code
// (not reported) with nothing changed. *renumber, when given, receives
// each current variable's new number (0 when removed), indexed by the
// current number.
int dat_relayout(const VarPlace* places, int n, std::vector<int>* renumber = nullptr);
// Moves the listed variables to positions 1, 2, ... in list order, the
// others following in their order (a variable listed again keeps its first
// place; numbers outside the table are passed over), in one pass. 0, or
// the data area's code (not reported) with nothing changed; *renumber as
// for dat_relayout.
int dat_order_vars(const int* vars, int n, std::vector<int>* renumber = nullptr);
// Empties the dataset; k nonzero deletes the value-label sets too.
void dat_clear(int k = 0);
// Bytes of the heap that dat_clear(k) gives back: the dataset's variable
// labels, characteristics, value labels when k is set, and the file name
// globals.
int64_t dat_clear_heap_bytes(int k);
// Sets the number of variables back to n (the committed count), dropping
// the uncommitted ones; sort-key entries naming them go too.
void dat_set_nvar(int n);
// Sets the committed count of variables to n.
void dat_set_committed(int n);
// Adds observations up to n (more than the current number): makes room,
// fills every new cell with missing (numbers) or the empty text (strings),
// sets the marker "(e)" to 0 in them, sets the number of observations and
// keeps of the sort key what the new rows leave true. 0, or the failure
// code of the data area after its message.
int dat_set_obs(int n);

// A text reader that stops early (a Break, a read error) keeps only the
// observations whose every value it read: the data end at observation
// whole, the last one read whole (0: none), and the rows after it, begun
// for values never read, go.
inline void dat_end_at_read_whole(int whole) {
    if (g_ds.nobs > whole) g_ds.nobs = whole;
}

// The observation a text reader is filling from its file. It is added to the
// data when begun but counts only once all its values were read: a reader
// that stops inside it leaves through the guard's end, which takes it out
// again (dat_end_at_read_whole), so no row holds values that were never read.
class ObsBeingRead {
public:
    ObsBeingRead() = default;
    ~ObsBeingRead() {
        if (open_) dat_end_at_read_whole(index_ - 1);
    }
    ObsBeingRead(const ObsBeingRead&) = delete;
    ObsBeingRead& operator=(const ObsBeingRead&) = delete;

    // Makes room for one more observation and adds it; 0, or the data
    // area's code (not reported).
    int begin();
    // The number of the observation begun.
    int index() const { return index_; }
    // All its values were read: it stays when kept (the if-condition of the
    // command), else its slot is given back for the next one.
    void finish(bool kept);

private:
    int index_ = 0;
    bool open_ = false;
};

// The sort key: empty, or the variables the data are known to be sorted by.
inline void dat_sort_key_clear() { g_ds.sort_key[0] = 0; }
void dat_sort_key_set(const int* vars, int n);
// Drops each variable named again from vars[0..n), keeping its first place;
// returns the count left. A repeat adds nothing to an order or a key.
int dat_vars_distinct(int* vars, int n);

// The offset of the last variable plus its storage size; 0 without variables.
int var_used_width();
// Prepares the variable table for a new data area: its arrays are static,
// so only the sort key is cleared.
void var_table_alloc();

#include "data/variables.h"
