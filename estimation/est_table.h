// The coefficient table of estimation results, its results header and its row labels.
#pragma once
#include <string>

#include "matrix/mat_family.h"

struct VarElemOps;

struct MlContext;

// The numbers of one table row. Every output field but b starts missing.
struct CoefStats {
    double b;      // the coefficient, or exp(coefficient) in exponentiated form
    double se;
    double stat;   // t or z
    double p;      // two-sided
    double lo;
    double hi;
    double crit;   // input: critical value of the interval (missing: none)
    int df;        // input: t degrees of freedom; negative for z
};
// Table width and the width of the row label cell.
constexpr int EST_TABLE_WIDTH = 78;
constexpr int EST_LABEL_WIDTH = 10;

// Output primitives of the results tables, shared by every estimator's
// display: text in the text style, a number (through the display format) in
// the result style, blanks, the end of the line and a rule of dashes. Each
// returns the Break code and leaves the text style current.
int est_out_text(const char* s);
int est_out_number(const char* fmt, double v);
int est_out_blanks(int n);
int est_out_newline();
int est_out_rule(int n);
// A count right-justified in the result style, in a column of the given
// width that follows another column directly (as degrees of freedom follow a
// sum of squares): a count that needs the whole width gets a blank in front,
// so that the two never run together.
int est_out_count(long count, int width);

void est_coef_stats(bool eform, double coef, double variance, CoefStats* out);
// The critical value of the two-sided interval at the confidence level.
double est_crit_value(int df, int level);

// The confidence level of the tables (the setting level unless a command's
// level() option set it for itself).
void est_table_set_level(int level);
int est_table_level();

// Header block of likelihood estimators. est_header_fetch reads e() into
// the numbered results 1 N, 2 ll, 3 df_m, 5 df_r, 6 chi2 (F when chi2 is
// missing), 7 r2_p.
void est_header_fetch();
int est_header_title(const MlContext* ctx, const char* title);
int est_header_stats(const MlContext* ctx);

// Coefficient table printers; see each for what it prints. Body operations
// return 0, the Break code, or 950 when the column names are missing.
int est_table_begin_rule();
int est_table_label(const char* text);
int est_table_header(const char* title);
int est_table_header_df(int df, const char* title);
int est_table_header_cols(int df, const char* title, const char* name, const char* prefix,
                          bool no_bar, bool beta);
int est_table_separator();
int est_table_eq_header(const char* equation);
int est_table_body(bool eform, int n_ancillary, int eq_row);
int est_table_body_df(bool eform, int n_ancillary, int df, int eq_row);
int est_table_body_range(bool eform, int eq_row, int start, int end, int offset_eq);
// The offset or exposure row of equation eq (0-based) of the current
// results; nothing without one. For a table without coefficient rows.
int est_table_offset_row(int eq);
int est_table_end_rule();
// "(standard errors adjusted for clustering on <var>)" ending at column
// 78, when the results have a cluster variable.
int est_cluster_footnote();
// The degrees of freedom of the table: e(df_r) rounded, -1 for z.
int est_table_df();

// Row labels (width includes the closing " |"). names holds the rows of a
// table of coefficients; grouped selects the layout that prints a name
// once over the operator cells of its rows.
int est_row_label(const MatStripe& names, int i, int width, bool grouped);
// The label of row i of a varlist of n elements (variables and their
// time-series operator records).
int est_row_label_varlist(const int* vars, const VarElemOps* ops, int n, int i, int width);
int est_row_label_ops(const char* prefix, int width);
