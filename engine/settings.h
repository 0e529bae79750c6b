// Settings behind set and query.
#pragma once

struct Settings {
    double tol0 = 1e-19, tol1 = 1e-9, tol2 = 1e-8;
    int pivot = 1;
    unsigned char getsockopt = 1, checksum = 1, netdebug = 0;
    int timeout1 = 120, timeout2 = 300;
    unsigned char type = 'f';
    unsigned char plot = 1;
    char prefix[256] = {};
    unsigned char graphics = 0;
    unsigned char rssmat = 0, bmat = 0;
    unsigned char beep = 0, virt = 0, rmsg = 0, debug = 0, trace = 0;
    int more = 0;                 // 0 on, 1 off
    int level = 95;
    int table_width = 79;
    unsigned char pens[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    int textsize = 100;
    int adosize = 65;
    int unlinktimeout = 0;
    int old_seed = 1001;
    int version = 600;            // version times 100
};
extern Settings g_set;

int cmd_set(int mode);
int cmd_query(int mode);
