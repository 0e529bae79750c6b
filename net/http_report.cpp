// Web client statuses: the shared request, the report of a transfer's
// status as a return code, and the checksum test of downloaded files.
#include "net/http.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "engine/file_layer.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/startup.h"
#include "engine/tokenizer.h"
#include "net/proxy.h"

HttpRequest g_http_request;
int net_sticky_status = 0;
char net_redirect_location[256] = "";
const char* const NET_DEFAULT_SITE = "http://www.orvex.com";

namespace {

// Prints the message of a return code through err_report and gives the code.
int report_code(int code, bool quiet) {
    if (!quiet) err_report(code);
    return code;
}

int report_redirect(int status, const char* name, bool quiet) {
    if (quiet) return 601;
    // The names come from a site or its server: their control characters
    // show as "?".
    out_hyper_plain("file");
    if (name) {
        out_hyper_plain(" ");
        out_hyper_plain(out_inert(name).c_str());
    }
    out_hyper_plain(" not found\n");
    out_hyper_plain("server says file ");
    out_hyper_plain(status == 301 ? "permanently" : "temporarily");
    out_hyper_plain(" redirected ");
    if (net_redirect_location[0]) {
        out_hyper_plain("to ");
        out_hyper_plain(out_inert(net_redirect_location).c_str());
    } else {
        out_hyper_plain("but did not give new location");
    }
    out_hyper_plain_newline();
    return 601;
}

// Statuses 1 to 21 and the return codes they give.
constexpr int STATUS_CODES[22] = {0,   1,   631, 678, 677, 676, 612, 691, 691, 699, 674,
                                  671, 670, 669, 668, 667, 665, 664, 663, 662, 660, 2};

int report_status(int status, const char* name, bool quiet) {
    if (status >= 1 && status <= 21) {
        int code = STATUS_CODES[status];
        switch (status) {
        case NET_BREAK: return code;
        case NET_LINE_TOO_LONG:
            if (!quiet) out_hyper_plain("line too long from server\n");
            return code;
        case NET_WRITE_FAILED:
            if (!quiet) file_error(699, nullptr);
            return code;
        default: return report_code(code, quiet);
        }
    }
    switch (status) {
    case 301:
    case 302: return report_redirect(status, name, quiet);
    case 400: return report_code(672, quiet);
    case 401: return report_code(673, quiet);
    case 404: {
        int code = g_proxy.use_proxy ? 661 : 601;
        if (!quiet) file_error(code, name ? out_inert(name).c_str() : nullptr);
        return code;
    }
    case 500: return report_code(675, quiet);
    default:
        if (!quiet) {
            char text[48];
            std::snprintf(text, sizeof text, "web error %d\n", status);
            out_hyper_plain(text);
        }
        return 679;
    }
}

}  // namespace

int net_http_report(int status, const char* name, int quiet) {
    if (status == 0) return 0;
    if (status < 0) return -status;
    OutStyleGuard style;
    if (!quiet) g_out.style = STYLE_ERROR;
    return report_status(status, name, quiet != 0);
}

// ---------------------------------------------------------------- checksums

namespace {

// The CRC of the POSIX cksum utility: polynomial 0x04C11DB7, most
// significant bit first.
constexpr std::array<unsigned, 256> make_crc_table() {
    std::array<unsigned, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned c = i << 24;
        for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
        t[i] = c;
    }
    return t;
}
constexpr std::array<unsigned, 256> CRC_TABLE = make_crc_table();

inline unsigned crc_byte(unsigned crc, unsigned char b) {
    return (crc << 8) ^ CRC_TABLE[((crc >> 24) ^ b) & 0xFF];
}

// A checksum file holds one short line; 100 bytes or more is not one.
constexpr int SUM_FILE_MAX = 99;

}  // namespace

int file_cksum(const char* name, FileChecksum* sum) {
    char path[PATH_BUF];
    tok_copy_bounded(path, name, PATH_BUF);
    int fd = file_open(path, FOPEN_QUIET);
    if (fd < 0) return 1;
    unsigned char buf[16384];
    unsigned crc = 0;
    unsigned length = 0;
    long long n;
    while ((n = file_read(fd, buf, sizeof buf)) > 0) {
        for (long long i = 0; i < n; ++i) crc = crc_byte(crc, buf[i]);
        length += static_cast<unsigned>(n);
    }
    file_close(fd);
    if (n < 0) return 2;
    for (unsigned rest = length; rest != 0; rest >>= 8) crc = crc_byte(crc, static_cast<unsigned char>(rest & 0xFF));
    sum->version = 1;
    sum->checksum = ~crc;
    sum->length = length;
    return 0;
}

int net_verify_sum(const char* source, const char* copy, int report) {
    char dir[PATH_BUF];
    char name[PATH_BUF];
    // The checksum file lies beside the file the server sent: an address's
    // fragment is no part of its name.
    file_split_path(file_url_sent_part(source).c_str(), dir, name);
    // The checksum file's name: the extension replaced by ".sum".
    char* dot = std::strrchr(name, '.');
    if (dot == name) dot = nullptr;
    if (dot && std::strcmp(dot, ".sum") == 0) return 0;
    if (dot) *dot = 0;
    if (std::strlen(name) + 5 >= sizeof name) return 0;
    std::strcat(name, ".sum");
    char path[PATH_BUF];
    file_path_join(path, dir, name);
    int fd = file_open(path, FOPEN_QUIET | FOPEN_NOCHECK);
    if (fd < 0) return 0;
    char text[SUM_FILE_MAX + 2];
    long long n = file_read(fd, text, SUM_FILE_MAX + 1);
    file_close(fd);
    if (n < 0 || n > SUM_FILE_MAX) {
        if (report) file_error(692, path);
        return 692;
    }
    text[n] = 0;
    FileChecksum want;
    unsigned version = 0;
    if (std::sscanf(text, "%u %u %u", &version, &want.length, &want.checksum) != 3) {
        if (report) err_report(ERR_CHECKSUM_VALUES);
        return 616;
    }
    FileChecksum got;
    bool failed = file_cksum(copy, &got) != 0;
    if (failed || (version == 1 && (want.length != got.length || want.checksum != got.checksum))) {
        if (report) err_report(ERR_TRANSMISSION);
        return 639;
    }
    return 0;
}
