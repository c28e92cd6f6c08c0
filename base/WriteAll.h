#pragma once

#include <chrono>
#include <cstddef>

// Writes count bytes to fd and returns how many were written: all of them,
// or fewer with errno saying why. On a non-blocking descriptor it waits at
// most wait in all for room in a full queue (then EAGAIN); any other failure
// ends it at once, and a write that takes nothing without a reason is EIO. A
// signal that cuts a write short is not a failure. A socket is written with
// send and MSG_NOSIGNAL, so that a peer that has gone raises no SIGPIPE.
size_t WriteAll(int fd, const void* bytes, size_t count, std::chrono::milliseconds wait,
                bool socket);
