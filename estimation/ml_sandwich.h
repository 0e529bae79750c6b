// The robust variance of a likelihood fit, summed and formed in the terms the fit read its columns in.
#pragma once
#include <cstddef>
#include <vector>

struct MlBlock;
struct MlContext;
struct RobustOptions;
struct RobustRequest;

// The meat of the sandwich, summed over the blocks the fit's reader hands
// out: in the fit's terms (its columns about their shifts and less their
// fit on the columns they are near the span of), where the fit's inverse
// Hessian keeps the digits that the data's terms lose to a column of large
// mean or one near the others' span. The sandwich is taken there and the
// fit maps it back with its coefficients, as it maps its own variance.
//
// The coefficients are n_eq equations over the block's columns, one after
// the other, then n_extra parameters of their own (the cut points of an
// ordered model): an observation's score vector is (u_1 x, ..., u_m x,
// a_1, ..., a_c), u_e its score by equation e's index and a_c its score by
// extra parameter c.
class MlMeat {
public:
    // Ready for k coefficients: n_eq equations of the fit's columns and
    // n_extra parameters after them (k = n_eq * columns + n_extra); with a
    // cluster variable, each sample observation gets its cluster (clusters
    // in the sorted order of that variable). 0, 9801 or the Break code.
    int init(const MlContext& ctx, int cluster_var, int k, int n_eq = 1, int n_extra = 0);
    // Adds a block of the sample: u holds its observations' weighted
    // scores (the weight times the derivative of the observation's log
    // likelihood), equation e's at u[e * ML_BLOCK_OBS + t] and extra
    // parameter c's at u[(n_eq + c) * ML_BLOCK_OBS + t]. An observation
    // adds (s s') / f, s its score vector, f its frequency weight (1 for
    // other kinds of weight); a cluster adds S S', S the sum of its
    // observations' s.
    void add(const MlBlock& blk, const double* u);
    // V (k x k, row stride `stride`: the fit's inverse Hessian in the same
    // terms) becomes the sandwich V M V, times the small-sample factor of
    // r (observations r->n, clusters from init). With a single cluster
    // *one_cluster is set and V is left as it is: the caller posts it as
    // missing once mapped. 0 or 9801.
    int sandwich(RobustRequest* r, double* V, int stride, bool* one_cluster);
    // The same for a fit that refuses, as the robust engine does, a single
    // cluster or too few observations: the small-sample factor counts the
    // observations of the blocks added, V's row stride is matsize and
    // *groups receives the clusters. 0, 9801 or the refusal's code.
    int refusing_sandwich(const RobustOptions& options, double* V, int* groups);
    int groups() const { return groups_; }
    // The observations the small-sample factor counts, of the blocks added
    // so far: the sum of the frequency weights, else the observations.
    double observations() const { return observations_; }

private:
    int k_ = 0;
    int n_eq_ = 1;
    int n_extra_ = 0;
    int first_ = 0;
    int groups_ = 0;
    bool fweights_ = false;
    double observations_ = 0;
    std::vector<double> meat_;    // k x k, upper triangle summed observation by observation
    std::vector<int> group_;      // per observation from first_: its cluster, or empty
    std::vector<double> sums_;    // per cluster: its k sums of u x
    std::vector<double> d_;       // per observation of a block: u_e u_f / f
    std::vector<double> g_;       // a block's sums of d x, per column
};
