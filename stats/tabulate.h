// The parts of the tabulate command: the one-way and two-way frequency tables.
#pragma once

// The one-way table of the parsed varlist's variable, with its options;
// returns the return code. Sets *r_clear_pending to false once it has
// cleared r() itself.
int tab_oneway_table(bool* r_clear_pending);
// The two-way table of the parsed varlist's two variables, with its
// options and statistics; the same for the code and r().
int tab_twoway_table(bool* r_clear_pending);

// Prints a number in the result style and goes back to the text style;
// returns the break flag.
int tab_print_result(const char* fmt, double value);
// Stores a user matrix of rows x cols elements (row-major); 0 or a return
// code after its message.
int tab_store_matrix(const char* name, const double* a, int rows, int cols);
