// Subcommands of the matrix command, shared by its files.
#pragma once
#include <string>
#include <vector>

#include "engine/parser.h"
#include "matrix/mat_family.h"

// A matrix name read from the command line as the user typed it: a plain
// name (user matrix) or r(name), e(name), return(name).
struct ResultName {
    char internal[12] = {};
    std::string shown;   // "matrix A", "matrix e(b)", ... for messages
};
// mode 0: a matrix to read; mode 1: a name to create (r() refused, e()
// only in an e-class program, return() only in an r-class one).
int mat_parse_result_name(ResultName* out, int mode);
// Reads a new user matrix name that must be valid and not reserved.
int mat_read_new_name(std::string* name);

int cmd_matrix_list();
int cmd_matrix_dir();
int cmd_matrix_names(bool equations, bool columns);
int cmd_matrix_svd();
int cmd_matrix_symeigen();
int cmd_matrix_cat();
int cmd_matrix_input();
int cmd_matrix_mlout();
int cmd_matrix_score();
int cmd_matrix_makecns();
int cmd_matrix_dispcns();
int cmd_matrix_accum();
int cmd_matrix_vecaccum();
int cmd_matrix_glsaccum();

// Shared by the subcommands that accumulate from the data.
// The varlist's elements as typed, kept before operated elements are
// turned into work variables.
struct MatAccumElements {
    std::vector<int> vars;
    std::vector<VarElemOps> ops;
    void save();   // from the parsed varlist
};
// The stripe of elements first .. of the varlist: each variable's name with
// its operators as the prefix, then "_cons" with the constant.
MatStripe mat_accum_names(const MatAccumElements& e, int first, bool constant);
// Reads "name =" of the command line into the target's internal name, then
// the rest of the line in the syntax the accumulating subcommands share
// (optional varlist with operators, any weight kind, analytic by default).
int mat_accum_parse(char* internal);
// Clears r() and posts N (numbered value 1) and, when asked, sum_w
// (numbered value 2).
void mat_accum_post_counts(double n, double sum_w, bool with_sum_w);
