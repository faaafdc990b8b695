// bench_frame_latency WINDOW LEFT TOP WIDTH HEIGHT: one figure of a real process
// on an X display: presses Return (XTest) while WINDOW has the focus and prints
// the milliseconds until the window's damage since then covers the rectangle
// LEFT, TOP, WIDTH x HEIGHT (window coordinates): the first frame that covers
// it. The clock starts when the key goes to the server, which hands it to the
// client at once; what the client spends before reading it is its own.
// Exits 1 when the rectangle is not covered within a few seconds.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <poll.h>
#include <vector>
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace {

using TClock = std::chrono::steady_clock;

// The key code of Return on the X servers the benchmarks start (Xvfb's
// default keymap).
constexpr xcb_keycode_t ReturnKeyCode = 36;
constexpr std::chrono::seconds CoverTimeout{5};

// Which pixels of the watched rectangle some damage has reached.
class TCoverage {
public:
    TCoverage(int Left, int Top, int Width, int Height)
        : FLeft(Left), FTop(Top), FWidth(Width), FHeight(Height),
          FCovered(static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height)) {}

    void Add(const xcb_rectangle_t& Area) {
        const int Left = std::max<int>(Area.x, FLeft);
        const int Top = std::max<int>(Area.y, FTop);
        const int Right = std::min<int>(Area.x + Area.width, FLeft + FWidth);
        const int Bottom = std::min<int>(Area.y + Area.height, FTop + FHeight);
        for (int Y = Top; Y < Bottom; ++Y)
            for (int X = Left; X < Right; ++X) {
                const std::size_t Index =
                    static_cast<std::size_t>(Y - FTop) * static_cast<std::size_t>(FWidth) +
                    static_cast<std::size_t>(X - FLeft);
                FLeftToCover -= FCovered[Index] ? 0 : 1;
                FCovered[Index] = true;
            }
    }
    bool Complete() const { return FLeftToCover == 0; }

private:
    int FLeft, FTop, FWidth, FHeight;
    std::vector<bool> FCovered;
    long FLeftToCover = static_cast<long>(FCovered.size());
};

void Fail(const char* What) {
    std::fprintf(stderr, "bench_frame_latency: %s\n", What);
    std::exit(1);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6)
        Fail("usage: bench_frame_latency WINDOW LEFT TOP WIDTH HEIGHT");
    const auto Window = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
    TCoverage Coverage(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                       std::atoi(argv[5]));
    xcb_connection_t* Connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(Connection))
        Fail("cannot reach the X display");
    const xcb_query_extension_reply_t* Damage = xcb_get_extension_data(Connection, &xcb_damage_id);
    if (Damage == nullptr || !Damage->present)
        Fail("the X server has no DAMAGE extension");
    std::free(xcb_damage_query_version_reply(
        Connection,
        xcb_damage_query_version(Connection, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
        nullptr));
    const xcb_damage_damage_t Watch = xcb_generate_id(Connection);
    xcb_damage_create(Connection, Watch, Window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    // A round trip: the damage object exists before the key goes out.
    std::free(xcb_get_input_focus_reply(Connection, xcb_get_input_focus(Connection), nullptr));
    while (xcb_generic_event_t* Old = xcb_poll_for_event(Connection))
        std::free(Old);

    const auto Start = TClock::now();
    xcb_test_fake_input(Connection, XCB_KEY_PRESS, ReturnKeyCode, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                        0);
    xcb_test_fake_input(Connection, XCB_KEY_RELEASE, ReturnKeyCode, XCB_CURRENT_TIME, XCB_NONE, 0,
                        0, 0);
    xcb_flush(Connection);
    const int DamageNotify = Damage->first_event + XCB_DAMAGE_NOTIFY;
    while (!Coverage.Complete()) {
        const auto Left = CoverTimeout - (TClock::now() - Start);
        if (Left <= TClock::duration::zero())
            Fail("the rectangle was not covered in time");
        pollfd Entry{xcb_get_file_descriptor(Connection), POLLIN, 0};
        ::poll(&Entry, 1,
               static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(Left).count()));
        while (xcb_generic_event_t* Event = xcb_poll_for_event(Connection)) {
            if ((Event->response_type & 0x7F) == DamageNotify)
                Coverage.Add(reinterpret_cast<xcb_damage_notify_event_t*>(Event)->area);
            std::free(Event);
        }
        if (xcb_connection_has_error(Connection))
            Fail("the X connection broke");
    }
    const double Millis = std::chrono::duration<double, std::milli>(TClock::now() - Start).count();
    std::printf("%.3f\n", Millis);
    xcb_damage_destroy(Connection, Watch);
    xcb_disconnect(Connection);
    return 0;
}
