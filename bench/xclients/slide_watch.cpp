// Watches an X screen for slides and prints the moment each one arrives, as
// the X server has it: every picture of a benchmark set carries a block of its
// own colour at the middle, and a slide has arrived when every sampled point
// of the screen shows one colour of the list and it is not the colour of the
// slide before.
//
//   slide_watch [--keys] COUNT TIMEOUT_S X,Y [X,Y ...] -- RRGGBB [RRGGBB ...]
//
// Prints "ready" once connected (so a caller can start the program under test
// after it), then one line per arrival: the wall-clock time in milliseconds
// since the epoch (the clock of bash's EPOCHREALTIME) and the index of the
// colour in the list. With --keys it also prints "key TIME" when the server
// has taken a key press from any keyboard (XInput 2 raw events on the root
// window, whichever window has the focus), so a key sent with xdotool is
// timed from the moment it reached the server, not from the start of the
// process that sent it: TIME is the server's own stamp (whole milliseconds)
// on the wall clock. An arrival is timed when a polling round sees it (well
// under a millisecond apart on an idle machine; later, never earlier, when
// the watcher waits for a processor). Ends after COUNT arrivals (exit 0) or
// after TIMEOUT_S seconds (exit 1). The display is $DISPLAY.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>

namespace {

// JPEG and the programs' scalers move a flat block's colour by a few levels;
// the colours of a set lie a hundred levels or more apart.
constexpr int kChannelTolerance = 40;
constexpr auto kPollInterval = std::chrono::microseconds(500);

struct Point {
    int x = 0;
    int y = 0;
};

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
};

bool near(const Rgb& a, const Rgb& b)
{
    return std::abs(a.red - b.red) <= kChannelTolerance && std::abs(a.green - b.green) <= kChannelTolerance
        && std::abs(a.blue - b.blue) <= kChannelTolerance;
}

double wallMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

[[noreturn]] void usage()
{
    std::fprintf(
        stderr, "usage: slide_watch [--keys] COUNT TIMEOUT_S X,Y [X,Y ...] -- RRGGBB [RRGGBB ...]\n");
    std::exit(2);
}

class ScreenSampler {
public:
    explicit ScreenSampler(Display* display)
        : display_(display)
        , root_(DefaultRootWindow(display))
    {
        XWindowAttributes attributes {};
        XGetWindowAttributes(display_, root_, &attributes);
        visual_ = attributes.visual;
    }

    // The colour at one point of the screen, as the server holds it now.
    Rgb at(const Point& point) const
    {
        XImage* image = XGetImage(display_, root_, point.x, point.y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return {};
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return { channel(pixel, visual_->red_mask), channel(pixel, visual_->green_mask),
            channel(pixel, visual_->blue_mask) };
    }

private:
    static int channel(unsigned long pixel, unsigned long mask)
    {
        if (mask == 0)
            return 0;
        while ((mask & 1) == 0) {
            mask >>= 1;
            pixel >>= 1;
        }
        const unsigned long value = pixel & mask;
        return int(value * 255 / mask);
    }

    Display* display_;
    Window root_;
    Visual* visual_ = nullptr;
};

// The X server's clock, in which its events are stamped (milliseconds), on
// the wall clock: a property of a window of ours is changed and the time of
// its PropertyNotify read, a few times, and the probe with the shortest round
// trip kept.
class ServerClock {
public:
    void probe(Display* display)
    {
        XSetWindowAttributes attributes {};
        attributes.event_mask = PropertyChangeMask;
        const Window window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0,
            CopyFromParent, InputOnly, CopyFromParent, CWEventMask, &attributes);
        const Atom property = XInternAtom(display, "SLIDE_WATCH_PROBE", False);
        double shortestTrip = 1e9;
        for (int i = 0; i < kProbes; ++i) {
            const long value = i;
            const double sent = wallMilliseconds();
            XChangeProperty(display, window, property, XA_INTEGER, 32, PropModeReplace,
                reinterpret_cast<const unsigned char*>(&value), 1);
            XEvent event {};
            XWindowEvent(display, window, PropertyChangeMask, &event);
            const double received = wallMilliseconds();
            if (received - sent < shortestTrip) {
                shortestTrip = received - sent;
                wallAtProbe_ = (sent + received) / 2;
                serverAtProbe_ = event.xproperty.time;
            }
        }
        XDestroyWindow(display, window);
    }

    // The wall-clock milliseconds of a server time; the difference is taken
    // modulo 2^32, as the server's clock wraps.
    double wall(Time server) const
    {
        return wallAtProbe_ + double(std::int32_t(std::uint32_t(server) - std::uint32_t(serverAtProbe_)));
    }

private:
    static constexpr int kProbes = 20;
    double wallAtProbe_ = 0;
    Time serverAtProbe_ = 0;
};

// The key presses the server takes from any keyboard, as XInput 2 raw
// events on the root window: they come whichever window has the focus. Each
// is timed by the server's own stamp, so a watcher that is slow to read its
// events on a busy machine still times it where the server took it.
class KeyPresses {
public:
    // False when the server has no XInput 2.
    bool listen(Display* display)
    {
        display_ = display;
        int event = 0;
        int error = 0;
        if (!XQueryExtension(display, "XInputExtension", &opcode_, &event, &error))
            return false;
        int major = 2;
        int minor = 0;
        if (XIQueryVersion(display, &major, &minor) != Success)
            return false;
        clock_.probe(display);
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawKeyPress);
        XIEventMask mask { XIAllMasterDevices, int(sizeof bits), bits };
        XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
        XSync(display, False);
        return true;
    }

    // Prints a line for each key press read since the last call.
    void report() const
    {
        while (XPending(display_) > 0) {
            XEvent event {};
            XNextEvent(display_, &event);
            XGenericEventCookie& cookie = event.xcookie;
            if (cookie.type != GenericEvent || cookie.extension != opcode_
                || !XGetEventData(display_, &cookie))
                continue;
            if (cookie.evtype == XI_RawKeyPress) {
                const auto* press = static_cast<const XIRawEvent*>(cookie.data);
                std::printf("key %.3f\n", clock_.wall(press->time));
                std::fflush(stdout);
            }
            XFreeEventData(display_, &cookie);
        }
    }

private:
    Display* display_ = nullptr;
    int opcode_ = 0;
    ServerClock clock_;
};

// The index of the colour every point shows, or -1 when they disagree or
// show none of the list.
int slideOnScreen(
    const ScreenSampler& sampler, const std::vector<Point>& points, const std::vector<Rgb>& colours)
{
    int found = -1;
    for (const Point& point : points) {
        const Rgb seen = sampler.at(point);
        int index = -1;
        for (std::size_t i = 0; i < colours.size(); ++i) {
            if (near(seen, colours[i])) {
                index = int(i);
                break;
            }
        }
        if (index < 0 || (found >= 0 && index != found))
            return -1;
        found = index;
    }
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    int arg = 1;
    const bool watchKeys = argc > 1 && std::string_view(argv[1]) == "--keys";
    if (watchKeys)
        ++arg;
    if (argc < arg + 5)
        usage();
    const long count = std::strtol(argv[arg++], nullptr, 10);
    const double timeoutSeconds = std::strtod(argv[arg++], nullptr);
    std::vector<Point> points;
    std::vector<Rgb> colours;
    for (; arg < argc && std::string_view(argv[arg]) != "--"; ++arg) {
        Point point;
        if (std::sscanf(argv[arg], "%d,%d", &point.x, &point.y) != 2)
            usage();
        points.push_back(point);
    }
    for (++arg; arg < argc; ++arg) {
        unsigned value = 0;
        if (std::sscanf(argv[arg], "%6x", &value) != 1)
            usage();
        colours.push_back({ int(value >> 16 & 0xFF), int(value >> 8 & 0xFF), int(value & 0xFF) });
    }
    if (count <= 0 || points.empty() || colours.empty())
        usage();

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "slide_watch: cannot open the display\n");
        return 2;
    }
    const ScreenSampler sampler(display);
    KeyPresses keys;
    if (watchKeys && !keys.listen(display)) {
        std::fprintf(stderr, "slide_watch: the server has no XInput 2 to read key presses from\n");
        return 2;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    const double deadline = wallMilliseconds() + timeoutSeconds * 1e3;
    int last = -1;
    long arrivals = 0;
    while (arrivals < count) {
        if (watchKeys)
            keys.report();
        const int now = slideOnScreen(sampler, points, colours);
        const double when = wallMilliseconds();
        if (now >= 0 && now != last) {
            std::printf("%.3f %d\n", when, now);
            std::fflush(stdout);
            last = now;
            ++arrivals;
        }
        if (when > deadline)
            break;
        std::this_thread::sleep_for(kPollInterval);
    }
    XCloseDisplay(display);
    return arrivals == count ? 0 : 1;
}
