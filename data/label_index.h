// Value-label texts looked up by hash for commands that read many texts and
// may add new ones (input, infile, encode): the sets are built once, at the
// end of the command.
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

struct LabIndexSet;   // the texts of one set (label_index.cpp)

// One command's view of the value-label sets it reads: each set's texts and
// values are indexed on first use, and the texts the command adds are kept
// here, with the values they will have, until commit builds each set once.
// Nothing else may change the sets while the index is in use.
class LabTextIndex {
public:
    // With reserve, heap room for each set as it will be built is taken as
    // texts are added, so that a full heap shows at the text that does not
    // fit, as it would if the set were rebuilt for every text (for readers
    // that store observations between additions).
    explicit LabTextIndex(bool reserve);
    ~LabTextIndex();   // builds what commit has not built
    LabTextIndex(const LabTextIndex&) = delete;
    LabTextIndex& operator=(const LabTextIndex&) = delete;

    // The value of the text in the named set, the first in value order, or
    // the one the command added; false when it has none (also for an empty
    // name or no set).
    bool find(const char* name, std::string_view text, int32_t* value);
    // The value find gives the text, or else adds the text under the value
    // lab_add_next would give it now: the set's largest value (or the last
    // added) + 1, or 1 after negative values only and for a new set. 0 and
    // the value; else 134 (entries or values run out), 950 when the heap
    // has no room for the set with the text (after the allocator's
    // message), or 9270 for an empty name; the text is not added then.
    int add(const char* name, std::string_view text, int32_t* value);
    // Makes room in the named set's index for n more texts of about len
    // bytes in all, for a caller that knows how many it will add.
    void expect(const char* name, size_t n, size_t len);
    // Builds every set that has new texts, each once (creating the set when
    // needed). 0, or the code of lab_report_error after the first failure.
    int commit();

private:
    LabIndexSet* set_of(const char* name);
    int reserve_room(LabIndexSet* set, int64_t payload);

    std::vector<std::unique_ptr<LabIndexSet>> sets_;
    bool reserve_;
};
