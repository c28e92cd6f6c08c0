#include "link/TcpCatLink.h"

namespace {

constexpr size_t kReadSize = 4096;

} // namespace

TcpCatLink::TcpCatLink(std::string name, std::string host, unsigned port)
    : NetLink(std::move(name), std::move(host), port) {}

void TcpCatLink::RequestLevel(const std::u16string& command) {
    SendText(command + u";");
}

void TcpCatLink::RequestCheck() {
    SendText(u"ZZMD;");
}

// The low 8 bits of each character, as the serial port sends them.
void TcpCatLink::SendText(std::u16string_view text) {
    std::string bytes(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i)
        bytes[i] = static_cast<char>(text[i] & 0xFF);
    Send(bytes);
}

void TcpCatLink::Read(LinkInput& input) {
    char buffer[kReadSize];
    const size_t n = Receive(buffer, sizeof buffer);
    for (size_t i = 0; i < n; ++i)
        input.text.push_back(static_cast<unsigned char>(buffer[i]));
}
