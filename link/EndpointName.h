#pragma once

#include <string>

// What a port name asks for. The port box and the settings file hold one
// string; its form chooses the kind of link:
//   "/dev/ttyUSB0", "COM3", "ttyS0", "pts/4"   a serial device, as always
//   "127.0.0.1:13013", "localhost:19090", "[::1]:13013"
//                                              a TCP connection speaking the
//                                              console's ";" commands
//   "rigctld:HOST", "rigctld:HOST:PORT", "rigctld:[::1]:4532"
//                                              Hamlib's rigctld network
//                                              protocol (port 4532 if none)
//   "gqrx:HOST", "gqrx:HOST:PORT"              gqrx's remote control (port
//                                              7356 if none)
//   "tci:HOST", "tci:HOST:PORT"                a console's TCI WebSocket
//                                              server (port 40001 if none)
//   "mqtt://...", "mqtts://..."                readings another meter
//                                              publishes to an MQTT broker
//                                              (the link reads the URL)
// Serial names never change meaning: a name beginning with "/" is a device,
// and so is, unless it begins with "[" or one of the prefixes above, every
// name without ":" and every name whose part after the last ":" is not all
// digits or whose part before it is empty or holds a "/" or a ":" (a bare
// IPv6 address there is Invalid). A network name that cannot work, such as
// one with port 0, is Invalid too.
enum class EndpointKind { Serial, Tcp, Rigctld, Gqrx, Tci, Mqtt, Invalid };

struct Endpoint {
    EndpointKind kind = EndpointKind::Serial;
    std::string host;    // network kinds: a name or address, without brackets
    unsigned port = 0;   // network kinds: 1 to 65535
    std::string problem; // Invalid: why, as a sentence for the user
};

inline constexpr unsigned kRigctldDefaultPort = 4532;
inline constexpr unsigned kGqrxDefaultPort = 7356;
inline constexpr unsigned kTciDefaultPort = 40001;

Endpoint ParseEndpointName(const std::string& name);

// "host:port", with an IPv6 address in brackets: "[::1]:13013".
std::string EndpointLabel(const std::string& host, unsigned port);
