// The record of the last linear fit ("regress") that post-estimation commands read.
#pragma once
#include <cstdint>
#include <vector>

// The payload of the estimation object "regress" (value word k), written
// whole by the linear fits. Its "VCE" is the unscaled inverse cross-product
// matrix for regress and anova: readers multiply it by mse.
struct RegressResults {
    double sum_y;
    double syy;
    double rss;
    double tss;
    double mss;
    double mse;
    double r2;
    double r2_a;
    double f;
    double reserved[4];
    double sum_w;
    int32_t df_r;
    int32_t n_less_cons;
    int32_t n_kept;
    int32_t df_m;
    int32_t stepwise;
    char depname[9];
    char depts[20];
    unsigned char has_constant;
    unsigned char hascons;
    unsigned char aweighted;   // weights other than fweights
    unsigned char centred;
};

// Reads "regress" of the current results; false when there is none.
bool est_regress_read(RegressResults* out);

// The means of the first kx regressors of the current fit when it was
// fitted about them (the record's centred flag; the sums "mns" over sum_w);
// empty otherwise.
std::vector<double> est_regress_means(int kx);
// x'Vx for the unscaled inverse V (row stride ms) of a fit about the
// regressors' means (centred): the kx regressors first, then the constant,
// whose element of x is 1. About the means the inverse is block-diagonal,
// the constant's part 1/sum_w, so x'Vx = 1/sum_w + d'V_xx d with d the
// regressors less their means: no term is of the means' size, and the
// constant's row of V, whose small part the means' square swamps, is not
// read. *size (when given) gets the sum of the terms' absolute values.
double est_regress_centred_quad(const double* V, int ms, const double* x, const double* mean, int kx,
                                double sum_w, double* size);
