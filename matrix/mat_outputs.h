// The user matrices a command writes, built under temporary names and put
// under their own names only once the whole command has succeeded.
#pragma once
#include <deque>
#include <string>

// A command that fails, by an error or a Break, leaves every matrix it
// would have written as it was: each result is built under a temporary
// user-matrix name, and commit() moves them all onto their own names at
// the end. Whatever was staged and not committed is dropped.
class MatOutputs {
public:
    MatOutputs() = default;
    MatOutputs(const MatOutputs&) = delete;
    MatOutputs& operator=(const MatOutputs&) = delete;
    ~MatOutputs();
    // The user-matrix name under which the result meant for name is built.
    // With keep, it starts as a copy of the matrix of that name (its row
    // and column names with it), so that storing its values keeps them; 0
    // or 950 in rc.
    const char* stage(const char* name, bool keep, int* rc);
    // Gives each staged matrix row and column names where it has none, then
    // moves every staged matrix onto its name; 0, or 950 before any has
    // moved.
    int commit();

private:
    struct Entry {
        std::string target;
        char temp[9] = {};
    };
    std::deque<Entry> entries_;
};
