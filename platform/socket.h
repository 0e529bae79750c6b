// Sockets of the web client: IPv4 TCP over POSIX sockets, non-blocking.
#pragma once
#include <cstddef>
#include <cstdint>

// Looks a host name up; its first IPv4 address (network byte order) into
// *address. 0, or the resolver's error code.
int plat_sock_resolve(const char* host, uint32_t* address);
// A new TCP socket (closed on exec); the descriptor or -1.
int plat_sock_open();
// Makes the socket non-blocking; 0 or -1.
int plat_sock_nonblock(int fd);
// Starts a connection to the address and port; 0, or -1 with the reason in
// plat_sock_error (one that plat_sock_would_block accepts while it is under way).
int plat_sock_connect(int fd, uint32_t address, int port);
// Waits at most ms milliseconds for the socket to become readable or
// writable; 1 ready, 0 not yet, -1 on failure.
int plat_sock_wait(int fd, bool write, int ms);
// The socket's pending error into *error; 0, or -1 when it cannot be read.
int plat_sock_pending_error(int fd, int* error);
// Sends or receives up to n bytes; the count (0 from recv when the peer has
// closed), or -1 with the reason in plat_sock_error. A send never raises
// SIGPIPE.
long plat_sock_send(int fd, const void* data, size_t n);
long plat_sock_recv(int fd, void* buffer, size_t n);
int plat_sock_close(int fd);
// The reason for the last failure, and whether it only means "not yet".
int plat_sock_error();
bool plat_sock_would_block(int error);
