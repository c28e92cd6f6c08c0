// The console simulator as a child process on a pseudo-terminal of its own,
// and a look at whether a port is taken.
#pragma once

#include <QProcess>
#include <QStringList>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

class Simulator {
public:
    explicit Simulator(const QStringList& options = {}) {
        process.start(QStringLiteral(SIM_PATH), options);
        if (process.waitForStarted(10000))
            while (!process.canReadLine() && process.waitForReadyRead(10000)) {
            }
        path = QString::fromLocal8Bit(process.readLine()).trimmed();
    }
    ~Simulator() {
        process.kill();
        process.waitForFinished(10000);
    }
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    std::string Path() const { return path.toStdString(); }

    QProcess process;
    QString path; // the port to open; empty when the simulator did not start
};

// Whether someone holds the port: the meter's open takes it with flock.
inline bool PortHeld(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return true;
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}
