// The pieces of the HTTP client shared by its request and response sides:
// the waits on the socket, the traces and the response reader.
#pragma once
#include <cstdint>

#include "net/http.h"

// Response lines are read into a buffer of this size, and body pieces are
// received into the same buffer.
constexpr int NET_LINE_SIZE = 2048;
// How long one wait on the socket sleeps before the user interface is
// polled again and the time-out and Break are looked at.
constexpr int NET_WAIT_MS = 10;

// Results of the waits: the count, or one of these.
enum : int { NET_WAIT_FAILED = -1, NET_WAIT_BREAK = -2, NET_WAIT_TIMEOUT = -3 };

// Prints a trace line when the setting debug is on.
void net_trace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Sleeps until the socket is ready, at most NET_WAIT_MS; counts one poll
// step. NET_WAIT_BREAK on Break, NET_WAIT_TIMEOUT when limit seconds have
// passed since start_ms, else 0.
int net_wait_step(int socket, bool write, int64_t start_ms, int limit);

// The response's header block ends within the setting httpheaders' lines
// and within this many bytes; past either bound the response is refused.
constexpr int NET_HEADER_BYTES = 256 * 1024;

// True once the transfer under way has taken the setting timeout3's
// seconds: every wait then ends as a time-out, however the server paces
// its bytes.
bool net_transfer_expired();

// Receives up to size bytes, waiting at most timeout2 seconds for them;
// the count (0 when the server closed the connection) or a NET_WAIT_ value.
int net_recv_wait(int socket, char* buffer, int size);
// The next byte received (0 to 255) or an end code.
enum : int { NET_END_CLOSED = 1000, NET_END_ERROR = 1001, NET_END_BREAK = 1002, NET_END_TIMEOUT = 1003 };
int net_read_byte(HttpRequest* request);
// One line with its line end as a single LF; 0 or a NetStatus.
int net_read_line(HttpRequest* request, char* buffer, int size);
// The status line, the headers and the body into the output file; 0 or a
// NetStatus.
int net_read_response(HttpRequest* request);

// Host lookups made since the start (the cache saves the others).
extern int net_host_lookups;
