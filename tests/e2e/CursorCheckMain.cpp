// tallybrook-cursor-check busy|arrow: tells whether the pointer on the X display
// shows the busy shape or the arrow. It reads the cursor that shows where the
// pointer is through XFixes and compares it with the images of the cursor
// theme's shapes of that kind (every frame of an animated one), at the
// display's cursor size, pixel for pixel;
// a cursor named after one of them also matches. Prints what it found; exits
// 0 on a match, 1 on none, 77 when the display or the theme cannot tell.
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr int Mismatch = 1;
constexpr int UsageError = 2;
constexpr int CannotTell = 77;

// The names cursor themes give each kind of shape.
constexpr std::array<const char*, 4> BusyNames{"wait", "watch", "progress", "left_ptr_watch"};
constexpr std::array<const char*, 3> ArrowNames{"left_ptr", "default", "arrow"};

bool SamePixels(const XFixesCursorImage& Shown, const XcursorImage& Theme) {
    if (Shown.width != Theme.width || Shown.height != Theme.height)
        return false;
    const unsigned long Count = static_cast<unsigned long>(Shown.width) * Shown.height;
    for (unsigned long Index = 0; Index < Count; ++Index)
        if ((Shown.pixels[Index] & 0xFFFFFFFFul) != Theme.pixels[Index])
            return false;
    return true;
}

template <std::size_t NameCount>
int Compare(Display* Connection, const XFixesCursorImage& Shown,
            const std::array<const char*, NameCount>& Names) {
    const char* ShownName = Shown.name != nullptr && Shown.name[0] != '\0' ? Shown.name : "-";
    std::printf("shown: %s, %ux%u\n", ShownName, Shown.width, Shown.height);
    const char* Theme = XcursorGetTheme(Connection);
    const int Pixels = XcursorGetDefaultSize(Connection);
    bool ThemeHasOne = false;
    for (const char* Name : Names) {
        if (std::strcmp(ShownName, Name) == 0) {
            std::printf("match: named %s\n", Name);
            return 0;
        }
        // An animated shape shows one of its frames at a time.
        XcursorImages* Frames = XcursorLibraryLoadImages(Name, Theme, Pixels);
        if (Frames == nullptr)
            continue;
        ThemeHasOne = true;
        bool Same = false;
        for (int Frame = 0; Frame < Frames->nimage && !Same; ++Frame)
            Same = SamePixels(Shown, *Frames->images[Frame]);
        std::printf("%s: the theme's %s (%d frames)\n", Same ? "match" : "differs", Name,
                    Frames->nimage);
        XcursorImagesDestroy(Frames);
        if (Same)
            return 0;
    }
    if (!ThemeHasOne) {
        std::printf("the cursor theme %s has none of these shapes\n", Theme ? Theme : "(default)");
        return CannotTell;
    }
    return Mismatch;
}

} // namespace

int main(int Count, char** Arguments) {
    const std::string_view Kind = Count == 2 ? Arguments[1] : "";
    if (Kind != "busy" && Kind != "arrow") {
        std::fprintf(stderr, "usage: tallybrook-cursor-check busy|arrow\n");
        return UsageError;
    }
    Display* Connection = XOpenDisplay(nullptr);
    if (Connection == nullptr) {
        std::printf("cannot open the display\n");
        return CannotTell;
    }
    int EventBase = 0;
    int ErrorBase = 0;
    XFixesCursorImage* Shown = nullptr;
    if (XFixesQueryExtension(Connection, &EventBase, &ErrorBase))
        Shown = XFixesGetCursorImage(Connection);
    int Result = CannotTell;
    if (Shown == nullptr)
        std::printf("the display gives no cursor image\n");
    else if (Kind == "busy")
        Result = Compare(Connection, *Shown, BusyNames);
    else
        Result = Compare(Connection, *Shown, ArrowNames);
    if (Shown != nullptr)
        XFree(Shown);
    XCloseDisplay(Connection);
    return Result;
}
