// By-groups of a graph: the observation runs of a by() variable.
#pragma once
#include <vector>

// The most groups a by() graph draws.
constexpr int GPH_MAX_GROUPS = 400;

// Splits first..last into the runs of equal values of var (0: one group,
// first..last) among the observations where the command's if-condition
// holds, into starts and ends (max entries). Observations whose by-value is
// missing or empty fall out of the graph; at the end of the sorted data they
// also shorten the command's in-range. The number of groups, 0 when no
// observation qualifies, or minus the return code after its message: 5 when
// the data are not sorted by var, 134 for more than max groups.
int gph_by_groups(int var, int first, int last, int* starts, int* ends, int max);

// The groups of the command's in-range in starts and ends, at most max, and
// with totals and more than one group one more spanning the whole range
// (totals is cleared when there is a single group). The number of groups, 0
// when none, or minus the return code after its message (134 when the
// total would make more than max).
struct GraphGroups {
    int n = 0;
    std::vector<int> starts, ends;
};
int gph_groups_with_total(int var, int max, int* totals, GraphGroups* g);
