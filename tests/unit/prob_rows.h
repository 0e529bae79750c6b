// The rows of a probability sweep written by R: each line holds a function's
// name, three arguments in the order the function takes them where it is
// called here, R's value and the smaller of R's two tails.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/missing.h"
#include "data/numeric.h"

struct ProbRow {
    std::string f;
    double v[5];
    std::string line;
};

// Every row of the file below the unit-test data folder; empty when it
// cannot be read. strtod, since stod refuses subnormal values.
inline std::vector<ProbRow> read_prob_rows(const char* file) {
    std::vector<ProbRow> rows;
    std::ifstream in(std::string(ORVEX_UNIT_DATA_DIR) + "/" + file);
    std::string line;
    while (std::getline(in, line)) {
        ProbRow r;
        std::istringstream fields(line);
        std::getline(fields, r.f, ',');
        std::string cell;
        for (double& x : r.v) {
            std::getline(fields, cell, ',');
            x = std::strtod(cell.c_str(), nullptr);
        }
        r.line = line;
        rows.push_back(std::move(r));
    }
    return rows;
}

// The function of the row at its arguments; false for a name it does not know.
inline bool prob_row_value(const ProbRow& r, double* got) {
    const std::string& f = r.f;
    const double* v = r.v;
    if (f == "tprob") *got = num_tprob(v[1], v[0]);
    else if (f == "invt") *got = num_invt(v[1], v[0]);
    else if (f == "ibeta") *got = num_ibeta(v[0], v[1], v[2]);
    else if (f == "Binomial") *got = num_binomial(v[0], v[1], v[2]);
    else if (f == "invbinomial") *got = num_invbinomial(v[0], v[1], v[2]);
    else if (f == "fprob") *got = num_fprob(v[2], v[0], v[1]);
    else if (f == "invfprob") *got = num_invfprob(v[0], v[1], v[2]);
    else if (f == "gammap") *got = num_gammap(v[0], v[1]);
    else if (f == "chiprob") *got = num_chiprob(v[1], v[0]);
    else if (f == "invgammap") *got = num_invgammap(v[0], v[1]);
    else if (f == "invchi") *got = num_invchi(v[0], v[1]);
    else return false;
    return true;
}
