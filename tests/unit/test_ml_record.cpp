// The saved record of a likelihood fit: every field back as written, the size the layout's, the extension behind it.
#include <cstring>
#include <string>
#include <vector>

#include "engine/memory.h"
#include "engine/results.h"
#include "estimation/est_context.h"
#include "estimation/est_ml_record.h"
#include "estimation/est_model.h"
#include "estimation/ml_maximize.h"
#include "models/tobit.h"
#include "test_support.h"

namespace {

// A context and counts whose every field holds a value of its own, so that
// two fields written over each other, or one left out, show in the read.
void fill(MlContext* c, MlClasses* cl) {
    c->ll = -12.5;
    c->ll_0 = -20.25;
    c->tolerance = 1e-6;
    c->ltolerance = 1e-7;
    c->y_mean = 0.375;
    c->y_sd = 0.4841229182759271;
    c->y_sum = 3;
    c->y_sum0 = 5;
    c->n_obs = 8;
    c->offset_var = 4;
    c->n_regressors = 2;
    c->k = 3;
    c->k_all = 6;
    c->n_ancillary = 1;
    c->iterate = 250;
    c->iterations = 7;
    c->kind = EST_LOGIT;
    c->has_constant = 1;
    // These seven flags take 2 to 8 in turn, not a plain 1, so a swap between two of them or a
    // value squeezed to 0 or 1 fails the comparison.
    c->trace = 2;
    c->weighted = 3;
    c->nonfreq_weights = 4;
    c->tol_given = 5;
    c->ltol_given = 6;
    c->log = 7;
    c->zero_ll_converges = 8;
    c->convergence = EST_CONV_QUESTIONABLE;
    // Eight characters and the terminator: each name array must hold at least nine bytes.
    std::strcpy(c->depvar, "outcome1");
    std::strcpy(c->deadvar, "deadvar2");
    int32_t n = 11;
    double w = 0.5;
    // n is stored before it steps and w after, so row 0 gets n 11, 12 with total 13 and w 1.75, 3
    // with total 4.25; row 1 gets 14, 15, 16 and 5.5, 6.75, 8. No two cells agree, so exchanged
    // rows, columns or totals show.
    for (int y = 0; y < 2; ++y) {
        for (int s = 0; s < 2; ++s) {
            cl->n[y][s] = n++;
            cl->w[y][s] = w += 1.25;
        }
        cl->det_n[y] = n++;
        cl->det_w[y] = w += 1.25;
    }
}

// Compares what fill sets, doubles exactly, since a stored double must return unchanged. model,
// sample and extension are left out because a read does not bring them back; a field added to the
// record needs a line both here and in fill.
void expect_same(const MlContext& a, const MlContext& b) {
    EXPECT_EQ(a.ll, b.ll);
    EXPECT_EQ(a.ll_0, b.ll_0);
    EXPECT_EQ(a.tolerance, b.tolerance);
    EXPECT_EQ(a.ltolerance, b.ltolerance);
    EXPECT_EQ(a.y_mean, b.y_mean);
    EXPECT_EQ(a.y_sd, b.y_sd);
    EXPECT_EQ(a.y_sum, b.y_sum);
    EXPECT_EQ(a.y_sum0, b.y_sum0);
    EXPECT_EQ(a.n_obs, b.n_obs);
    EXPECT_EQ(a.offset_var, b.offset_var);
    EXPECT_EQ(a.n_regressors, b.n_regressors);
    EXPECT_EQ(a.k, b.k);
    EXPECT_EQ(a.k_all, b.k_all);
    EXPECT_EQ(a.n_ancillary, b.n_ancillary);
    EXPECT_EQ(a.iterate, b.iterate);
    EXPECT_EQ(a.iterations, b.iterations);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.has_constant, b.has_constant);
    EXPECT_EQ(a.trace, b.trace);
    EXPECT_EQ(a.weighted, b.weighted);
    EXPECT_EQ(a.nonfreq_weights, b.nonfreq_weights);
    EXPECT_EQ(a.tol_given, b.tol_given);
    EXPECT_EQ(a.ltol_given, b.ltol_given);
    EXPECT_EQ(a.log, b.log);
    EXPECT_EQ(a.zero_ll_converges, b.zero_ll_converges);
    EXPECT_EQ(a.convergence, b.convergence);
    EXPECT_STREQ(a.depvar, b.depvar);
    EXPECT_STREQ(a.deadvar, b.deadvar);
}

void expect_same(const MlClasses& a, const MlClasses& b) {
    // Each array is compared by its bytes on its own, so padding between the members of MlClasses
    // cannot cause a mismatch.
    EXPECT_EQ(0, std::memcmp(a.n, b.n, sizeof a.n));
    EXPECT_EQ(0, std::memcmp(a.det_n, b.det_n, sizeof a.det_n));
    EXPECT_EQ(0, std::memcmp(a.w, b.w, sizeof a.w));
    EXPECT_EQ(0, std::memcmp(a.det_w, b.det_w, sizeof a.det_w));
}

TEST(MlRecord, EveryFieldReadsBackAndTheFitsOwnPointersDoNot) {
    EstModel model;
    MlContext in{};
    MlClasses cl_in;
    fill(&in, &cl_in);
    in.model = &model;
    in.sample = {5, 6, 7};
    // Any non-null address serves here; it only has to differ from the null expected after the
    // read.
    in.extension = &model;
    // The 0xAB filling makes a byte that ml_record_put leaves unwritten read back as junk instead
    // of a plausible zero.
    std::vector<unsigned char> bytes(ML_RECORD_SIZE, 0xAB);
    ml_record_put(in, &cl_in, bytes.data());

    MlContext out{};
    // Starts nonzero so that the zeros expected below must come from ml_record_get itself.
    out.sample = {1, 2, 3};
    MlClasses cl_out;
    ml_record_get(bytes.data(), &out, &cl_out);
    expect_same(in, out);
    expect_same(cl_in, cl_out);
    EXPECT_EQ(out.model, nullptr);
    EXPECT_EQ(out.extension, nullptr);
    EXPECT_EQ(out.sample.marker, 0);
    EXPECT_EQ(out.sample.code, 0);
    EXPECT_EQ(out.sample.weight, 0);

    // Without counts the record holds zeros in their place.
    ml_record_put(in, nullptr, bytes.data());
    // The buffer and cl_out still hold the first round's counts, so zeros here show that both the
    // put and the get overwrite them.
    ml_record_get(bytes.data(), &out, &cl_out);
    expect_same(MlClasses{}, cl_out);
    expect_same(in, out);
}

class MlRecordObject : public DataTest {
protected:
    void TearDown() override {
        res_clear_e();
        DataTest::TearDown();
    }
    // The heap's size of the object name; -1 when there is none.
    static int size_of(const char* name) {
        HeapObject* obj = mem_obj_find(name, OBJ_EST);
        return obj ? static_cast<int>(mem_obj_size(obj)) : -1;
    }
    // The heap's size of an object whose payload is n bytes.
    static int size_for(int n) {
        // A scratch object of n bytes is measured by the heap itself, so whatever the heap adds or
        // rounds enters both sides of a size comparison.
        const std::vector<unsigned char> bytes(static_cast<size_t>(n), 0);
        mem_obj_free_named("sized", OBJ_EST);
        HeapObject* obj = mem_obj_create("sized", OBJ_EST, 0, bytes.data(), n);
        // The size is taken before the object is freed, as obj must not be used afterwards.
        const int size = obj ? static_cast<int>(mem_obj_size(obj)) : -1;
        mem_obj_free_named("sized", OBJ_EST);
        return size;
    }
};

TEST_F(MlRecordObject, SavedObjectIsTheLayoutThenTheExtension) {
    MlContext in{};
    MlClasses cl_in;
    fill(&in, &cl_in);
    const double ext_in[3] = {1.5, -2.5, 4};
    ASSERT_EQ(ml_record_save(EST_ML_RECORD, in, &cl_in, ext_in, sizeof ext_in), 0);
    EXPECT_EQ(size_of(EST_ML_RECORD), size_for(ML_RECORD_SIZE + static_cast<int>(sizeof ext_in)));
    int value = 0;
    ASSERT_NE(mem_obj_find(EST_ML_RECORD, OBJ_EST, &value), nullptr);
    // The object's own value carries the fit's k, 3 here, beside the payload.
    EXPECT_EQ(value, in.k);

    MlContext out{};
    MlClasses cl_out;
    double ext_out[3] = {9, 9, 9};
    ASSERT_TRUE(ml_record_load(EST_ML_RECORD, &out, &cl_out, ext_out, sizeof ext_out));
    expect_same(in, out);
    expect_same(cl_in, cl_out);
    EXPECT_EQ(0, std::memcmp(ext_out, ext_in, sizeof ext_in));

    // Saved again without an extension, the object is the record alone.
    ASSERT_EQ(ml_record_save(EST_ML_RECORD, in, nullptr, nullptr, 0), 0);
    // Nothing is freed between the two saves, so this size also shows that the second replaced the
    // longer object and its 24 extra bytes.
    EXPECT_EQ(size_of(EST_ML_RECORD), size_for(ML_RECORD_SIZE));
}

TEST_F(MlRecordObject, MissingOrShortObjectIsNotRead) {
    MlContext out{};
    // An object left under this name would turn the missing case into a successful load.
    mem_obj_free_named(EST_ML_RECORD, OBJ_EST);
    EXPECT_FALSE(ml_record_load(EST_ML_RECORD, &out, nullptr, nullptr, 0));
    const std::vector<unsigned char> shorter(ML_RECORD_SIZE / 2, 0);
    // The creation must succeed, or the load below would fail for a missing object and not for a
    // short one.
    ASSERT_NE(mem_obj_create(EST_ML_RECORD, OBJ_EST, 1, shorter.data(), static_cast<int>(shorter.size())), nullptr);
    EXPECT_FALSE(ml_record_load(EST_ML_RECORD, &out, nullptr, nullptr, 0));
}

// The record of a fit is its fields whatever the fit's context holds: a
// logit fit saves the record alone, a tobit fit the record and its limits.
TEST_F(MlRecordObject, FitsSaveTheLayoutsSize) {
    ASSERT_EQ(run("set obs 12"), 0);
    ASSERT_EQ(run("gen x = _n"), 0);
    // y runs 1, 1, 0, 1, 0 and repeats, so zeros and ones mix along x and x does not separate them
    // perfectly.
    ASSERT_EQ(run("gen y = mod(_n * 7, 5) > 1"), 0);
    ASSERT_EQ(run("quietly logit y x"), 0);
    EXPECT_EQ(size_of(EST_ML_RECORD), size_for(ML_RECORD_SIZE));
    MlContext c{};
    ASSERT_TRUE(ml_record_load(EST_ML_RECORD, &c, nullptr, nullptr, 0));
    EXPECT_STREQ(c.depvar, "y");
    // The slope of x and the constant.
    EXPECT_EQ(c.k, 2);
    EXPECT_EQ(c.kind, EST_LOGIT);
    // Observations 1, 2, 4 and 5 come out as 0, the limit given to tobit, and the other eight are
    // positive, so the fit has both censored and uncensored values.
    ASSERT_EQ(run("gen yc = max(x + mod(_n * 3, 5) - 6, 0)"), 0);
    ASSERT_EQ(run("quietly tobit yc x, ll(0)"), 0);
    // The tobit record takes the place of the logit one under the same name, now longer by its
    // TobitLimits.
    EXPECT_EQ(size_of(EST_ML_RECORD), size_for(ML_RECORD_SIZE + static_cast<int>(sizeof(TobitLimits))));
}

}  // namespace
