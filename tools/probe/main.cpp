// vorrim-rozi-probe: times how long the meter's needle takes to answer a
// level change. For each change it waits until the window has stood still,
// notes the time, sends the signal that changes the level (SIGUSR2 to the
// simulator, whose --step moves receiver 1), and reads a strip of the
// window's pixels about every half millisecond until one differs: the time
// from the signal to that read is one figure, in milliseconds, a line each
// on standard output.
//
// A figure is an upper bound on the time to the screen by the time one read
// of the strip takes (under 0.2 ms on Xvfb).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <signal.h>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    Window window = 0;
    pid_t pid = 0;
    int changes = 20;
    int row = -1;       // the strip's top; -1: the middle of the window
    int rows = 4;       // its height
    int settleMs = 300; // no change this long: the needle stands still
};

const char kUsage[] = "Usage: vorrim-rozi-probe WINDOW PID [CHANGES] [ROW]\n"
                      "Sends SIGUSR2 to PID CHANGES times (20 by default) and prints, one line\n"
                      "each, the milliseconds until a strip of 4 pixel rows of WINDOW (an X\n"
                      "window id; from ROW, the middle by default) changed. DISPLAY names the\n"
                      "display.\n";

bool ParseOptions(int argc, char** argv, Options& options) {
    if (argc < 3 || argc > 5)
        return false;
    char* end = nullptr;
    options.window = static_cast<Window>(std::strtoul(argv[1], &end, 0));
    if (*end || !options.window)
        return false;
    options.pid = static_cast<pid_t>(std::strtol(argv[2], &end, 10));
    if (*end || options.pid <= 0)
        return false;
    if (argc > 3) {
        options.changes = static_cast<int>(std::strtol(argv[3], &end, 10));
        if (*end || options.changes < 1)
            return false;
    }
    if (argc > 4) {
        options.row = static_cast<int>(std::strtol(argv[4], &end, 10));
        if (*end || options.row < 0)
            return false;
    }
    return true;
}

// The strip's pixels, or empty when the window is gone.
class Strip {
public:
    Strip(Display* display, const Options& options) : FDisplay(display), FWindow(options.window) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, FWindow, &attributes))
            return;
        FWidth = static_cast<unsigned>(attributes.width);
        FHeight = static_cast<unsigned>(std::min(options.rows, attributes.height));
        FTop = options.row >= 0 ? options.row : attributes.height / 2;
        if (FTop + static_cast<int>(FHeight) > attributes.height)
            FTop = attributes.height - static_cast<int>(FHeight);
    }
    bool Ok() const { return FWidth > 0 && FHeight > 0; }

    std::vector<unsigned long> Read() const {
        std::vector<unsigned long> pixels;
        XImage* image = XGetImage(FDisplay, FWindow, 0, FTop, FWidth, FHeight, AllPlanes, ZPixmap);
        if (!image)
            return pixels;
        pixels.reserve(FWidth * FHeight);
        for (unsigned y = 0; y < FHeight; ++y)
            for (unsigned x = 0; x < FWidth; ++x)
                pixels.push_back(XGetPixel(image, static_cast<int>(x), static_cast<int>(y)));
        XDestroyImage(image);
        return pixels;
    }

private:
    Display* FDisplay;
    Window FWindow;
    unsigned FWidth = 0, FHeight = 0;
    int FTop = 0;
};

// Reads until the strip has not changed for settle; its pixels then.
std::vector<unsigned long> StandingStill(const Strip& strip, std::chrono::milliseconds settle) {
    std::vector<unsigned long> last = strip.Read();
    auto since = Clock::now();
    while (Clock::now() - since < settle) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::vector<unsigned long> now = strip.Read();
        if (now != last) {
            last = std::move(now);
            since = Clock::now();
        }
    }
    return last;
}

int IgnoreXErrors(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "vorrim-rozi-probe: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(IgnoreXErrors);
    const Strip strip(display, options);
    if (!strip.Ok()) {
        std::fprintf(stderr, "vorrim-rozi-probe: no window 0x%lx\n", options.window);
        return 1;
    }
    // A wait of its own before each change, so that the changes fall at
    // every phase of the meter's timer and the console's pushes.
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> extraMs(0, 200);
    const auto giveUp = std::chrono::seconds(5);

    for (int change = 0; change < options.changes; ++change) {
        const std::vector<unsigned long> before =
            StandingStill(strip, std::chrono::milliseconds(options.settleMs + extraMs(random)));
        if (before.empty()) {
            std::fprintf(stderr, "vorrim-rozi-probe: the window is gone\n");
            return 1;
        }
        const auto sent = Clock::now();
        if (kill(options.pid, SIGUSR2) != 0) {
            std::perror("vorrim-rozi-probe: kill");
            return 1;
        }
        for (;;) {
            const std::vector<unsigned long> now = strip.Read();
            const auto seen = Clock::now();
            if (now != before) {
                std::printf("%.2f\n",
                            std::chrono::duration<double, std::milli>(seen - sent).count());
                std::fflush(stdout);
                break;
            }
            if (seen - sent > giveUp) {
                std::fprintf(stderr, "vorrim-rozi-probe: change %d: no move within 5 s\n",
                             change + 1);
                return 1;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }
    XCloseDisplay(display);
    return 0;
}
