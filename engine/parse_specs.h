// Element and option specifications through which parse and syntax read a
// program's arguments.
#pragma once
#include <string>
#include <vector>

// Set only while syntax runs its parse: new variables are then handed back
// as names unless the varlist asks to generate them.
extern int g_syntax_mode;

// Option kinds of a description.
enum {
    OPT_FLAG = 1, OPT_STRING = 2, OPT_INTEGER = 3, OPT_REAL = 4, OPT_ANY = 5, OPT_NUMLIST = 6,
    OPT_VARLIST = 7, OPT_PASSTHRU = 8
};

// Longest option name from version 6.0 on, and below it.
constexpr int OPT_NAME_MAX = 23;
constexpr int OPT_NAME_MAX_OLD = 10;
// At most this many option descriptions.
constexpr int OPT_SPEC_MAX = 50;
// The default of a required integer, which no typed value can take.
constexpr int OPT_INT_REQUIRED = -2147483647;

struct OptionSpec {
    std::string name;          // lower case, without a leading "no"
    int minimum = 0;           // minimum abbreviation
    int type = OPT_FLAG;
    bool required = false;
    bool negatable = false;    // a flag written noNAME
    bool asis = false;         // a string kept as written
    int int_default = 0;
    double real_default = 0;
    // numlist and varlist: counts, numlist flags and bounds, varlist
    // restriction (1 numeric, 2 string) and time-series operators
    int min_count = 1;
    int max_count = 1600;
    int flags = 0;
    double lower = 0, upper = 0;
    int restriction = 0;
    bool ts = false;
};

// Frees the numbered locals of the current level, then stores the tokens of
// the tokenizer's input, split at the parse characters, as locals 1, 2, ...
// (a leading double quote removed). 0 or 950.
int parse_split_tokens(const char* pchars);

// Compiles the descriptions of the local options (freed when read); 0 or
// 197 unreported.
int parse_compile_options(std::vector<OptionSpec>& specs);
// Reads the options of the parsed command by the descriptions into locals;
// 0 or a return code after its message.
int parse_apply_options(const std::vector<OptionSpec>& specs);
// The parsed varlist as text, each element with its time-series operators;
// restriction 1 refuses string variables, 2 numeric ones. The message of a
// refused variable begins with the element's name ("varlist:  ") or, for an
// option, the option's ("name():  "). 0, 103 or 109.
int parse_varlist_text(std::string& out, int restriction, const char* element, bool option);
// The storage types of the parsed varlist joined by single blanks.
std::string parse_typlist_text();
// Stores text in the local macro named by name (cut to 7 characters of its
// own); an empty text stores nothing. 0 or 950.
int parse_put_local(const char* name, const std::string& text);
