#include "link/TcpCatLink.h"

namespace {

constexpr size_t kReadSize = 4096;

} // namespace

TcpCatLink::TcpCatLink(std::string name, std::string host, unsigned port)
    : NetLink(std::move(name), std::move(host), port) {}

void TcpCatLink::Connected() {
    FReplies.Reset();
}

void TcpCatLink::RequestLevel(int receiver) {
    SendText(FReplies.LevelRequest(receiver, LinkClockMs()) + u";");
}

// Twice, as on a serial line; one answer is enough.
void TcpCatLink::RequestCheck() {
    const std::u16string query = FReplies.CheckRequest();
    SendText(query + query);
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
    std::u16string text;
    text.reserve(n);
    for (size_t i = 0; i < n; ++i)
        text.push_back(static_cast<unsigned char>(buffer[i]));
    FReplies.Take(text, input, LinkClockMs());
}
