// Tests of the .dta decoder over bytes in memory: files built by an
// independent writer decoded section by section, records in blocks, and
// the writer's descriptor encoding read back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/dta.h"
#include "data/dta_decode.h"
#include "data/missing.h"
#include "tests/fuzz/dta_builder.h"
#include "tests/unit/test_support.h"

namespace {

using dta_build::build_file;
using dta_build::Bytes;
using dta_build::sample_spec;

double num_at(const unsigned char* rec, int offset, StorageType t) { return dat_read_num(rec + offset, t); }

// Every release in both byte orders, one record a block: the values come out
// in this machine's order, old missing doubles as the missing value.
TEST(DtaDecode, SectionsOfEveryReleaseAndOrder) {
    for (int release = 102; release <= 108; ++release) {
        for (bool big : {false, true}) {
            SCOPED_TRACE(std::to_string(release) + (big ? " big" : " little"));
            const Bytes b = build_file(sample_spec(release, big));
            DtaDecoder d;
            ASSERT_EQ(dta_decode_header(&d, dta_source_memory(b.data(), b.size())), 0);
            EXPECT_EQ(d.header.nvar, 6);
            EXPECT_EQ(d.header.nobs, 3);
            EXPECT_STREQ(d.header.label, "a label");
            ASSERT_EQ(dta_decode_descriptors(&d), 0);
            EXPECT_STREQ(d.desc.name_of(1), release < 107 ? "a.b" : "a_b");
            EXPECT_STREQ(d.desc.name_of(6), "s");
            EXPECT_EQ(d.desc.width, 1 + 2 + 4 + 4 + 8 + 5);
            EXPECT_EQ(d.desc.sort_key, (std::vector<int>{2, 4}));
            EXPECT_STREQ(d.desc.vlabel_of(1), "yesno");
            EXPECT_STREQ(d.desc.label_of(1), "byte variable");
            std::vector<DtaChar> chars;
            ASSERT_EQ(dta_decode_chars(&d, &chars), 0);
            ASSERT_EQ(chars.size(), release >= 105 ? 2u : 0u);
            if (!chars.empty()) {
                EXPECT_STREQ(chars[1].owner, "i");
                EXPECT_STREQ(chars[1].name, "note1");
                EXPECT_EQ(chars[1].text, "int note");
            }
            const double expect[5][3] = {{1, MISSING, -127}, {-300, MISSING, 32766}, {100000, MISSING, -2147483647},
                                         {1.5, MISSING, -2.5}, {3.25, MISSING, 1e300}};
            std::vector<unsigned char> rec(static_cast<size_t>(d.desc.width));
            for (int i = 0; i < 3; ++i) {
                int got = 0;
                ASSERT_EQ(dta_decode_records(&d, rec.data(), 1, &got), 0);
                ASSERT_EQ(got, 1);
                for (int v = 0; v < 5; ++v)
                    EXPECT_EQ(num_at(rec.data(), d.desc.offset[static_cast<size_t>(v)], d.desc.type[static_cast<size_t>(v)]),
                              expect[v][i])
                        << v << "," << i;
            }
            EXPECT_EQ(d.converted[5], release < 108 ? 1 : 0);
            int got = 1;
            ASSERT_EQ(dta_decode_records(&d, rec.data(), 1, &got), 0);
            EXPECT_EQ(got, 0);
            DtaLabelTable t;
            bool more = false;
            ASSERT_EQ(dta_decode_label(&d, &t, &more), 0);
            ASSERT_TRUE(more);
            EXPECT_STREQ(t.name, "yesno");
            if (release >= 106) {
                ASSERT_EQ(dta_label_payload(&d, &t), 0);
                int32_t n = 0;
                std::memcpy(&n, t.payload.data(), 4);
                EXPECT_EQ(n, 2);
            } else {
                EXPECT_EQ(t.values, (std::vector<int16_t>{0, 1}));
            }
            ASSERT_EQ(dta_decode_label(&d, &t, &more), 0);
            EXPECT_FALSE(more);
        }
    }
}

// Records come in blocks of whole records, the last one short; a file that
// ends inside the records is refused before any is handed out.
TEST(DtaDecode, RecordsInBlocks) {
    const Bytes b = build_file(dta_build::wide_spec(108, 3, 10));
    DtaDecoder d;
    ASSERT_EQ(dta_decode_header(&d, dta_source_memory(b.data(), b.size())), 0);
    ASSERT_EQ(dta_decode_descriptors(&d), 0);
    std::vector<DtaChar> chars;
    ASSERT_EQ(dta_decode_chars(&d, &chars), 0);
    unsigned char buffer[4 * 3];
    std::vector<int> blocks;
    for (int got = 1; got > 0;) {
        ASSERT_EQ(dta_decode_records(&d, buffer, 4, &got), 0);
        if (got) {
            blocks.push_back(got);
            EXPECT_EQ(buffer[0], blocks.size() * 4 - 3);
        }
    }
    EXPECT_EQ(blocks, (std::vector<int>{4, 4, 2}));

    const Bytes cut(b.begin(), b.end() - 1);
    ASSERT_EQ(dta_decode_header(&d, dta_source_memory(cut.data(), cut.size())), 0);
    ASSERT_EQ(dta_decode_descriptors(&d), 0);
    EXPECT_EQ(dta_decode_chars(&d, &chars), 610);
}

// What the writer encodes, the decoder reads back; texts are cut to their
// fields and the sort key ends at an entry past the variables.
TEST(DtaDecode, EncodedDescriptorsReadBack) {
    DtaDescriptors in;
    in.type = {ST_BYTE, st_str(3)};
    in.name = {'x', 0, 0, 0, 0, 0, 0, 0, 0, 's', 't', 'r', 0, 0, 0, 0, 0, 0};
    in.sort_key = {2, 1, 5};
    in.format.assign(2 * VAR_FORMAT_SIZE, 0);
    std::strcpy(in.format.data(), "%9.2f");
    std::strcpy(in.format.data() + VAR_FORMAT_SIZE, "%-3s");
    in.label_size = 100;
    in.label.assign(200, 0);
    std::memset(in.label.data(), 'a', 99);
    for (int release : {105, 108}) {
        SCOPED_TRACE(release);
        const Bytes header = build_file([&] {
            dta_build::FileSpec s;
            s.release = release;
            s.vars = {{'b', "x", "", "", ""}, {130, "str", "", "", ""}};
            return s;
        }());
        const size_t head = release == 108 ? 109 : 60;
        Bytes file(header.begin(), header.begin() + static_cast<long>(head));
        const std::vector<unsigned char> desc = dta_encode_descriptors(in, release);
        file.insert(file.end(), desc.begin(), desc.end());
        file.insert(file.end(), {0, 0, 0});
        DtaDecoder d;
        ASSERT_EQ(dta_decode_header(&d, dta_source_memory(file.data(), file.size())), 0);
        ASSERT_EQ(dta_decode_descriptors(&d), 0);
        EXPECT_STREQ(d.desc.name_of(2), "str");
        EXPECT_EQ(d.desc.type[1], st_str(3));
        EXPECT_EQ(d.desc.sort_key, (std::vector<int>{2, 1}));
        EXPECT_STREQ(d.desc.format_of(1), "%9.2f");
        EXPECT_STREQ(d.desc.vlabel_of(1), "");
        EXPECT_EQ(std::string(d.desc.label_of(1)), std::string(release == 108 ? 80 : 31, 'a'));
        EXPECT_STREQ(d.desc.label_of(2), "");
        std::vector<DtaChar> chars;
        EXPECT_EQ(dta_decode_chars(&d, &chars), 0);
    }
}

// A stored sort list that names a variable again (as earlier writers stored
// sort x x) is the key up to the repeat; an entry past the variables is
// still refused.
TEST(DtaDecode, SortListWithARepeatEndsThere) {
    struct Row {
        std::vector<int> stored;   // entries after them are 0
        int rc;
        std::vector<int> key;
    };
    const Row rows[] = {
        {{1, 1}, 0, {1}},
        {{2, 1, 2}, 0, {2, 1}},   // fills every slot: no 0 after it
        {{2, 2, 1}, 0, {2}},
        {{1, 2}, 0, {1, 2}},
        {{1, 3}, 610, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::PrintToString(r.stored));
        dta_build::FileSpec s;
        s.vars = {{'b', "x", "%8.0g", "", ""}, {'b', "y", "%8.0g", "", ""}};
        s.rows = {{1, 2}, {0, 0}};
        s.sort = r.stored;
        const Bytes b = build_file(s);
        DtaDecoder d;
        ASSERT_EQ(dta_decode_header(&d, dta_source_memory(b.data(), b.size())), 0);
        ASSERT_EQ(dta_decode_descriptors(&d), r.rc);
        if (r.rc == 0) {
            EXPECT_EQ(d.desc.sort_key, r.key);
        }
    }
}

}  // namespace
