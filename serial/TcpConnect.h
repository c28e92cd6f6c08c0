#pragma once

#include <chrono>
#include <string>

// Opens a TCP connection to host:port within about timeout, never blocking
// the caller longer: the host lookup runs aside (a numeric address needs
// none), the connect is non-blocking and waited for with poll. The socket
// comes back non-blocking, close-on-exec, with TCP_NODELAY on. On failure
// gives -1 and a sentence for the user in failure: "Host not found: NAME.",
// "Connection refused by HOST:PORT: ...", "No answer from HOST:PORT within a
// second."
int ConnectTcp(const std::string& host, unsigned port, std::chrono::milliseconds timeout,
               std::string& failure);
