// Panels of the GEE engine commands: maximal runs of observations with one panel-identifier value.
#pragma once

// Walks observations 1..N of the dataset in their current order and hands
// out each run of consecutive observations whose identifier (numeric or
// string) is the same. Two separate runs of one value are two panels.
class GeePanelWalk {
public:
    explicit GeePanelWalk(int by_var) : by_(by_var) {}
    // The next panel's first and last observation; false after the last.
    bool next(int* first, int* last);

private:
    int by_;
    int obs_ = 1;
};

// An option the command cannot do without was not given or named other
// than one variable: "<option> required" and 198.
int gee_option_required(const char* option);
