// Settings behind set and query.
#pragma once
#include <cstdint>

// The setting values that no other record owns. Each is set only by set
// (and by start-up) and read directly where the behaviour lives.
struct Settings {
    // Sweep tolerances: the floor, the relative factor, the alternative
    // relative factor and the pivoting switch (set tol, only under debug).
    double tol0 = 1e-19, tol1 = 1e-9, tol2 = 1e-8;
    int pivot = 1;
    unsigned char getsockopt = 1, checksum = 1, netdebug = 0;
    int timeout1 = 120, timeout2 = 300;   // connect and receive time-outs, seconds
    int timeout3 = 3600;                  // a whole web transfer, seconds
    int httpheaders = 1000;               // header lines a web response may send
    unsigned char type = 'f';             // default storage type of new variables
    unsigned char plot = 1;
    char prefix[256] = {};                // put in front of relative using-file names
    unsigned char graphics = 0;           // turned on by start-up
    unsigned char rssmat = 0, bmat = 0;
    unsigned char beep = 0, virt = 0, rmsg = 0, debug = 0, trace = 0;
    int more = 0;                 // 0 on, 1 off, any other value as stored
    int level = 95;
    int table_width = 79;         // copy of the log linesize for the table display
    unsigned char pens[9] = {};   // one value per pen 1 to 9
    int textsize = 100;           // percent
    int adosize = 65;             // units of 1000 bytes
    int unlinktimeout = 0;        // milliseconds
    int old_seed = 1001;          // state of the older uniform generator
    int version = 600;            // version times 100
};
extern Settings g_set;

// Flags of set_read_int.
enum SetIntFlags {
    SET_END = 1,        // nothing may follow the number
    SET_NEGATIVE = 2,   // negative values pass
    SET_ZERO = 8,       // zero passes
    SET_NOLIMIT = 16    // no 16-bit limit on the destination
};


// Reads an integer setting value into *value; with a destination and without
// SET_NOLIMIT the value must also fit a 16-bit setting and is stored there.
// 0 or a return code after its message.
int set_read_int(int64_t* value, int* dest, int flags);
// Reads "on" or "off" (nothing may follow) into the flag byte.
int set_read_onoff(unsigned char* flag);
// Range check of a setting: 0, or 198 after "<name> must be between lo and hi".
int set_check_range(const char* name, int64_t value, int64_t low, int64_t high);

// The report of query: a section heading and one line of two name-value pairs
// (the second pair is left out when name2 is empty). Both return the break flag.
int query_heading(const char* title);
int query_line(const char* name1, const char* value1, const char* name2, const char* value2);

// Extended macro functions ": set" and ": log": the value goes into the
// macro buffer (MACRO_BUF bytes); 0 or 198.
int set_ext_value(char* buffer);
int set_ext_log(char* buffer);

