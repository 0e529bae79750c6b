// Data area and object heap.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/limits.h"

// Object kinds of the heap.
enum ObjKind : int {
    OBJ_VALUE_LABEL = 1, OBJ_GLOBAL_MACRO = 2, OBJ_VARLIST = 3, OBJ_LAST_COMMAND = 4,
    OBJ_EST = 5, OBJ_VAR_LABEL = 6, OBJ_PROGRAM = 7, OBJ_DISCARD = 8,
    OBJ_MATRIX = 9, OBJ_MATRIX_ROWS = 10, OBJ_MATRIX_COLS = 11, OBJ_CMD_BUFFER = 12,
    OBJ_CONSTRAINT = 13, OBJ_SAVED_GRAPH = 14, OBJ_SCALAR = 15, OBJ_EST_PRESERVE = 16,
    OBJ_POPUP = 17, OBJ_CHAR = 18, OBJ_POSTFILE = 19, OBJ_TEMP_MATRIX = 20,
    OBJ_R_SCALAR = 21, OBJ_R_MACRO = 22, OBJ_R_MATRIX = 23,
    OBJ_E_SCALAR = 26, OBJ_E_MACRO = 27, OBJ_E_MATRIX = 28,
    OBJ_S_MACRO = 31, OBJ_PENDING_CMDLINE = 33, OBJ_BYOBS = 34,
    OBJ_LOCAL_MACRO = 20000
};

// A heap object lives in the data area: a 20-byte header (size, kind,
// value word, 8-byte name) followed by its payload. Callers hold pointers to
// the header and use the accessors below.
struct HeapObject;
constexpr int HEAP_HEADER = 20;

// Sizes of the data area: the default block and the smallest one allowed.
constexpr int64_t MEM_DEFAULT_SIZE = 1048576;
constexpr int64_t MEM_MIN_SIZE = 102400;
// Bytes of a record when a data area is first laid out.
constexpr int MEM_START_WIDTH = 200;
// The widest observation record and the most variables a record can hold.
constexpr int MEM_MAX_WIDTH = 8192;
// The narrowest record a layout takes.
constexpr int MEM_MIN_WIDTH = 4;
constexpr int MEM_MAX_VARS = MAX_VARS;

// Results of mem_set_size other than 0.
enum MemSizeFail : int {
    MEM_SIZE_TOO_SMALL = 3,    // below MEM_MIN_SIZE, or fewer than 20 slots
    MEM_SIZE_LAYOUT = 4,       // no layout: more slots than a 32-bit count holds
    MEM_SIZE_NO_MEMORY = 5,    // no block given, or the block cannot hold the heap
    MEM_SIZE_MATSIZE = 6,      // the matsize probe failed
    MEM_SIZE_TEMP_CREATE = 7,  // the spill file could not be created
    MEM_SIZE_TEMP_IO = 8       // the spill file could not be written or read back
};

struct MemoryArea {
    int64_t requested = 0;      // 0 at load means 1,048,576 bytes
    int64_t allocated = 0;
    unsigned char* block = nullptr;
    int32_t* slot = nullptr;    // observation i lives in record slot[i]
    int slots = 0;              // entries of the slot array ("tmaxobs")
    unsigned char* data_base = nullptr;
    unsigned char* heap_top = nullptr;
    unsigned char* heap_low = nullptr;
    int64_t data_size = 0;
    int capacity = 0;           // records that fit ("maxobs")
    int width = 200;            // bytes per record, even, 4 to 8192
    int vars_for_width = 200;
    int max_vars = MAX_VARS;
    int n_repart = 0;
    int n_shift = 0;
    unsigned char* freed_mark = nullptr;  // highest end of an object freed since reset
    // Every slot index from this one up names its own record. Code that
    // reorders slot entries below n raises it to n (mem_slots_reordered), so
    // the allocator and the clearing of data touch only the reordered part
    // of the slot array, never the whole of it.
    int ordered_from = 0;
};
extern MemoryArea g_mem;

// Work done by the memory manager, for tests that count it: slot entries
// visited by compaction and resets, and heap objects visited by lookups,
// iteration and frees.
struct MemWork {
    uint64_t slots = 0;
    uint64_t objects = 0;
};
extern MemWork g_mem_work;

// Declares that slot entries below n may have been reordered.
inline void mem_slots_reordered(int n) {
    if (n > g_mem.ordered_from) g_mem.ordered_from = n;
}
// Makes every slot entry name its own record again (no data may be in memory).
void mem_slots_in_order();

struct MemStats {
    int64_t total = 0;        // heap top - slot array start - 16
    int64_t below_heap = 0;   // heap low mark - slot array start - 16
    int64_t heap_used = 0;    // heap top - heap low mark
    int used_width = 0;       // bytes of a record that the variables use
};

struct MemLayout {
    int slots = 0;
    unsigned char* data_base = nullptr;
    int64_t data_size = 0;
    int capacity = 0;          // never more than slots; may be negative when the heap does not fit
    int vars_for_width = 0;
};

int mem_set_size(int64_t size);
void mem_stats(MemStats* stats);
bool mem_layout_for_width(int width, MemLayout* layout);  // true on failure
// The layout of records of that width were the heap to hold heap_used
// bytes (the objects it holds now, less those about to be freed, say);
// true on failure.
bool mem_layout_with_heap(int width, int64_t heap_used, MemLayout* layout);
int mem_repartition(int dw, int dn);
int mem_max_obs();
int mem_max_width();
int mem_max_vars();
int mem_make_room_obs(int n);
int mem_make_room_width(int n);
// Narrows the width so that an object of b bytes fits above the observations.
int mem_make_room_heap(int64_t b);
// Makes every slot index below k hold a record below k, moving observations
// as needed; nonzero (after "System failure") when that is impossible.
int mem_compact_slots(int k);
// Moves the records of the observations from one layout to another; 0 or 9999.
int mem_move_records(unsigned char* old_base, unsigned char* new_base, int old_width,
                     int new_width, int used_width);
// Copies the first len bytes of records 0 .. n-1 from the old layout to the
// new one in place, in an order that never overwrites a record not yet moved.
void mem_copy_records(unsigned char* old_base, unsigned char* new_base, int old_width,
                      int new_width, int len, int n);

// The record of observation i (from 0).
inline unsigned char* mem_record(int i) {
    return g_mem.data_base + static_cast<int64_t>(g_mem.slot[i]) * g_mem.width;
}

HeapObject* mem_obj_alloc(const char* name, int kind, int value, int payload_len);
// True when an object of payload_len bytes fits above the observations'
// records as they are laid out now, so that mem_obj_alloc would take it
// without narrowing the records; changes nothing and prints nothing.
bool mem_obj_fits(int64_t payload_len);
HeapObject* mem_obj_create(const char* name, int kind, int value, const void* data, int n);
HeapObject* mem_obj_find(const char* name, int kind, int* value = nullptr);
HeapObject* mem_obj_find_est(const char* name);
HeapObject* mem_obj_get(const char* name, int kind, int* value, void* buffer, int n);
int mem_obj_read(HeapObject* obj, int offset, void* buffer, int n);
int mem_obj_write(HeapObject* obj, int offset, const void* buffer, int n);
HeapObject* mem_obj_copy(const char* dest_name, int dest_kind, const char* src_name, int src_kind, bool reuse);
HeapObject* mem_obj_next(HeapObject* previous, char* name_buffer, int kind, int* out_word);
// The next object after previous (null: the newest) of that kind and exact
// name, towards the oldest; null at the end. Costs the same however many
// other objects there are.
HeapObject* mem_obj_find_next(HeapObject* previous, const char* name, int kind, int* value = nullptr);
// Characteristics (kind 18) begin their payload with a second name of 8
// bytes, NUL-padded. The newest object of that kind, name and second name,
// or null; costs the same however many others the name has.
HeapObject* mem_obj_find_second(const char* name, int kind, const char* second, int* value = nullptr);
// Writes the second name of such an object (at most 8 characters) and
// indexes it by that name. A new object's second name is empty.
void mem_obj_set_second_name(HeapObject* obj, const char* second);
// Appends every object of the kind, newest first.
void mem_obj_list_kind(int kind, std::vector<HeapObject*>* out);
// Appends every object whose name begins with the two characters of the
// prefix (such as "__", the temporary names), newest first.
void mem_obj_list_prefix(const char* prefix, std::vector<HeapObject*>* out);
// Frees the objects (each once) in one batch.
void mem_obj_free_list(std::vector<HeapObject*>* objs);
void mem_obj_free(HeapObject* obj);
// A function run on every object of a kind just before it is freed, however
// it is freed (one at a time, in a batch, by kind): it finishes what the
// object holds (a postfile's buffered observations) and neither allocates
// nor frees heap objects. Registered by the layer that owns the kind.
using MemObjRelease = void (*)(HeapObject* obj);
void mem_obj_on_release(int kind, MemObjRelease fn);
void mem_obj_free_named(const char* name, int kind);
void mem_obj_batch_begin();
void mem_obj_free_batched(HeapObject* obj);
void mem_obj_batch_end();
void mem_obj_drop_type(int kind);
void mem_obj_set_type(HeapObject* obj, int kind);
void mem_obj_set_name(HeapObject* obj, const char* name);
void mem_obj_set_value(HeapObject* obj, int value);
int mem_obj_kind(const HeapObject* obj);
unsigned mem_obj_size(const HeapObject* obj);
int mem_obj_value(const HeapObject* obj);
unsigned char* mem_obj_payload(HeapObject* obj);
int mem_obj_payload_len(const HeapObject* obj);   // size - 20
char* mem_obj_get_name(const HeapObject* obj, char* buffer);  // 9 bytes
// Prints the full-heap message for an object of that kind and name.
void mem_report_full(int kind, const char* name);
// The kind's name in the full-heap message; null for kinds without one.
const char* mem_kind_name(int kind);
// Formats the full-heap message (line end included) into a buffer of at
// least 64 bytes and returns it.
char* mem_format_full(int kind, const char* name, char* buffer);

int mem_dump_heap(int fd);
int mem_reload_heap(int fd);
bool sys_phys_memory(uint64_t* total, uint64_t* available);

