// HTTP client of the web files: the request record, transfer statuses,
// their report as return codes, and the checksum test of downloaded files.
#pragma once
#include <string>
#include <string_view>

// Outcomes of one transfer (NetStatus); 0 is success, a negative value is
// minus the return code of opening the output file.
enum : int {
    NET_OK = 0,
    NET_BREAK = 1,
    NET_HOST_NOT_FOUND = 2,
    NET_NO_SOCKET = 3,
    NET_CONNECT_FAILED = 4,
    NET_SEND_REFUSED = 5,
    NET_EARLY_END = 6,
    NET_RECV_ERROR = 7,
    NET_LINE_TOO_LONG = 8,
    NET_WRITE_FAILED = 9,
    NET_BAD_STATUS_LINE = 10,
    NET_BAD_SCHEME = 11,        // set by the address parser of the file layer
    NET_BAD_PORT = 12,          // likewise
    NET_BAD_PATH = 13,          // likewise
    NET_NO_SOCKETS = 14,
    NET_SOCKETS_VERSION = 15,
    NET_NONBLOCKING = 16,
    NET_PROXY_NOT_FOUND_MAPPED = 17,
    NET_PROXY_CONNECT_FAILED = 18,
    NET_PROXY_SEND_REFUSED = 19,
    NET_PROXY_NOT_FOUND = 20,
    NET_TIMEOUT = 21
};

constexpr int HTTP_PATH_SIZE = 2048;
constexpr int HTTP_HOST_SIZE = 256;
constexpr int HTTP_SCHEME_SIZE = 11;
constexpr int HTTP_RECV_SIZE = 1024;
// An address handed to the client holds at most this many characters.
constexpr int HTTP_URL_MAX = 255;

// One transfer's request; a single process-wide instance is filled anew for
// every address.
struct HttpRequest {
    int fd = -1;                 // output file receiving the body; -1 none
    int port = 80;
    int socket = -1;
    int recv_pos = 0;            // last byte handed out from the receive buffer
    int recv_fill = 0;
    int last_char = 0;           // last character delivered by the line reader
    unsigned char end_of_data = 0;
    char path[HTTP_PATH_SIZE] = {};
    char host[HTTP_HOST_SIZE] = {};
    char recv_buf[HTTP_RECV_SIZE] = {};
    char scheme[HTTP_SCHEME_SIZE] = {};   // lower case; empty until parsed
};
extern HttpRequest g_http_request;

// The status of a failure earlier in the same transfer; every later step
// returns it at once. The file layer clears it before each open and copy.
extern int net_sticky_status;

// The location that the last redirected transfer named (empty when none).
extern char net_redirect_location[256];

// The address of the maker's default site, which the location keyword
// ORVEX stands for.
extern const char* const NET_DEFAULT_SITE;

// Resets the request (no output file, port 80, empty path, host and scheme)
// and starts the sockets layer; 0, or a NetStatus also left in
// net_sticky_status.
int net_http_init(HttpRequest* request);
// One GET of the request's path into its output file; 0 or a NetStatus.
int net_http_get(HttpRequest* request, int report);
// The standard Base64 form of a text (padded with "=", no line breaks).
std::string net_base64(std::string_view text);
// Forgets the last host looked up, so that the next transfer looks its
// host up again.
void net_host_cache_clear();
// The return code of a transfer status; prints its message unless quiet.
int net_http_report(int status, const char* name, int quiet);

// Checks the local copy of source against the ".sum" file beside the
// source; 0 (accepted), 639, 692 or 616. Prints only when report is set.
int net_verify_sum(const char* source, const char* copy, int report);

// The checksum record of a file: version 1, the POSIX cksum CRC and the
// length in bytes.
struct FileChecksum {
    int version = 1;
    unsigned checksum = 0;
    unsigned length = 0;
};
// Computes the checksum of a local file; 0, 1 when it cannot be opened,
// 2 on a read error.
int file_cksum(const char* name, FileChecksum* sum);
