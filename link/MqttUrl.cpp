#include "link/MqttUrl.h"

#include "base/DecimalText.h"
#include "link/EndpointName.h"

#include <cstdlib>

namespace {

// Every other field keeps its default, so callers test problem alone.
MqttUrl Refused(std::string why) {
    MqttUrl url;
    url.problem = std::move(why);
    return url;
}

const char kForm[] = " The form is mqtt://[USER[:PASSWORD]@]HOST[:PORT]/TOPIC.";

} // namespace

MqttUrl ParseMqttUrl(const std::string& text,
                     const std::optional<std::string>& environmentPassword) {
    MqttUrl url;
    std::string rest;
    if (text.compare(0, 7, "mqtt://") == 0) {
        rest = text.substr(7);
    } else if (text.compare(0, 8, "mqtts://") == 0) {
        url.tls = true;
        rest = text.substr(8);
    } else {
        return Refused("\"" + text + "\" is no MQTT URL." + kForm);
    }
    const size_t slash = rest.find('/');
    if (slash != std::string::npos)
        url.topic = rest.substr(slash + 1);
    // "shack/" names shack: its readings go to shack/rx1, not shack//rx1.
    while (!url.topic.empty() && url.topic.back() == '/')
        url.topic.pop_back();
    if (url.topic.empty())
        return Refused("The MQTT URL names no topic." + std::string(kForm));
    if (url.topic.find_first_of("+#") != std::string::npos)
        return Refused("The topic \"" + url.topic +
                       "\" holds a wildcard (+ or #): readings go to and come from one "
                       "topic named in full.");
    std::string authority = rest.substr(0, slash);

    // The user part ends at the last "@": a password may hold one.
    const size_t at = authority.rfind('@');
    if (at != std::string::npos) {
        const std::string userInfo = authority.substr(0, at);
        authority = authority.substr(at + 1);
        // User and password part at the first ":": u:p:q@h gives user u and password p:q, and with
        // the last "@" above, u:p@q@h gives password p@q.
        const size_t colon = userInfo.find(':');
        url.user = userInfo.substr(0, colon);
        if (colon != std::string::npos)
            url.password = userInfo.substr(colon + 1);
        if (url.user.empty())
            return Refused("The MQTT URL gives a password but no user name.");
    }
    // The environment's password is used only with a user and no password in the URL; u:@h gives
    // an empty password, not the environment's.
    if (!url.user.empty() && !url.password)
        url.password = environmentPassword;

    std::string portText;
    // [::1]:1884 gives host ::1 and port 1884; without brackets ::1 leaves a ":" in the port text
    // and is refused.
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos)
            return Refused("The MQTT URL's IPv6 address has no closing \"]\".");
        url.host = authority.substr(1, close - 1);
        const std::string after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':')
                return Refused("The MQTT URL has \"" + after + "\" after its IPv6 address.");
            portText = after.substr(1);
            if (portText.empty())
                return Refused("The MQTT URL's port is empty.");
        }
    } else {
        const size_t colon = authority.find(':');
        url.host = authority.substr(0, colon);
        if (colon != std::string::npos) {
            portText = authority.substr(colon + 1);
            if (portText.find(':') != std::string::npos)
                return Refused("An IPv6 address goes in brackets: mqtt://[::1]/TOPIC.");
            if (portText.empty())
                return Refused("The MQTT URL's port is empty.");
        }
    }
    if (url.host.empty())
        return Refused("The MQTT URL names no broker host." + std::string(kForm));

    // The scheme's default stays unless a port is given; 0, 65536 or text ParseDigits does not
    // take is refused.
    url.port = url.tls ? kMqttsDefaultPort : kMqttDefaultPort;
    if (!portText.empty()) {
        long long port = 0;
        if (!ParseDigits(portText, port) || port < 1 || port > 65535)
            return Refused("The MQTT URL's port \"" + portText + "\" is not 1 to 65535.");
        url.port = static_cast<unsigned>(port);
    }
    return url;
}

std::optional<std::string> MqttEnvironmentPassword() {
    // A variable that is set but empty gives an empty password, not none.
    if (const char* password = std::getenv(kMqttPasswordVariable))
        return std::string(password);
    return std::nullopt;
}

std::string MqttBrokerLabel(const MqttUrl& url) {
    return EndpointLabel(url.host, url.port);
}
