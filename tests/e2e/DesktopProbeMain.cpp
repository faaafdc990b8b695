// tallybrook-desktop-probe: plays the parts of the desktop that ask a window
// whether it still answers, on the X display.
//
//   ping WINDOW TIMEOUT_MS   sends WINDOW the window manager's _NET_WM_PING and
//                            waits for its answer to the root window; prints
//                            the time it took, exit 0, or exit 1 with none
//                            within TIMEOUT_MS
//   cover X Y W H HOLD_MS    maps a black window of W x H at X, Y above every
//                            other (no window manager places it), waits until
//                            the server has shown it, holds it HOLD_MS and
//                            unmaps it again, exit 0
//
// Exits 2 on a usage error, 77 when the display cannot be opened.
#include <X11/Xlib.h>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <poll.h>
#include <string_view>
#include <thread>

namespace {

using TClock = std::chrono::steady_clock;

constexpr int NoAnswer = 1;
constexpr int UsageError = 2;
constexpr int CannotTell = 77;
// Any time stamp will do; the answer must carry the same one back.
constexpr long PingTime = 0x5EED;

bool ReadNumber(const char* Text, long& Value) {
    const std::string_view View = Text;
    // A window id may be given in hexadecimal, as xdotool and xwininfo print it.
    const bool Hex = View.starts_with("0x");
    const char* Begin = View.data() + (Hex ? 2 : 0);
    const char* End = View.data() + View.size();
    auto [Stop, Error] = std::from_chars(Begin, End, Value, Hex ? 16 : 10);
    return Error == std::errc{} && Stop == End && Begin != End;
}

bool IsPingAnswer(const XEvent& Event, Atom Protocols, Atom Ping, Window Target) {
    return Event.type == ClientMessage && Event.xclient.message_type == Protocols &&
           Event.xclient.format == 32 && static_cast<Atom>(Event.xclient.data.l[0]) == Ping &&
           Event.xclient.data.l[1] == PingTime &&
           static_cast<Window>(Event.xclient.data.l[2]) == Target;
}

// Waits for the next event until Deadline; false when none came.
bool NextEvent(Display* Connection, XEvent& Event, TClock::time_point Deadline) {
    while (XPending(Connection) == 0) {
        const auto Left =
            std::chrono::ceil<std::chrono::milliseconds>(Deadline - TClock::now()).count();
        if (Left <= 0)
            return false;
        pollfd Entry{ConnectionNumber(Connection), POLLIN, 0};
        ::poll(&Entry, 1, static_cast<int>(Left));
    }
    XNextEvent(Connection, &Event);
    return true;
}

int Ping(Display* Connection, Window Target, long TimeoutMs) {
    const Window Root = DefaultRootWindow(Connection);
    // The answer goes to the root window, for the window manager (which
    // redirects its children's requests) and for clients watching it: with
    // StructureNotifyMask from Qt, SubstructureNotifyMask from others.
    XSelectInput(Connection, Root, StructureNotifyMask | SubstructureNotifyMask);
    const Atom Protocols = XInternAtom(Connection, "WM_PROTOCOLS", False);
    const Atom PingAtom = XInternAtom(Connection, "_NET_WM_PING", False);
    XEvent Message{};
    Message.xclient.type = ClientMessage;
    Message.xclient.window = Target;
    Message.xclient.message_type = Protocols;
    Message.xclient.format = 32;
    Message.xclient.data.l[0] = static_cast<long>(PingAtom);
    Message.xclient.data.l[1] = PingTime;
    Message.xclient.data.l[2] = static_cast<long>(Target);
    const auto Sent = TClock::now();
    XSendEvent(Connection, Target, False, NoEventMask, &Message);
    XFlush(Connection);
    const auto Deadline = Sent + std::chrono::milliseconds(TimeoutMs);
    XEvent Event;
    while (NextEvent(Connection, Event, Deadline)) {
        if (!IsPingAnswer(Event, Protocols, PingAtom, Target))
            continue;
        const auto Took =
            std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - Sent);
        std::printf("ping answered after %lld ms\n", static_cast<long long>(Took.count()));
        return 0;
    }
    std::printf("ping not answered within %ld ms\n", TimeoutMs);
    return NoAnswer;
}

int Cover(Display* Connection, int X, int Y, unsigned Width, unsigned Height, long HoldMs) {
    const int Screen = DefaultScreen(Connection);
    XSetWindowAttributes Attributes{};
    Attributes.override_redirect = True;
    Attributes.background_pixel = BlackPixel(Connection, Screen);
    Attributes.event_mask = ExposureMask;
    const Window Shade = XCreateWindow(Connection, DefaultRootWindow(Connection), X, Y, Width,
                                       Height, 0, CopyFromParent, InputOutput, CopyFromParent,
                                       CWOverrideRedirect | CWBackPixel | CWEventMask, &Attributes);
    XMapRaised(Connection, Shade);
    XEvent Event;
    do
        XNextEvent(Connection, &Event);
    while (Event.type != Expose);
    // The server fills the background when it exposes the window: once the
    // expose is here the cover is on screen.
    XSync(Connection, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(HoldMs));
    XUnmapWindow(Connection, Shade);
    XDestroyWindow(Connection, Shade);
    XSync(Connection, False);
    std::printf("covered %ux%u+%d+%d for %ld ms\n", Width, Height, X, Y, HoldMs);
    return 0;
}

int Usage(const char* Program) {
    std::fprintf(stderr, "usage: %s ping WINDOW TIMEOUT_MS | cover X Y W H HOLD_MS\n", Program);
    return UsageError;
}

} // namespace

int main(int argc, char** argv) {
    const std::string_view Command = argc > 1 ? argv[1] : "";
    long Numbers[5] = {};
    const int Count = Command == "ping" ? 2 : Command == "cover" ? 5 : 0;
    if (Count == 0 || argc != Count + 2)
        return Usage(argv[0]);
    for (int Index = 0; Index < Count; ++Index)
        if (!ReadNumber(argv[Index + 2], Numbers[Index]) || Numbers[Index] < 0)
            return Usage(argv[0]);
    Display* Connection = XOpenDisplay(nullptr);
    if (Connection == nullptr) {
        std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return CannotTell;
    }
    const int Result = Command == "ping"
                           ? Ping(Connection, static_cast<Window>(Numbers[0]), Numbers[1])
                           : Cover(Connection, static_cast<int>(Numbers[0]),
                                   static_cast<int>(Numbers[1]), static_cast<unsigned>(Numbers[2]),
                                   static_cast<unsigned>(Numbers[3]), Numbers[4]);
    XCloseDisplay(Connection);
    return Result;
}
