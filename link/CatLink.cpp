// Which link a port name makes.
#include "link/CatLink.h"

#include "link/EndpointName.h"
#include "link/GqrxLink.h"
#include "link/MqttLink.h"
#include "link/RigctldLink.h"
#include "link/SerialLink.h"
#include "link/TcpCatLink.h"
#include "link/TciLink.h"

#include <chrono>

namespace {

// A name that can be no port: every open fails with the reason.
class UnusableLink : public CatLink {
public:
    UnusableLink(std::string name, std::string problem)
        : CatLink(std::move(name)), FProblem(std::move(problem)) {}
    // Begin fails at once with BadName and the text the name parse gave, so the open error box
    // says why the name is no port; a caller still gets a link object and finds the problem at the
    // open, as with any other.
    bool Begin() override {
        Fail(LinkError::BadName, FProblem);
        return false;
    }
    // Never open, so Progress reports Failed and requests, reads and Close have nothing to do.
    OpenState Progress() override { return OpenState::Failed; }
    void Close() override {}
    bool IsOpen() const override { return false; }
    void RequestLevel(int) override {}
    void RequestCheck() override {}
    void Read(LinkInput&) override {}
    bool Lost() override { return false; }

private:
    std::string FProblem;
};

} // namespace

// Wall-clock time, truncated to whole milliseconds, so that levels carry UTC times; it follows any
// change to the system clock.
int64_t LinkClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The name is parsed once; port is used only when it names a serial device.
std::unique_ptr<CatLink> MakeCatLink(const std::string& name, TPortaSeriale& port) {
    const Endpoint endpoint = ParseEndpointName(name);
    switch (endpoint.kind) {
    case EndpointKind::Tcp:
        return std::make_unique<TcpCatLink>(name, endpoint.host, endpoint.port);
    case EndpointKind::Rigctld:
        return std::make_unique<RigctldLink>(name, endpoint.host, endpoint.port);
    case EndpointKind::Gqrx:
        return std::make_unique<GqrxLink>(name, endpoint.host, endpoint.port);
    case EndpointKind::Tci:
        return std::make_unique<TciLink>(name, endpoint.host, endpoint.port);
    case EndpointKind::Mqtt:
        return std::make_unique<MqttLink>(name);
    case EndpointKind::Invalid:
        return std::make_unique<UnusableLink>(name, endpoint.problem);
    // Serial leaves the switch, so the serial link is made below it.
    case EndpointKind::Serial:
        break;
    }
    return std::make_unique<SerialLink>(name, port);
}
