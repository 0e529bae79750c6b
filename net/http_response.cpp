// HTTP client: reading the response's status line and headers, and the body
// into the output file with its progress on the status bar.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/file_layer.h"
#include "engine/interp_state.h"
#include "engine/output.h"
#include "engine/settings.h"
#include "net/http.h"
#include "net/http_wire.h"
#include "platform/platform.h"
#include "platform/socket.h"

namespace {

char s_line[NET_LINE_SIZE];
// Body pieces are received in blocks of this size (a line is far shorter).
constexpr int BODY_PIECE = 65536;
char s_body[BODY_PIECE];

// A Content-Length of more digits than this is taken as the largest length,
// so that the body is read to the end and reported short.
constexpr int LENGTH_DIGITS_MAX = 31;
constexpr int64_t LENGTH_MAX = INT64_C(1) << 56;
// The progress moves in steps of 2.5 per cent; every fourth step is shown
// as its percentage, the others as a dot.
constexpr int PROGRESS_STEPS = 40;

int fail(int status) {
    net_sticky_status = status;
    return status;
}

int read_line_traced(HttpRequest* req) {
    int rc = net_read_line(req, s_line, NET_LINE_SIZE);
    if (rc) net_trace("readline returned %d\n", rc);
    return rc;
}

// The status of a status line: 0 for success (the body follows), 301 or
// 302 for a redirection, or a failure status. Only a 2xx answer is taken as
// the file: any other answer's body is the server's message, not the file.
int classify_status_line(const char* line) {
    const char* blank = std::strchr(line, ' ');
    if (!blank) return NET_BAD_STATUS_LINE;
    const char* digits = blank + 1;
    const char* end = digits;
    while (std::isdigit(static_cast<unsigned char>(*end))) ++end;
    // The code is a short run of digits ended by a blank or the line end.
    if (end == digits || end - digits >= 5 || (*end != ' ' && *end != '\n')) return NET_BAD_STATUS_LINE;
    int code = 0;
    for (const char* p = digits; p < end; ++p) code = code * 10 + (*p - '0');
    if (code >= 200 && code <= 299) return 0;
    if (code >= 500 && code <= 599) return 500;
    if (code == 401 || code == 404) return code;
    if (code >= 400 && code <= 499) return 400;
    if (code == 301 || code == 308) return 301;
    if (code == 302 || code == 303 || code == 307) return 302;
    return NET_BAD_STATUS_LINE;
}

// Header names are matched without regard to case; values are kept as
// the server wrote them.
bool header_is(const char* line, const char* name) {
    for (; *name; ++line, ++name)
        if (std::tolower(static_cast<unsigned char>(*line)) != *name) return false;
    return true;
}

int64_t parse_length(const char* p) {
    int64_t length = 0;
    int n = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p, ++n) {
        if (n >= LENGTH_DIGITS_MAX || length > LENGTH_MAX / 10) return LENGTH_MAX;
        length = length * 10 + (*p - '0');
    }
    return length > LENGTH_MAX ? LENGTH_MAX : length;
}

void show_progress(int step) {
    if (step % 4 == 0 && step > 0 && step <= PROGRESS_STEPS) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", step * 5 / 2);
        out_status_append(text);
    } else {
        out_status_append(".");
    }
}

// Copies the body into the output file; 0 or a NetStatus.
int read_body(HttpRequest* req, int64_t length) {
    int64_t received = 0;
    if (length) out_status_text("Percent complete: 0");
    // What came with the headers goes first.
    int first = req->recv_pos + 1;
    if (first < req->recv_fill) {
        int n = req->recv_fill - first;
        if (file_write_checked(req->fd, req->recv_buf + first, n)) return fail(NET_WRITE_FAILED);
        received += n;
    }
    int shown = 0;
    int n = 1;
    // A server that sends more than it announced is read no further than
    // the piece that completes the length.
    while (!(length && received >= length)) {
        n = net_recv_wait(req->socket, s_body, BODY_PIECE);
        if (n <= 0) break;
        received += n;
        if (sys_poll_step()) {
            out_status_cwd();
            return fail(NET_BREAK);
        }
        if (length) {
            int step = static_cast<int>(PROGRESS_STEPS * received / length);
            if (step != shown) {
                show_progress(step);
                shown = step;
            }
        }
        if (file_write_checked(req->fd, s_body, n)) {
            out_status_cwd();
            return fail(NET_WRITE_FAILED);
        }
    }
    if (n == NET_WAIT_BREAK) return fail(NET_BREAK);
    if (n == NET_WAIT_FAILED) return fail(NET_RECV_ERROR);
    if (n == NET_WAIT_TIMEOUT) return fail(NET_TIMEOUT);
    if (!length) {
        out_status_line("done");
        return 0;
    }
    out_status_append("...done");
    out_status_cwd();
    return received < length ? fail(NET_EARLY_END) : 0;
}

}  // namespace

int net_recv_wait(int socket, char* buffer, int size) {
    int64_t start = plat_monotonic_ms();
    for (;;) {
        if (net_transfer_expired()) return NET_WAIT_TIMEOUT;
        long n = plat_sock_recv(socket, buffer, static_cast<size_t>(size));
        if (n >= 0) return static_cast<int>(n);
        int err = plat_sock_error();
        if (!plat_sock_would_block(err)) {
            net_trace("recv: SOCKET_ERROR: %d\n", err);
            return NET_WAIT_FAILED;
        }
        int w = net_wait_step(socket, false, start, g_set.timeout2);
        if (w) return w;
    }
}

int net_read_byte(HttpRequest* req) {
    if (req->end_of_data) return NET_END_CLOSED;
    if (++req->recv_pos < req->recv_fill) return static_cast<unsigned char>(req->recv_buf[req->recv_pos]);
    int n = net_recv_wait(req->socket, req->recv_buf, HTTP_RECV_SIZE);
    req->recv_pos = 0;
    req->recv_fill = n > 0 ? n : 0;
    if (n > 0) return static_cast<unsigned char>(req->recv_buf[0]);
    req->end_of_data = 1;
    switch (n) {
    case NET_WAIT_TIMEOUT: return NET_END_TIMEOUT;
    case NET_WAIT_BREAK: return NET_END_BREAK;
    case NET_WAIT_FAILED: return NET_END_ERROR;
    default: return NET_END_CLOSED;
    }
}

int net_read_line(HttpRequest* req, char* buffer, int size) {
    if (net_sticky_status) return net_sticky_status;
    int n = 0;
    for (;;) {
        int c = net_read_byte(req);
        switch (c) {
        case NET_END_CLOSED: return fail(NET_EARLY_END);
        case NET_END_ERROR: return fail(NET_RECV_ERROR);
        case NET_END_BREAK: return fail(NET_BREAK);
        case NET_END_TIMEOUT: return fail(NET_TIMEOUT);
        default: break;
        }
        if (c == '\r') {
            // CR, LF and CR LF each end a line: a byte after CR that is not
            // LF belongs to the next line.
            int next = net_read_byte(req);
            if (next != '\n' && next < NET_END_CLOSED) --req->recv_pos;
            c = '\n';
        }
        if (n + 1 >= size - 1) return fail(NET_LINE_TOO_LONG);
        buffer[n++] = static_cast<char>(c);
        req->last_char = c;
        if (c == '\n') {
            buffer[n] = 0;
            return 0;
        }
    }
}

int net_read_response(HttpRequest* req) {
    if (net_sticky_status) return net_sticky_status;
    file_write_checked_reset();
    s_line[0] = 0;
    out_status_line("receiving...");
    int rc = read_line_traced(req);
    if (rc) return rc;
    int status = classify_status_line(s_line);
    if (status && status != 301 && status != 302) return fail(status);
    const bool redirect = status != 0;
    if (redirect) net_redirect_location[0] = 0;
    int64_t length = 0;
    // The header block is bounded, so that a server cannot hold the client
    // with an endless stream of header lines.
    int header_lines = 0;
    int64_t header_bytes = 0;
    for (;;) {
        if (g_interp.break_flag) return fail(NET_BREAK);
        rc = read_line_traced(req);
        if (rc) return rc;
        if (s_line[0] == '\r' || s_line[0] == '\n') break;
        header_bytes += static_cast<int64_t>(std::strlen(s_line));
        if (++header_lines > g_set.httpheaders || header_bytes > NET_HEADER_BYTES) {
            net_trace("header block too long\n");
            return fail(NET_BAD_STATUS_LINE);
        }
        if (redirect) {
            if (header_is(s_line, "location: ")) {
                char* loc = s_line + 10;
                size_t len = std::strlen(loc);
                while (len && (loc[len - 1] == '\n' || loc[len - 1] == '\r')) --len;
                // A longer location is cut to what the buffer holds.
                if (len >= sizeof net_redirect_location) len = sizeof net_redirect_location - 1;
                std::memcpy(net_redirect_location, loc, len);
                net_redirect_location[len] = 0;
                return fail(status);
            }
        } else if (header_is(s_line, "content-length: ")) {
            length = parse_length(s_line + 16);
        }
    }
    if (redirect) return fail(status);
    return read_body(req, length);
}
