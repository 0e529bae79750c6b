// Sockets of the web client: IPv4 TCP over POSIX sockets, non-blocking.
#include "platform/socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// Thin wrappers over the socket calls, which leave the failure reason in errno. A connection goes
// through resolve, open, nonblock and connect; while it is under way, plat_sock_wait for writing
// tells when it has settled and plat_sock_pending_error how. Sends and receives that would block
// are waited for the same way.
int plat_sock_resolve(const char* host, uint32_t* address) {
    addrinfo hints{};
    // Asking for IPv4 only is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int rc = getaddrinfo(host, nullptr, &hints, &found);
    if (rc != 0) return rc;
    if (!found) return EAI_NONAME;
    *address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return 0;
}

int plat_sock_open() { return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }

int plat_sock_nonblock(int fd) {
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return -1;
    // The flags read above are kept; setting O_NONBLOCK alone would clear the others.
    return fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0 ? -1 : 0;
}

int plat_sock_connect(int fd, uint32_t address, int port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    // Only the port is converted, since address is already in network byte order.
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = address;
    return connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
}

int plat_sock_wait(int fd, bool write, int ms) {
    pollfd p{fd, static_cast<short>(write ? POLLOUT : POLLIN), 0};
    int rc = poll(&p, 1, ms);
    // An interrupted wait reports "not yet", possibly before ms have passed.
    if (rc < 0) return errno == EINTR ? 0 : -1;
    // A failed or closed socket counts as ready: the next call reports why.
    return rc > 0 ? 1 : 0;
}

int plat_sock_pending_error(int fd, int* error) {
    socklen_t len = sizeof *error;
    // Reading SO_ERROR also clears it, so a second call no longer sees the same error.
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, error, &len);
}

long plat_sock_send(int fd, const void* data, size_t n) { return send(fd, data, n, MSG_NOSIGNAL); }

long plat_sock_recv(int fd, void* buffer, size_t n) { return recv(fd, buffer, n, 0); }

int plat_sock_close(int fd) { return close(fd); }

// To be read right after the failure, before another call changes errno.
int plat_sock_error() { return errno; }

bool plat_sock_would_block(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS || error == EINTR;
}
