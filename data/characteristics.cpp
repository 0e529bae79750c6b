// Characteristic store: named texts of variables and of the dataset.
#include "data/characteristics.h"

#include <cstring>

#include "engine/memory.h"
#include "engine/messages.h"

namespace {

// The payload: the name in 9 bytes, then the text and its NUL.
constexpr int TEXT_AT = CHAR_NAME_SIZE;

// The text need not end in a NUL within len, since the terminator is written here. A size of 9
// with a len of 12 copies 8 bytes and puts the NUL at buffer[8]; a null buffer or a size of 0
// writes nothing.
void copy_bounded(char* buffer, int size, const char* text, int len) {
    if (!buffer || size <= 0) return;
    if (len > size - 1) len = size - 1;
    std::memcpy(buffer, text, static_cast<size_t>(len));
    buffer[len] = 0;
}

}  // namespace

const char* dat_char_text(HeapObject* ch) {
    return reinterpret_cast<const char*>(mem_obj_payload(ch)) + TEXT_AT;
}

// The search for the NUL stops at the payload's end. The text "abc" has a payload of 13 bytes, so
// room is 4 and the result 3; a payload with nothing past the name field gives 0.
int dat_char_text_len(HeapObject* ch) {
    const int room = mem_obj_payload_len(ch) - TEXT_AT;
    return room > 0 ? static_cast<int>(strnlen(dat_char_text(ch), static_cast<size_t>(room))) : 0;
}

HeapObject* dat_char_find(const char* owner, const char* name, int* length) {
    // The heap indexes characteristics by owner and name, newest first.
    int word = 0;
    HeapObject* ch = mem_obj_find_second(owner, OBJ_CHAR, name, &word);
    if (length) *length = ch ? word : 0;
    return ch;
}

char* dat_char_get(const char* owner, const char* name, char* buffer, int size) {
    dat_char_get_bounded(owner, name, buffer, size);
    return buffer;
}

HeapObject* dat_char_get_bounded(const char* owner, const char* name, char* buffer, int length) {
    HeapObject* ch = dat_char_find(owner, name, nullptr);
    if (ch) copy_bounded(buffer, length, dat_char_text(ch), dat_char_text_len(ch));
    else if (buffer && length > 0) buffer[0] = 0;
    return ch;
}

int dat_char_set(const char* owner, const char* name, const char* text) {
    // The old object goes before the new one is allocated, so a failure below leaves the
    // characteristic absent. The text must not lie in the old object, as it is read only
    // afterwards.
    mem_obj_free(dat_char_find(owner, name, nullptr));
    const size_t len = text ? std::strlen(text) : 0;
    // A null or empty text ends here, which makes setting it a plain deletion.
    if (len == 0) return 0;
    // The payload size must fit the heap's size word.
    if (len > static_cast<size_t>(INT32_MAX - 64 - TEXT_AT)) return ERR_HEAP_FULL;
    // For "abc" this is 3 + 9 + 1 = 13 bytes, while the value word passed below is 4.
    const int n = static_cast<int>(len) + TEXT_AT + 1;
    HeapObject* ch = mem_obj_alloc(owner, OBJ_CHAR, static_cast<int>(len) + 1, n);
    if (!ch) return ERR_HEAP_FULL;
    char* p = reinterpret_cast<char*>(mem_obj_payload(ch));
    // The name field is zeroed first so that no leftover heap bytes follow a short name into a
    // .dta file.
    std::memset(p, 0, CHAR_NAME_SIZE);
    mem_obj_set_second_name(ch, name);
    std::memcpy(p + TEXT_AT, text, len + 1);
    return 0;
}

HeapObject* dat_char_next(HeapObject* previous, const char* owner, char* out_owner, char* out_name,
                          char* out_text, int text_size) {
    char obj_owner[CHAR_NAME_SIZE];
    // An owner's characteristics are chained by its name: the step skips
    // every other owner's.
    HeapObject* ch = nullptr;
    if (!owner) ch = mem_obj_next(previous, obj_owner, OBJ_CHAR, nullptr);
    else if (std::strlen(owner) < CHAR_NAME_SIZE) ch = mem_obj_find_next(previous, owner, OBJ_CHAR);
    if (ch) {
        mem_obj_get_name(ch, obj_owner);
        if (out_owner) std::memcpy(out_owner, obj_owner, CHAR_NAME_SIZE);
        // The scan stops at 8 bytes, so a name is terminated in out_name even if its field holds
        // no NUL.
        if (out_name) copy_bounded(out_name, CHAR_NAME_SIZE, reinterpret_cast<const char*>(mem_obj_payload(ch)),
                                   static_cast<int>(strnlen(reinterpret_cast<const char*>(mem_obj_payload(ch)),
                                                            CHAR_NAME_SIZE - 1)));
        if (out_text) copy_bounded(out_text, text_size, dat_char_text(ch), dat_char_text_len(ch));
    }
    return ch;
}

void var_drop_attributes(const char* name) {
    // The objects are gathered before any is freed, because the walk goes on from the object it
    // found last.
    std::vector<HeapObject*> drop;
    var_attribute_objects(name, &drop);
    mem_obj_free_list(&drop);
}

// Appends without emptying out, so one list can gather the objects of several variables.
void var_attribute_objects(const char* name, std::vector<HeapObject*>* out) {
    for (int kind : {OBJ_VAR_LABEL, OBJ_CHAR}) {
        if (!name) {
            mem_obj_list_kind(kind, out);
        } else if (std::strlen(name) <= 8) {
            // Names compare whole: a longer name names no object.
            for (HeapObject* o = mem_obj_find(name, kind); o; o = mem_obj_find_next(o, name, kind))
                out->push_back(o);
        }
    }
}
