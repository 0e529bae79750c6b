// Standard command parser and option readers.
#pragma once

// Accept settings of a part of the command line.
enum { ACCEPT_NOT = 0, ACCEPT_OPTIONAL = 1, ACCEPT_REQUIRED = 2 };

struct AcceptSettings {
    int varlist = ACCEPT_OPTIONAL;
    int ifcond = ACCEPT_OPTIONAL;
    int in = ACCEPT_OPTIONAL;
    int varlist_or_in = ACCEPT_OPTIONAL;
    int options = ACCEPT_NOT;
    int by = ACCEPT_NOT;
    int exp = ACCEPT_NOT;
    int using_ = ACCEPT_NOT;
    int weights = ACCEPT_NOT;
    int weight_kinds = 3;   // bit 1 aweight, bit 2 fweight, bit 4 pweight, bit 8 iweight
    int exp_kind = 0;
    int unnamed1 = 0;
    int unnamed2 = 3;
    int flag = 1;
};
extern AcceptSettings g_accept;

constexpr int MAX_OPTIONS = 50;

struct ParsedOption {
    char text[512];       // the option as written, e.g. "replace" or "level(90)"
    int consumed;
};

struct ParsedCommand {
    char using_name[256];
    int has_using;
    char exp[18632];      // the =exp text
    int has_exp;
    int nopts;
    ParsedOption opts[MAX_OPTIONS];
};
extern ParsedCommand g_parsed;

void syn_accept_defaults();
int syn_parse_std();
void syn_opts_reset();
int syn_opts_check();
int syn_opt_find(const char* name, int minimum, bool wants_arg);
int syn_opt_present(const char* name, int minimum, int dflt);
int syn_expect_end();
void syn_implied_exp();
