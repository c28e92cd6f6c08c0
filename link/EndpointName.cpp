// The port name's form decides between a serial device and a network link.
#include "link/EndpointName.h"

#include "base/DecimalText.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace {

// Names of links that speak another program's protocol: the prefix, in any
// case, then HOST[:PORT].
struct Prefixed {
    const char* prefix;
    EndpointKind kind;
    unsigned defaultPort;
    const char* example;
};

constexpr Prefixed kPrefixed[] = {
    {"rigctld:", EndpointKind::Rigctld, kRigctldDefaultPort, "rigctld:localhost:4532"},
    {"gqrx:", EndpointKind::Gqrx, kGqrxDefaultPort, "gqrx:localhost:7356"},
    {"tci:", EndpointKind::Tci, kTciDefaultPort, "tci:localhost:40001"},
};

// A broker's topic, read by the MQTT link itself: URL forms, which no
// device name takes.
constexpr const char* kBrokerPrefixes[] = {"mqtt://", "mqtts://"};

// 1 to 65535 written in decimal digits only; 0 for anything else.
unsigned PortNumber(const std::string& text) {
    long long n = 0;
    return ParseDigits(text, n) && n >= 1 && n <= 65535 ? static_cast<unsigned>(n) : 0;
}

bool AllDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Hex digits, ":" and "." with at least two ":": an IPv6 address written
// without the brackets that keep its ":" apart from the port's.
bool LooksLikeBareIpv6(const std::string& text) {
    size_t colons = 0;
    for (const char c : text) {
        if (c == ':')
            ++colons;
        else if (c != '.' && !std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return colons >= 2;
}

Endpoint Invalid(std::string problem) {
    Endpoint e;
    e.kind = EndpointKind::Invalid;
    e.problem = std::move(problem);
    return e;
}

Endpoint Network(EndpointKind kind, std::string host, unsigned port) {
    Endpoint e;
    e.kind = kind;
    e.host = std::move(host);
    e.port = port;
    return e;
}

// "HOST", "HOST:PORT", "[ADDRESS]" or "[ADDRESS]:PORT", for a link that is
// known to be a network one; a missing port is defaultPort (0: required).
Endpoint HostAndPort(EndpointKind kind, const std::string& text, unsigned defaultPort,
                     const std::string& example) {
    const std::string badPort = "The network port in \"" + text +
                                "\" must be a number from 1 to 65535, as in " + example + ".";
    std::string host;
    std::string portText;
    bool hasPort = false;
    if (!text.empty() && text[0] == '[') {
        const size_t close = text.find(']');
        if (close == std::string::npos)
            return Invalid("The address in \"" + text + "\" lacks its closing \"]\".");
        host = text.substr(1, close - 1);
        const std::string rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':')
                return Invalid(badPort);
            hasPort = true;
            portText = rest.substr(1);
        }
    } else {
        const size_t colon = text.find(':');
        if (colon != std::string::npos && text.find(':', colon + 1) != std::string::npos)
            return Invalid("Write an IPv6 address in brackets, as in " + example + ".");
        host = text.substr(0, colon);
        if (colon != std::string::npos) {
            hasPort = true;
            portText = text.substr(colon + 1);
        }
    }
    if (host.empty())
        return Invalid("No host was given: write it as in " + example + ".");
    if (host.find('/') != std::string::npos)
        return Invalid("\"" + host + "\" is no host name: write it as in " + example + ".");
    // "gqrx:7356" means the port, but would be taken as the address 0.0.28.188.
    if (AllDigits(host))
        return Invalid("\"" + host + "\" is a port number, not a host: write it as in " + example +
                       ".");
    unsigned port = defaultPort;
    if (hasPort || defaultPort == 0) {
        port = PortNumber(portText);
        if (port == 0)
            return Invalid(badPort);
    }
    return Network(kind, host, port);
}

} // namespace

Endpoint ParseEndpointName(const std::string& name) {
    if (name.empty() || name[0] == '/')
        return {};
    for (const char* prefix : kBrokerPrefixes) {
        if (strncasecmp(name.c_str(), prefix, std::strlen(prefix)) == 0) {
            Endpoint e;
            e.kind = EndpointKind::Mqtt;
            return e;
        }
    }
    for (const Prefixed& p : kPrefixed) {
        const size_t size = std::strlen(p.prefix);
        if (name.size() >= size && strncasecmp(name.c_str(), p.prefix, size) == 0)
            return HostAndPort(p.kind, name.substr(size), p.defaultPort, p.example);
    }
    if (name[0] == '[')
        return HostAndPort(EndpointKind::Tcp, name, 0, "[::1]:13013");

    // HOST:PORT only when the last part is all digits and the host could be
    // one; anything else stays a device name under /dev, as before.
    const size_t colon = name.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return {};
    const std::string host = name.substr(0, colon);
    const std::string portText = name.substr(colon + 1);
    if (!AllDigits(portText) || host.find('/') != std::string::npos)
        return {};
    if (host.find(':') != std::string::npos) {
        if (LooksLikeBareIpv6(host))
            return Invalid("Write an IPv6 address in brackets, as in [::1]:13013.");
        return {};
    }
    const unsigned port = PortNumber(portText);
    if (port == 0)
        return Invalid("The network port in \"" + name +
                       "\" must be a number from 1 to 65535, as in 127.0.0.1:13013.");
    return Network(EndpointKind::Tcp, host, port);
}

std::string EndpointLabel(const std::string& host, unsigned port) {
    const bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}
