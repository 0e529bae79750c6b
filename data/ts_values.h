// Time-series operated values: lags, leads and differences read through the declared time structure.
#pragma once
#include <cstdint>

#include "engine/varlist.h"

using StorageType = unsigned char;

// The observation of the same panel as obs whose time is time(obs) - k
// (k negative for leads), searched within first .. last; 0 when there is
// none (also when obs's own time is missing). Uses the time and panel
// variables of the last ts_check_tsset.
int ts_find(int obs, int64_t k, int first, int last);

// The operated value of variable var at observation obs: the lag applied
// first, then the seasonal and simple differences. MISSING when an operand
// is missing or a period the operators need has no observation. The search
// stays within the current by-group (all observations outside by).
double ts_value_ops(const TsOps* rec, int var, int obs);
// The same for a normalized operator text such as "L2DS12" (as the
// expression compiler stores it); the parsed records of recent texts are
// kept, so a run over many observations parses its text once.
double ts_value_text(const char* ops, int var, int obs);
// The value of element i of the parsed varlist at obs, through its operators.
double ts_value_at(int element, int obs);

// The storage type for operated values of a variable of type t: byte and
// int become float and long becomes double when the record differences;
// otherwise t.
StorageType ts_promoted_type(StorageType t, const TsOps* rec);
// The display name of a record and a variable ("L2D.gdp"); a static buffer.
const char* ts_op_var_name(const TsOps* rec, int var);
