/*
 * Runs a private mosquitto broker as a child process for tests. The constructor makes a temporary
 * folder. Start writes a config there for a loopback port, spawns mosquitto with its output
 * appended to a log in that folder, and polls until a connect succeeds, the child exits or time
 * runs out. Stop and the destructor end the child with SIGTERM and reap it, and the destructor
 * then removes the folder. MqttPublishOnce spawns mosquitto_pub against the broker's port and
 * waits for its exit status.
 */
#include "tests/support/MqttBroker.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

extern char** environ;

namespace {

sockaddr_in Loopback(unsigned port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Binds port 0 so the kernel picks an unused port, reads it back with getsockname, then closes the
// socket; gives 0 when bind or getsockname fails. The port is only known free at that moment,
// which is why Start retries.
unsigned FreePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    socklen_t size = sizeof address;
    unsigned port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    close(s);
    return port;
}

// True when a connect to the loopback port succeeds, meaning something already accepts there.
bool Listening(unsigned port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = Loopback(port);
    const bool ok = connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(s);
    return ok;
}

// Starts arguments[0], looked up on PATH, with stdout opened on log for appending; gives the
// child's pid, or -1 when the spawn fails.
int Spawn(const std::vector<std::string>& arguments, const std::string& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    // Runs after the open on descriptor 1, so stderr lands in the same log.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

} // namespace

MqttBroker::MqttBroker(std::string configLines) : FConfigLines(std::move(configLines)) {
    std::string folder = (std::filesystem::temp_directory_path() / "vr-mqtt.XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place; on failure FFolder stays empty and the destructor
    // removes nothing.
    if (mkdtemp(folder.data()))
        FFolder = folder;
}

MqttBroker::~MqttBroker() {
    Stop();
    if (!FFolder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(FFolder, ignored);
    }
}

bool MqttBroker::Start(unsigned port) {
    Stop();
    // A port free a moment ago may be taken before the broker binds it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // With a given port every attempt uses it again; with 0 each attempt asks for a fresh free
        // port.
        FPort = port ? port : FreePort();
        const std::string config = FFolder + "/mosquitto.conf";
        {
            std::ofstream out(config);
            // Run as root, mosquitto would become the user "mosquitto" and
            // lose the test's files.
            const passwd* user = getpwuid(geteuid());
            out << "listener " << FPort << " 127.0.0.1\n"
                << "persistence false\n"
                << "user " << (user ? user->pw_name : "root") << "\n"
                << (FConfigLines.empty() ? "allow_anonymous true\n" : FConfigLines);
        }
        FPid = Spawn({"mosquitto", "-c", config}, FFolder + "/broker.log");
        if (FPid < 0)
            return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            // The child ended before it listened, for example on a bad config or a taken port. It
            // is reaped here and FPid is cleared, so Stop will not wait on it again.
            if (waitpid(FPid, &status, WNOHANG) == FPid) {
                FPid = -1;
                break;
            }
            if (Listening(FPort))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Ends a child still running after the deadline; after an early exit FPid is already -1
        // and this does nothing.
        Stop();
    }
    return false;
}

void MqttBroker::Stop() {
    if (FPid < 0)
        return;
    kill(FPid, SIGTERM);
    int status = 0;
    waitpid(FPid, &status, 0);
    FPid = -1;
}

std::string MqttBroker::Url(const std::string& topic) const {
    return "mqtt://127.0.0.1:" + std::to_string(FPort) + "/" + topic;
}

bool MqttPublishOnce(const MqttBroker& broker, const std::string& topic,
                     const std::string& payload, bool retain) {
    std::vector<std::string> arguments = {"mosquitto_pub", "-h", "127.0.0.1", "-p",
                                          std::to_string(broker.Port()), "-t", topic, "-m",
                                          payload};
    if (retain)
        arguments.push_back("-r");
    const int pid = Spawn(arguments, broker.Folder() + "/pub.log");
    int status = 0;
    // True only when the spawn worked and mosquitto_pub exited normally with status 0.
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}
