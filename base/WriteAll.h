#pragma once

#include <chrono>
#include <cstddef>

// Writes all count bytes to a non-blocking descriptor, waiting at most wait
// in all for room in a full queue; gives up at once on any other failure.
// The outcome is not reported: a line or peer that takes nothing loses the
// bytes. A socket is written with send and MSG_NOSIGNAL, so that a peer that
// has gone raises no SIGPIPE.
void WriteAll(int fd, const void* bytes, size_t count, std::chrono::milliseconds wait, bool socket);
