// Tests of the value-label text index that readers add new texts through.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "data/label_index.h"
#include "data/value_labels.h"
#include "engine/memory.h"
#include "tests/unit/test_support.h"

namespace {

class LabIndexTest : public DataTest {
protected:
    void TearDown() override {
        DataTest::TearDown();
        if (enlarged_) {
            EXPECT_EQ(mem_set_size(MEM_DEFAULT_SIZE), 0);
        }
    }
    void enlarge() {
        ASSERT_EQ(mem_set_size(int64_t{16} << 20), 0);
        enlarged_ = true;
    }
    bool enlarged_ = false;
};

using Pairs = std::vector<std::pair<int32_t, std::string>>;

void make_set(const char* name, const Pairs& pairs) {
    HeapObject* set = lab_create(name, 0, 0);
    ASSERT_NE(set, nullptr);
    for (const auto& [v, t] : pairs) {
        const int at = lab_find_value(set, v, nullptr, 0);
        ASSERT_LT(at, 0);
        set = lab_insert_at(set, -at - 1, v, t.c_str());
        ASSERT_NE(set, nullptr);
    }
}

std::string payload_of(const char* name) {
    HeapObject* set = lab_find_set(name);
    return set ? std::string(reinterpret_cast<const char*>(mem_obj_payload(set)),
                             static_cast<size_t>(lab_payload_len(set)))
               : "(none)";
}

// The value a reader gets for a text when the set is rebuilt for every new
// text: the text's value, or a new one from lab_add_next; the failure code
// when there is none.
std::string one_at_a_time(const char* name, const std::string& text) {
    int32_t value = 0;
    if (lab_find_text(lab_find_set(name), text.c_str(), &value) == 0) return std::to_string(value);
    value = lab_add_next(name, text.c_str());
    return value != 0 ? std::to_string(value) : "r" + std::to_string(lab_last_error());
}

std::string through_index(LabTextIndex* index, const char* name, const std::string& text) {
    int32_t value = 0;
    if (index->find(name, text, &value)) return std::to_string(value);
    const int rc = index->add(name, text, &value);
    return rc == 0 ? std::to_string(value) : "r" + std::to_string(rc);
}

}  // namespace

// Reading texts through the index gives each the value that finding it in
// the set, or adding it when it is new, one text at a time gives; and the
// sets it builds once are those bytes for bytes. Texts go to two sets,
// "p" and "q", in turn as the case says.
TEST_F(LabIndexTest, GivesTheValuesAndSetsOfOneTextAtATime) {
    struct Case {
        const char* what;
        Pairs p, q;           // the sets before (empty: none)
        int big_p = 0;        // or a set of this many entries from 1
        std::vector<std::pair<char, std::string>> texts;
    };
    const Case cases[] = {
        {"new sets, repeats", {}, {}, 0,
         {{'p', "b"}, {'p', "a"}, {'p', "b"}, {'q', "b"}, {'q', "\xe9t\xe9"}, {'p', "c"}, {'q', "b"}, {'p', "a"}}},
        {"existing sets: a repeated text takes its first value, negative values",
         {{-3, "m"}, {7, "b"}, {9, "b"}, {12, "z"}}, {{-5, "x"}, {-1, "y"}}, 0,
         {{'p', "b"}, {'p', "new"}, {'q', "x"}, {'q', "w"}, {'p', "m"}, {'q', "w"}, {'p', "B"}, {'q', "y"}}},
        {"a value of 0 and an empty set", {{0, "zero"}}, {}, 0, {{'p', "zero"}, {'p', "one"}, {'q', "x"}}},
        {"values run out after 2147483647",
         {{INT32_MAX - 2, "top"}}, {}, 0,
         {{'p', "u"}, {'p', "v"}, {'p', "w"}, {'p', "u"}, {'p', "v"}, {'q', "w"}, {'p', "x"}}},
        {"the entry limit", {}, {{1, "one"}}, LAB_MAX_ENTRIES - 3,
         {{'p', "n1"}, {'p', "e7"}, {'p', "n2"}, {'q', "n1"}, {'p', "n3"}, {'p', "n4"}, {'p', "n2"}, {'p', "n5"}}},
    };
    enlarge();
    for (const Case& c : cases) {
        mem_obj_drop_type(OBJ_VALUE_LABEL);
        for (const char* name : {"onep", "idxp"}) {
            if (c.big_p) make_big_label_set(name, c.big_p, 1);
            else if (!c.p.empty()) make_set(name, c.p);
        }
        for (const char* name : {"oneq", "idxq"})
            if (!c.q.empty()) make_set(name, c.q);
        static int freed;
        mem_obj_on_release(OBJ_VALUE_LABEL, [](HeapObject*) { ++freed; });
        freed = 0;
        std::vector<std::string> want, got;
        {
            LabTextIndex index(true);
            for (const auto& [set, text] : c.texts) {
                want.push_back(one_at_a_time(set == 'p' ? "onep" : "oneq", text));
                got.push_back(through_index(&index, set == 'p' ? "idxp" : "idxq", text));
            }
            freed = 0;
            EXPECT_EQ(index.commit(), 0) << c.what;
            // Each set is built once: an existing one is freed once, a new
            // one is created empty and freed once.
            EXPECT_LE(freed, 2) << c.what;
        }
        mem_obj_on_release(OBJ_VALUE_LABEL, nullptr);
        EXPECT_EQ(got, want) << c.what;
        EXPECT_EQ(payload_of("idxp"), payload_of("onep")) << c.what;
        EXPECT_EQ(payload_of("idxq"), payload_of("oneq")) << c.what;
        // The room held for the sets is given back.
        EXPECT_EQ(mem_obj_find("idxp", OBJ_DISCARD), nullptr);
        EXPECT_EQ(mem_obj_find("idxq", OBJ_DISCARD), nullptr);
    }
}

// Readers take heap room for a set as its texts come, so a full heap shows
// at the text that does not fit (the allocator's message, the text not
// added) and every value given out is in the set once it is built; a new
// set holds at least as many texts as rebuilding it for every text would.
TEST_F(LabIndexTest, AFullHeapShowsAtTheTextThatDoesNotFit) {
    const auto text_of = [](int i) { return "text number " + std::to_string(i) + std::string(2000, 'x'); };
    // Texts added one at a time until the heap is full.
    int one = 0;
    while (lab_add_next("one", text_of(one + 1).c_str()) != 0) ++one;
    ASSERT_EQ(lab_last_error(), LAB_ERR_HEAP);
    ASSERT_GT(one, 100);
    mem_obj_free_named("one", OBJ_VALUE_LABEL);
    take();

    LabTextIndex index(true);
    int added = 0;
    int32_t value = 0;
    int rc = 0;
    while ((rc = index.add("idx", text_of(added + 1), &value)) == 0) {
        ++added;
        ASSERT_EQ(value, added);
    }
    EXPECT_EQ(rc, LAB_ERR_HEAP);
    EXPECT_EQ(take(), "insufficient memory for value label idx\n");
    EXPECT_GE(added, one);
    // The texts added before are still found; the one refused is not.
    EXPECT_TRUE(index.find("idx", text_of(added), &value));
    EXPECT_EQ(value, added);
    EXPECT_FALSE(index.find("idx", text_of(added + 1), &value));
    EXPECT_EQ(index.commit(), 0);
    EXPECT_EQ(take(), "");
    HeapObject* set = lab_find_set("idx");
    ASSERT_EQ(lab_count(set), added);
    EXPECT_EQ(lab_text_to_value(set, text_of(added).c_str()), added);
}
