// Tests of saved results, return, scalar, display, confirm and the mark commands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/missing.h"
#include "engine/display_cmd.h"
#include "engine/interp.h"
#include "engine/macros.h"
#include "engine/memory.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/programs.h"
#include "engine/results.h"
#include "engine/settings.h"
#include "engine/small_cmds.h"
#include "engine/tempfiles.h"
#include "engine/tokenizer.h"
#include "tests/unit/test_support.h"

namespace {

// No saved results, scalars or program levels before and after each test.
class ResultsTest : public DataTest {
protected:
    // The base set-up runs before the clearing and the base tear-down after it, so the clearing
    // calls work between the two.
    void SetUp() override {
        DataTest::SetUp();
        clear_results();
    }
    void TearDown() override {
        clear_results();
        DataTest::TearDown();
    }
    // A failed ASSERT between enter_level and leave_level ends the test with the level still
    // raised, so the level and the program class are put back here as well as the stores. Ordinary
    // matrices and global macros are not dropped by name here; a test that makes lasting ones
    // frees them itself.
    static void clear_results() {
        g_level.local_level = LOCAL_LEVEL_BASE;
        g_level.prog_class = 0;
        res_clear_r_result();
        res_clear_e();
        res_clear_s();
        mem_obj_drop_type(OBJ_SCALAR);
    }

    // The text printed since the last call, without carriage returns.
    std::string output() {
        // Taking the text also empties it, so a bare output() call throws away what earlier
        // commands printed and the next comparison sees only the command under test.
        std::string plain;
        for (char c : take())
            if (c != '\r') plain += c;
        return plain;
    }
    // The lookup leaves its find in g_res_found and the fetch reads it from there, so the two
    // calls must stay together. The lookup's return code is ignored: a name that is not found
    // comes back as "".
    static std::string text_of(int cls, const char* name) {
        res_lookup(cls, name);
        char buf[200];
        res_fetch_text(buf, sizeof buf);
        return buf;
    }
    // A stored matrix object of rows x cols (full storage, no elements needed
    // for the names and dimensions the tests look at).
    static void make_matrix(const char* name, int kind, int16_t rows, int16_t cols) {
        // The header is four zero bytes, then the row count at offset 4 and the column count at
        // offset 6, each in two bytes; the listings read the dimensions from there. The ASSERT
        // returns from this helper alone, so after a failure the calling test still runs on.
        unsigned char payload[8] = {};
        std::memcpy(payload + 4, &rows, sizeof rows);
        std::memcpy(payload + 6, &cols, sizeof cols);
        ASSERT_NE(mem_obj_create(name, kind, 1, payload, sizeof payload), nullptr);
    }
    // Simulates entering a program level and leaving it as an r-class (or
    // other) program.
    int enter_level() {
        // The counter is read on entry as a mark. The caller hands it back to leave_level, which
        // uses it to tell the temporary names made inside the level from earlier ones.
        ++g_level.local_level;
        return prog_temp_counter;
    }
    int leave_level(int mark, int rclass) {
        // The objects are dropped while the level is still the inner one, because a level's locals
        // and pending results are stored under types counted from its number. The value returned
        // is the state of the r() flags after the program's end.
        int state = prog_drop_temp_objects(mark, rclass);
        --g_level.local_level;
        return state;
    }

};

// Scalars go to the fast array until it holds RES_FAST of them, and later ones become heap
// objects. Lookup, listing and clearing have to cover both places.
TEST_F(ResultsTest, TwentyFastScalarsThenHeapScalars) {
    for (int i = 1; i <= 25; ++i) res_post_r_scalar(("s" + std::to_string(i)).c_str(), i * 10);
    EXPECT_EQ(res_r_fast_count(), RES_FAST);
    EXPECT_EQ(res_r_flags(), RES_R_FAST_OPEN | RES_R_IN_HEAP);
    for (int i = 1; i <= 25; ++i) {
        std::string n = "s" + std::to_string(i);
        // The find functions return a code for the sort of entry: 15 for a scalar, 9 for a matrix,
        // 20000 for a macro and 0 for no entry. Where it was found is in g_res_found.kind, 1 for
        // the fast array and 3 for the heap.
        ASSERT_EQ(res_find_r(n.c_str()), 15) << n;
        EXPECT_EQ(g_res_found.kind, i <= RES_FAST ? 1 : 3) << n;
        EXPECT_EQ(res_fetch_double(), i * 10) << n;
    }
    EXPECT_EQ(res_find_r("s26"), 0);
    // The listing shows every one of them.
    ASSERT_EQ(run(cmd_return, "list"), 0);
    std::string out = output();
    for (int i = 1; i <= 25; ++i)
        EXPECT_NE(out.find("r(s" + std::to_string(i) + ")"), std::string::npos) << i;
    res_clear_r();
    // One name from each place: s1 was in the fast array and s25 in the heap.
    EXPECT_EQ(res_find_r("s1"), 0);
    EXPECT_EQ(res_find_r("s25"), 0);
    EXPECT_EQ(res_r_flags(), 0);
}

// Posting appends without looking for the name, so both entries count. A lookup stops at the
// first, and an update changes that same one: the value found goes from 1 to 7 while the 2 stays
// hidden behind it. Pending results differ, as a second definition there replaces the first.
TEST_F(ResultsTest, RepeatedNameKeepsBothAndFindsTheFirst) {
    res_post_r_scalar("a", 1);
    res_post_r_scalar("a", 2);
    EXPECT_EQ(res_r_fast_count(), 2);
    res_find_r("a");
    EXPECT_EQ(res_fetch_double(), 1);
    res_update_r_scalar("a", 7);
    res_find_r("a");
    EXPECT_EQ(res_fetch_double(), 7);
}

TEST_F(ResultsTest, FetchTextAndNumber) {
    res_post_r_scalar("half", 0.5);
    res_post_r_scalar("big", 123456789);
    res_post_r_scalar("miss", MISSING);
    ASSERT_EQ(res_post_r_macro("num", "12.5"), 0);
    ASSERT_EQ(res_post_r_macro("word", "hello world"), 0);
    // An empty macro is accepted with return code 0, and it then reads back as "", just as an
    // unknown name does.
    EXPECT_EQ(res_post_r_macro("none", ""), 0);
    make_matrix("A", RES_R_MATRIX, 2, 3);
    EXPECT_EQ(text_of(RES_CLASS_R, "half"), ".5");
    EXPECT_EQ(text_of(RES_CLASS_R, "big"), "123456789");
    EXPECT_EQ(text_of(RES_CLASS_R, "miss"), ".");
    EXPECT_EQ(text_of(RES_CLASS_R, "word"), "hello world");
    EXPECT_EQ(text_of(RES_CLASS_R, "A"), "matrix");
    EXPECT_EQ(text_of(RES_CLASS_R, "none"), "");
    EXPECT_EQ(text_of(RES_CLASS_R, "toolongname"), "");
    // A macro's text is cut to the buffer.
    res_find_r("word");
    // Six bytes hold five characters and the terminator, so "hello world" is cut after "hello".
    char small[6];
    res_fetch_text(small, sizeof small);
    EXPECT_STREQ(small, "hello");

    double v = 0;
    res_find_r("num");
    // Both fetches read the entry of the last find. fetch_number converts a macro's text, so
    // "12.5" gives 12.5 and code 0, while fetch_double takes scalars alone and gives MISSING for
    // the same entry.
    EXPECT_EQ(res_fetch_number(&v), 0);
    EXPECT_EQ(v, 12.5);
    EXPECT_EQ(res_fetch_double(), MISSING);   // a macro is no scalar
    res_find_r("word");
    // Code 1 means the entry has no numeric value, either because the text is not a number, as
    // here, or because the entry is a matrix, as with A below.
    EXPECT_EQ(res_fetch_number(&v), 1);
    res_find_r("half");
    EXPECT_EQ(res_fetch_number(&v), 0);
    EXPECT_EQ(v, 0.5);
    res_find_r("A");
    EXPECT_EQ(res_fetch_number(&v), 1);
}

TEST_F(ResultsTest, ClearingResultsEmptiesNumberedValues) {
    g_result[0] = 1;
    g_result[20] = 3;
    res_post_r_scalar("N", 4);
    ASSERT_EQ(res_post_r_macro("m", "x"), 0);
    res_clear_r_result();
    for (double r : g_result) EXPECT_EQ(r, MISSING);
    EXPECT_EQ(res_find_r("N"), 0);
    EXPECT_EQ(res_find_r("m"), 0);
    // The store is asked directly for a first object of this type; null shows that the macro
    // itself is gone, beyond its name no longer being found.
    EXPECT_EQ(mem_obj_next(nullptr, nullptr, RES_R_MACRO, nullptr), nullptr);
}

TEST_F(ResultsTest, EstimationStore) {
    for (int i = 1; i <= 22; ++i)
        ASSERT_EQ(res_post_e_scalar(("e" + std::to_string(i)).c_str(), i), 0);
    ASSERT_EQ(res_post_e_macro("cmd", "regress"), 0);
    EXPECT_EQ(res_get_e_scalar("e2"), 2);
    EXPECT_EQ(res_get_e_scalar("e22"), 22);
    // Reading an entry of the wrong sort is no error: a macro asked for as a scalar gives MISSING,
    // and an absent macro gives "".
    EXPECT_EQ(res_get_e_scalar("cmd"), MISSING);
    char buf[80];
    EXPECT_STREQ(res_get_e_macro("cmd", buf, sizeof buf), "regress");
    EXPECT_STREQ(res_get_e_macro("nosuch", buf, sizeof buf), "");

    // Dropping from the fast array moves the later entries down.
    res_drop_e("e1");
    EXPECT_EQ(res_find_e("e1"), 0);
    // e20 stood behind the dropped entry, so finding its own value shows that names and values
    // moved down together.
    EXPECT_EQ(res_get_e_scalar("e20"), 20);
    ASSERT_EQ(res_replace_e_scalar("e21", 210), 0);
    EXPECT_EQ(res_get_e_scalar("e21"), 210);
    ASSERT_EQ(res_replace_e_macro("cmd", "logit"), 0);
    EXPECT_STREQ(res_get_e_macro("cmd", buf, sizeof buf), "logit");

    // Moving the fast scalars into the heap keeps every value.
    ASSERT_EQ(res_e_scalars_to_store(), 0);
    res_find_e("e5");
    // Kind 3 is a heap entry, so e5 is now found there with its value unchanged.
    EXPECT_EQ(g_res_found.kind, 3);
    EXPECT_EQ(res_fetch_double(), 5);

    res_drop_e_scalars_macros();
    EXPECT_EQ(res_find_e("e5"), 0);
    EXPECT_EQ(res_find_e("cmd"), 0);
}

TEST_F(ResultsTest, ClearingEstimatesDropsTheirGlobalsAndObjects) {
    // Besides the e() entries, clearing resets these two globals to 0, drops the OBJ_EST objects
    // and takes the macros and matrices whose names begin with S_E_. S_keep and usermat lack that
    // prefix and must survive.
    g_est_kind = 4;
    g_est_ts_names = 9;
    ASSERT_EQ(res_post_e_scalar("N", 10), 0);
    ASSERT_EQ(mac_set("S_E_cmd", "logit"), 0);
    ASSERT_EQ(mac_set("S_keep", "kept"), 0);
    make_matrix("_b", OBJ_EST, 1, 3);
    make_matrix("S_E_mat", OBJ_MATRIX, 1, 1);
    make_matrix("usermat", OBJ_MATRIX, 1, 1);
    res_clear_e();
    EXPECT_EQ(g_est_kind, 0);
    EXPECT_EQ(g_est_ts_names, 0);
    EXPECT_EQ(res_find_e("N"), 0);
    EXPECT_EQ(mac_value_ptr("S_E_cmd"), nullptr);
    EXPECT_STREQ(mac_value_ptr("S_keep"), "kept");
    EXPECT_EQ(mem_obj_find("_b", OBJ_EST), nullptr);
    EXPECT_EQ(mem_obj_find("S_E_mat", OBJ_MATRIX), nullptr);
    EXPECT_NE(mem_obj_find("usermat", OBJ_MATRIX), nullptr);
    // res_clear_e has rightly left these two alone, so the test removes them itself.
    mac_drop("S_keep");
    mem_obj_free_named("usermat", OBJ_MATRIX);
}

TEST_F(ResultsTest, PairedEntriesFallBackToTheirGlobals) {
    char buf[RES_PAIR_BUF];
    // Each paired value lives in an e() entry and in an S_E_ global, and the getter prefers the
    // entry. With the global alone set, the getter has to fall back on it.
    ASSERT_EQ(mac_set("S_E_vce", "Robust"), 0);
    EXPECT_STREQ(res_get_vcetype(buf), "Robust");
    // Replacing writes both halves, as the getter and the direct look at the global show.
    ASSERT_EQ(res_replace_vcetype("Jackknife"), 0);
    EXPECT_STREQ(res_get_vcetype(buf), "Jackknife");
    EXPECT_STREQ(mac_value_ptr("S_E_vce"), "Jackknife");

    ASSERT_EQ(res_post_clustvar("firm"), 0);
    EXPECT_STREQ(res_get_clustvar(buf), "firm");
    res_drop_clustvar();
    EXPECT_STREQ(res_get_clustvar(buf), "");

    // The count is posted as a number but read back as text, from either half of the pair.
    ASSERT_EQ(res_post_nclust(7), 0);
    EXPECT_STREQ(res_get_nclust(buf), "7");
    EXPECT_STREQ(mac_value_ptr("S_E_cn"), "7");
    // This drops the e() half alone, so the getter still finds 7 in the global. It takes
    // res_drop_nclust to remove both halves and leave "".
    res_drop_e("N_clust");
    EXPECT_STREQ(res_get_nclust(buf), "7");   // from S_E_cn
    res_drop_nclust();
    EXPECT_STREQ(res_get_nclust(buf), "");
    res_clear_e();
    EXPECT_EQ(mac_value_ptr("S_E_vce"), nullptr);
}

TEST_F(ResultsTest, PendingResultsBecomeRResultsOfAnRClassProgram) {
    res_post_r_scalar("old", 1);
    ASSERT_EQ(res_post_r_macro("oldm", "x"), 0);
    // Pending results belong to a program level, so one is entered before they are posted.
    int mark = enter_level();
    ASSERT_EQ(res_post_pending_scalar("N", 5), 0);
    ASSERT_EQ(res_macro_define(4, "name", "hello"), 0);
    // While the program runs its pending results are apart from r(): N is found among the first
    // and not among the second.
    EXPECT_EQ(res_find_pending("N"), 15);
    EXPECT_EQ(res_find_r("N"), 0);
    // A second definition of a name replaces the first.
    ASSERT_EQ(res_post_pending_scalar("name", 3), 0);
    EXPECT_EQ(res_find_pending("name"), 15);
    // The name goes from macro to scalar and back to macro. The codes 15 and then 20000 show that
    // a definition also replaces one of the other sort, so a pending name has a single meaning.
    ASSERT_EQ(res_macro_define(4, "name", "hello"), 0);
    EXPECT_EQ(res_find_pending("name"), 20000);

    // Leaving as an r-class program empties the old r() and turns the pending entries into the new
    // one. They are heap objects, so RES_R_IN_HEAP is the sole flag set and the fast array is not
    // open.
    EXPECT_EQ(leave_level(mark, 1), RES_R_IN_HEAP);
    EXPECT_EQ(res_find_r("old"), 0);
    EXPECT_EQ(res_find_r("oldm"), 0);
    EXPECT_EQ(text_of(RES_CLASS_R, "N"), "5");
    EXPECT_EQ(text_of(RES_CLASS_R, "name"), "hello");
    EXPECT_EQ(res_find_pending("N"), 0);
}

TEST_F(ResultsTest, ProgramEndsAndTheRResultsTheyLeave) {
    // An r-class program that returned nothing leaves r() empty, even the
    // fast entries of the commands it ran.
    res_post_r_scalar("before", 1);
    int mark = enter_level();
    res_post_r_scalar("inner", 2);
    // A state of 0 means r() has neither fast nor heap entries.
    EXPECT_EQ(leave_level(mark, 1), 0);
    EXPECT_EQ(res_find_r("before"), 0);
    EXPECT_EQ(res_find_r("inner"), 0);
    EXPECT_EQ(res_r_fast_count(), 0);

    // Any other program keeps r() and drops what return built.
    res_post_r_scalar("kept", 3);
    mark = enter_level();
    ASSERT_EQ(res_post_pending_scalar("lost", 4), 0);
    leave_level(mark, 0);
    EXPECT_EQ(text_of(RES_CLASS_R, "kept"), "3");
    EXPECT_EQ(res_find_r("lost"), 0);
    // A leftover pending scalar would not show up as r(lost), so the inner level's own type is
    // searched: the base level, plus one for the level entered, plus the offset for pending
    // scalars.
    EXPECT_EQ(mem_obj_next(nullptr, nullptr, LOCAL_LEVEL_BASE + 1 + RES_PENDING_SCALAR, nullptr),
              nullptr);
}

TEST_F(ResultsTest, ProgramEndDropsItsLocalsAndTemporaryObjects) {
    make_matrix("keepme", OBJ_MATRIX, 1, 1);
    int mark = enter_level();
    // A macro name that begins with an underscore is local to the current level, and it is stored
    // under that level's number as its type.
    ASSERT_EQ(mac_set("_loc", "x"), 0);
    char tmp[9];
    prog_temp_name(tmp);
    // Both scalars are made inside the level, but only the one with a generated name is temporary.
    // The one called "user" must outlive the program.
    ASSERT_EQ(exp_scalar_set(tmp, 1), 0);
    ASSERT_EQ(exp_scalar_set("user", 2), 0);
    leave_level(mark, 1);
    EXPECT_EQ(mem_obj_find("_loc", LOCAL_LEVEL_BASE + 1), nullptr);
    double v = 0;
    // The last argument 0 asks for the code without the "not found" message.
    EXPECT_EQ(exp_scalar_get(tmp, &v, 0), 111);
    EXPECT_EQ(exp_scalar_get("user", &v, 0), 0);
    EXPECT_NE(mem_obj_find("keepme", OBJ_MATRIX), nullptr);
    mem_obj_free_named("keepme", OBJ_MATRIX);
}

TEST_F(ResultsTest, ReturnAddKeepsWhatIsAlreadyPending) {
    int mark = enter_level();
    // return add refuses with 151 unless the program's class is 1.
    g_level.prog_class = 1;
    ASSERT_EQ(res_post_pending_scalar("N", 100), 0);
    res_clear_r_result();
    res_post_r_scalar("N", 1);
    res_post_r_scalar("mean", 2);
    ASSERT_EQ(res_post_r_macro("cmd", "summ"), 0);
    make_matrix("V", RES_R_MATRIX, 2, 2);
    // The row names are a separate object under the same name, which has to travel with the matrix
    // through both moves.
    make_matrix("V", RES_R_ROWS, 0, 0);
    // N is pending as 100 and in r() as 1; the pending value wins, so r(N) is 100 at the end. The
    // other names have no rival and come over as they are.
    ASSERT_EQ(run(cmd_return, "add"), 0);
    // The entries are moved and not copied, so r() is empty after the add.
    EXPECT_EQ(res_find_r("mean"), 0);
    EXPECT_EQ(res_r_flags(), 0);
    EXPECT_EQ(leave_level(mark, 1), RES_R_IN_HEAP);
    EXPECT_EQ(text_of(RES_CLASS_R, "N"), "100");
    EXPECT_EQ(text_of(RES_CLASS_R, "mean"), "2");
    EXPECT_EQ(text_of(RES_CLASS_R, "cmd"), "summ");
    EXPECT_EQ(res_find_r("V"), 9);
    EXPECT_NE(mem_obj_find("V", RES_R_ROWS), nullptr);
}

TEST_F(ResultsTest, ReturnMatrixMovesTheUserMatrix) {
    int mark = enter_level();
    g_level.prog_class = 1;
    make_matrix("A", OBJ_MATRIX, 2, 3);
    // Row and column names are objects of their own types, and the move has to take them along
    // with the matrix.
    make_matrix("A", OBJ_MATRIX_ROWS, 0, 0);
    make_matrix("A", OBJ_MATRIX_COLS, 0, 0);
    ASSERT_EQ(run(cmd_return, "matrix R A"), 0);
    EXPECT_EQ(mem_obj_find("A", OBJ_MATRIX), nullptr);
    EXPECT_EQ(mem_obj_find("A", OBJ_MATRIX_COLS), nullptr);
    EXPECT_EQ(res_find_pending("R"), 9);
    // The first call moved A away, so the same line now fails with 111.
    EXPECT_EQ(run(cmd_return, "matrix R A"), 111);
    EXPECT_EQ(output(), "A not found\n");
    EXPECT_EQ(run(cmd_return, "matrix R B extra"), 198);
    leave_level(mark, 1);
    g_level.prog_class = 0;
    EXPECT_EQ(res_find_r("R"), 9);
    output();
    ASSERT_EQ(run(cmd_return, "list"), 0);
    // The dimensions come from the header that make_matrix wrote, carried through the pending set
    // into r().
    EXPECT_EQ(output(), "\nmatrices:\n       r(R)        : 2 x 3\n");
    ASSERT_EQ(run(cmd_return, "list R"), 0);
    EXPECT_EQ(output(), "matrix r(R)\n");
}

TEST_F(ResultsTest, ReturnSubcommandsAndClasses) {
    struct Case {
        int cls;
        const char* line;
        int rc;
    } cases[] = {
        {0, "scalar x = 1", 151}, {0, "local x y", 151},   {0, "add", 151},
        {0, "drop x", 151},       {1, "drop x", 9999},     {0, "dir", 9999},
        {1, "dir x", 198},        {1, "add x", 198},       {1, "clear x", 198},
        {1, "clear", 0},          {1, "junk", 198},        {1, "", 198},
        {1, "scalar 1x = 1", 198}, {1, "scalar x", 100},
    };
    // The cases run inside a level so that what they define is pending there and goes when the
    // level is left.
    int mark = enter_level();
    for (const Case& c : cases) {
        // The class decides before the subcommand does its work: "drop x" is 151 in class 0 but
        // 9999 in class 1. "dir" gives 9999 even in class 0, so it is not held to the class.
        g_level.prog_class = c.cls;
        EXPECT_EQ(run(cmd_return, c.line), c.rc) << c.line;
    }
    g_level.prog_class = 1;
    ASSERT_EQ(run(cmd_return, "scalar x = 2*3"), 0);
    EXPECT_EQ(res_find_pending("x"), 15);
    ASSERT_EQ(run(cmd_return, "clear"), 0);
    EXPECT_EQ(res_find_pending("x"), 0);
    leave_level(mark, 1);

    struct SCase {
        int cls;
        const char* line;
        int rc;
    } scases[] = {{0, "local a b", 153}, {0, "drop a", 153}, {2, "drop a", 9999},
                  {0, "clear x", 198},   {0, "clear", 0},   {0, "nothing", 198}};
    for (const SCase& c : scases) {
        // sreturn asks for class 2 and answers 153 otherwise, but its "clear" works in class 0
        // too.
        g_level.prog_class = c.cls;
        EXPECT_EQ(run(cmd_sreturn, c.line), c.rc) << c.line;
    }
    g_level.prog_class = 0;
}

TEST_F(ResultsTest, Listings) {
    res_post_r_scalar("N", 74);
    res_post_r_scalar("sd", 0.25);
    ASSERT_EQ(res_post_r_macro("cmd", "summarize"), 0);
    output();
    ASSERT_EQ(run(cmd_return, "list"), 0);
    EXPECT_EQ(output(),
              "\nscalars:\n"
              "       r(N)        =  74\n"
              "       r(sd)       =  .25\n"
              "\nmacros:\n"
              "       r(cmd)      : \"summarize\"\n");
    // Named entries are printed in the order asked for, each with its sort in front, and without
    // the headings of the full listing.
    ASSERT_EQ(run(cmd_return, "list cmd N"), 0);
    EXPECT_EQ(output(), "local r(cmd)      : \"summarize\"\nscalar r(N)        =  74\n");
    // The names are checked before anything is printed: N exists, yet the output holds the error
    // line alone.
    EXPECT_EQ(run(cmd_return, "list N nosuch"), 111);
    EXPECT_EQ(output(), "r(nosuch) not found\n");
    EXPECT_EQ(run(cmd_return, "list _all N"), 198);
    output();

    // e() lists its built-in coefficient vector and variance and e(sample).
    g_est_kind = 10;
    // The coefficients are stored here as 2 x 3 but listed as one row of 2 * 3 = 6, which agrees
    // with the 6 x 6 variance matrix.
    make_matrix("_b", OBJ_EST, 2, 3);
    make_matrix("VCE", OBJ_EST, 6, 6);
    // The flag is raised just for adding "(e)", the internal variable behind e(sample), and
    // lowered again at once.
    g_var_internal_add = 1;
    ASSERT_EQ(var_add("(e)", ST_BYTE), 0);
    g_var_internal_add = 0;
    ASSERT_EQ(res_post_e_scalar("N", 5), 0);
    // res_list is called directly and not through run, so the tokenizer is given an empty line
    // first: no names means the full listing. The second argument tells whether the "(e)" variable
    // exists.
    tok_set_input("");
    ASSERT_EQ(res_list(RES_CLASS_E, var_find_exact("(e)") > 0), 0);
    EXPECT_EQ(output(),
              "\nscalars:\n"
              "       e(N)        =  5\n"
              "\nmatrices:\n"
              "       e(b)        : 1 x 6\n"
              "       e(V)        : 6 x 6\n"
              "\nfunctions:\n"
              "       e(sample)\n");
}

TEST_F(ResultsTest, ScalarCommand) {
    ASSERT_EQ(run(cmd_scalar, "x = 2+2"), 0);
    ASSERT_EQ(run(cmd_scalar, "define y = 4"), 0);
    // "dir" is also a subcommand, but followed by "=" it is taken as the name of a scalar.
    ASSERT_EQ(run(cmd_scalar, "dir = 1"), 0);
    double v = 0;
    ASSERT_EQ(exp_scalar_get("x", &v, 1), 0);
    EXPECT_EQ(v, 4);
    ASSERT_EQ(exp_scalar_get("dir", &v, 1), 0);
    EXPECT_EQ(v, 1);
    output();
    ASSERT_EQ(run(cmd_scalar, "list x"), 0);
    EXPECT_EQ(output(), "         x =          4\n");
    EXPECT_EQ(run(cmd_scalar, "list nosuch"), 111);
    EXPECT_EQ(run(cmd_scalar, "drop"), 100);
    EXPECT_EQ(run(cmd_scalar, "x"), 100);
    EXPECT_EQ(run(cmd_scalar, "_b = 1"), 198);
    EXPECT_EQ(run(cmd_scalar, "x = 1 if 1"), 101);
    output();
    // With 1 as the last argument a missing scalar also prints its message, beside the code 111.
    EXPECT_EQ(exp_scalar_get("nosuch", &v, 1), 111);
    EXPECT_EQ(output(), "scalar nosuch not found\n");
    ASSERT_EQ(run(cmd_scalar, "drop x y"), 0);
    EXPECT_EQ(exp_scalar_get("x", &v, 0), 111);
    ASSERT_EQ(run(cmd_scalar, "drop _all"), 0);
    EXPECT_EQ(mem_obj_next(nullptr, nullptr, OBJ_SCALAR, nullptr), nullptr);

    // A new scalar replaces a matrix of its name.
    make_matrix("M", OBJ_MATRIX, 1, 1);
    ASSERT_EQ(exp_scalar_set("M", 3), 0);
    EXPECT_EQ(mem_obj_find("M", OBJ_MATRIX), nullptr);
}

TEST_F(ResultsTest, DisplayIntoABuffer) {
    // The buffer is filled up to the macro limit below, so it has to have the full MACRO_BUF size.
    std::vector<char> buf(MACRO_BUF);
    struct Case {
        const char* line;
        const char* text;
    } cases[] = {
        {"\"a\" _col(4) \"b\"", "a  b"},
        {"%5.1f 2.5 _skip(2) \"x\"", "  2.5  x"},
        {"_dup(2) %~6s \"ab\" \"|\"", "  ab    ab  |"},
        {"1/4, \"x\"", ".25 x"},
        {"`\"a \"q\" b\"'", "a \"q\" b"},
    };
    // In the first case "a" fills column 1 and _col(4) pads columns 2 and 3 before "b". In the
    // third, %~6s centres "ab" in six columns and _dup(2) writes that field twice. In the fourth,
    // the comma puts one blank between the two values.
    for (const Case& c : cases) {
        tok_set_input(c.line);
        ASSERT_EQ(cmd_display_buffer(buf.data()), 0) << c.line;
        EXPECT_STREQ(buf.data(), c.text) << c.line;
    }
    // The text went to the buffer alone and nothing was printed.
    EXPECT_EQ(output(), "");
    // Directives of the command alone are expressions here.
    tok_set_input("_newline");
    EXPECT_NE(cmd_display_buffer(buf.data()), 0);
    // Pieces that would pass the macro limit are dropped; blanks stop at it.
    tok_set_input("_dup(400) _dup(400) \"abc\" _skip(400) _dup(400) _dup(400) _skip(400)");
    ASSERT_EQ(cmd_display_buffer(buf.data()), 0);
    // The length is exactly MACRO_MAX: the text pieces at the front fit whole, and the blanks of
    // _skip fill the rest up to the limit, as the last character shows.
    EXPECT_EQ(std::strlen(buf.data()), static_cast<size_t>(MACRO_MAX));
    EXPECT_EQ(std::string(buf.data(), 6), "abcabc");
    EXPECT_EQ(buf[MACRO_MAX - 1], ' ');
}

TEST_F(ResultsTest, BuiltinNamesFollowTheVersion) {
    // The same names are asked for under two versions: "cp" is built in at 600 and not at 500,
    // "predict" the other way round. An abbreviation gives the full name, and a name that is not
    // built in gives null.
    g_set.version = 600;
    EXPECT_STREQ(prog_builtin_name("di"), "display");
    EXPECT_STREQ(prog_builtin_name("cp"), "cp");
    EXPECT_EQ(prog_builtin_name("predict"), nullptr);
    EXPECT_STREQ(prog_builtin_name("d"), "describe");
    EXPECT_EQ(prog_builtin_name("zz"), nullptr);
    g_set.version = 500;
    EXPECT_EQ(prog_builtin_name("cp"), nullptr);
    EXPECT_STREQ(prog_builtin_name("predict"), "predict");
}

// A dataset of five observations: w (weights), x (numbers) and s (texts).
class MarkTest : public ResultsTest {
protected:
    void SetUp() override {
        ResultsTest::SetUp();
        ASSERT_EQ(var_add("w", ST_DOUBLE), 0);
        ASSERT_EQ(var_add("x", ST_DOUBLE), 0);
        ASSERT_EQ(var_add("s", st_str(4)), 0);
        ASSERT_EQ(dat_set_obs(5), 0);
        const double w[] = {1, 2, 0, 3, 1};
        const double x[] = {1, MISSING, 3, 4, 5};
        const char* s[] = {"a", "b", "", "d", "e"};
        // Observations and variables are numbered from 1, in the order of the var_add calls, while
        // the arrays count from 0.
        for (int i = 1; i <= 5; ++i) {
            dat_put_num(1, i, w[i - 1]);
            dat_put_num(2, i, x[i - 1]);
            dat_put_str(3, i, s[i - 1]);
        }
        // The three variables are counted as committed, so that the tests can see whether a
        // command adds to that number or leaves it.
        g_committed_vars = g_ds.nvar;
    }
    std::string marker(const char* name) {
        // One digit for each observation, the first on the left. The variable must exist and hold
        // 0 or 1.
        int v = var_find_exact(name);
        std::string s;
        for (int i = 1; i <= g_ds.nobs; ++i) s += static_cast<char>('0' + static_cast<int>(dat_get_num(v, i)));
        return s;
    }
};

TEST_F(MarkTest, MarkFromIfInAndWeights) {
    // The range 2/5 leaves out observation 1. In the others x is missing, 3, 4 and 5, each above 2
    // since missing compares as larger than any number.
    ASSERT_EQ(run(cmd_mark, "m1 if x > 2 in 2/5"), 0);
    EXPECT_EQ(marker("m1"), "01111");   // missing counts as true
    EXPECT_EQ(g_ds.type[var_find_exact("m1") - 1], ST_BYTE);
    EXPECT_EQ(g_committed_vars, g_ds.nvar);
    // Observation 3 has weight 0 and is left out; the zero option in the next command keeps it.
    ASSERT_EQ(run(cmd_mark, "m2 [fw=w]"), 0);
    EXPECT_EQ(marker("m2"), "11011");
    ASSERT_EQ(run(cmd_mark, "m3 [fw=w], zero"), 0);
    EXPECT_EQ(marker("m3"), "11111");
    // Here x is the weight, and its missing value in observation 2 leaves that one out.
    ASSERT_EQ(run(cmd_mark, "m4 [aw=x]"), 0);
    EXPECT_EQ(marker("m4"), "10111");

    // Bad weights: nothing is committed.
    dat_put_num(1, 4, 2.5);
    int before = g_ds.nvar;
    EXPECT_EQ(run(cmd_mark, "m5 [fw=w]"), 401);
    EXPECT_EQ(g_committed_vars, before);
    dat_put_num(1, 4, -1);
    EXPECT_EQ(run(cmd_mark, "m6 [aw=w]"), 402);
    // Variables beyond the earlier count are removed, so that the next mark starts from the
    // committed ones.
    dat_set_nvar(before);
    ASSERT_EQ(run(cmd_mark, "m7 [iw=w]"), 0);
    EXPECT_EQ(marker("m7"), "11011");
    // m7 now exists, so the same command fails with 110.
    EXPECT_EQ(run(cmd_mark, "m7 [iw=w]"), 110);
    EXPECT_EQ(run(cmd_mark, "m8, bogus"), 198);
}

TEST_F(MarkTest, DisplayShowsTheFirstObservation) {
    output();
    // Names without a subscript are read at observation 1, while x[2] reaches the missing value in
    // observation 2.
    ASSERT_EQ(run(cmd_display, "x, w, s, x[2]"), 0);
    EXPECT_EQ(output(), "1 1 a .\n");
}

TEST_F(MarkTest, ConfirmVariableKinds) {
    struct Case {
        const char* line;
        int rc;
    } cases[] = {
        {"variable x w s", 0},         {"var nosuch", 111},        {"v", 7},
        {"new variable q", 0},         {"new variable x", 110},    {"str variable s", 0},
        {"string variable x", 7},      {"numeric variable x w", 0}, {"numeric variable s", 7},
        {"double variable x", 0},      {"float variable x", 7},    {"str4 variable s", 0},
        {"str5 variable s", 7},        {"bogus variable x", 198},  {"Numeric variable x", 198},
    };
    for (const Case& c : cases) EXPECT_EQ(run(cmd_confirm, c.line), c.rc) << c.line;
    output();
    EXPECT_EQ(run(cmd_confirm, "float variable w x"), 7);
    // The message names the first variable that fails, and x is not reported although it is a
    // double too.
    EXPECT_EQ(output(), "'w' found where float variable expected\n");
    g_flags.by_state = 1;
    EXPECT_EQ(run(cmd_confirm, "existence x"), 190);
    // by_state is global, so it is lowered again before the test ends.
    g_flags.by_state = 0;
}

TEST_F(MarkTest, MarkoutZeroesMissing) {
    ASSERT_EQ(run(cmd_mark, "m"), 0);
    // markout only turns marks off, so the results build up: observation 2 goes here for its
    // missing x, and observation 3 next for its empty string.
    ASSERT_EQ(run(cmd_markout, "m x"), 0);
    EXPECT_EQ(marker("m"), "10111");
    ASSERT_EQ(run(cmd_markout, "m s, strok"), 0);
    EXPECT_EQ(marker("m"), "10011");
    // Without strok a string variable counts as missing everywhere, which clears the remaining
    // marks.
    ASSERT_EQ(run(cmd_markout, "m s"), 0);   // a string without strok
    EXPECT_EQ(marker("m"), "00000");
    output();
    EXPECT_EQ(run(cmd_markout, "x w"), 198);
    EXPECT_EQ(output(), "x not byte\n");
    // A marker with no variables to check is accepted.
    ASSERT_EQ(run(cmd_markout, "m"), 0);
}

TEST_F(MarkTest, MarksampleUsesTheCallersLocals) {
    int mark = enter_level();
    // marksample takes the variable list, weight, expression and condition from these locals of
    // the running program, so they must be set at this level before it is called.
    ASSERT_EQ(mac_set("_varlist", "x"), 0);
    ASSERT_EQ(mac_set("_weight", "fweight"), 0);
    ASSERT_EQ(mac_set("_exp", "= w"), 0);
    ASSERT_EQ(mac_set("_if", "if x != 4"), 0);
    ASSERT_EQ(run(cmd_marksample, "touse"), 0);
    const char* name = mac_value_ptr("_touse");
    ASSERT_NE(name, nullptr);
    std::string tmp = name;
    EXPECT_EQ(tmp.substr(0, 2), "__");
    // Observation 2 goes for its missing x, 3 for its zero weight and 4 because x is 4, which
    // leaves 1 and 5.
    EXPECT_EQ(marker(tmp.c_str()), "10001");
    // novarlist keeps observation 2 in spite of its missing x and zeroweight keeps 3, so the
    // condition alone acts and drops 4.
    ASSERT_EQ(run(cmd_marksample, "t2, novarlist zeroweight"), 0);
    EXPECT_EQ(marker(mac_value_ptr("_t2")), "11101");
    // The name is stored with an underscore in front, as "_touse" was, so these eight characters
    // would make nine; the command answers 198.
    EXPECT_EQ(run(cmd_marksample, "eightchr"), 198);
    leave_level(mark, 0);
}

}  // namespace
