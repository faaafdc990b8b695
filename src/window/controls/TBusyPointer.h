#pragma once

// While it lives, the pointer shows the busy shape over every window of the
// application; it is restored however the scope ends, by a return or an
// exception. The change goes to the display server at once, so it shows even
// while the caller then blocks the message loop. No event is handled on the
// way: input that arrives meanwhile waits in the queue.
class TBusyPointer {
public:
    TBusyPointer();
    ~TBusyPointer();
    TBusyPointer(const TBusyPointer&) = delete;
    TBusyPointer& operator=(const TBusyPointer&) = delete;

    // Loads the busy shape ahead of its first use, which would otherwise load
    // it (on X11, from the cursor theme) while the user waits. Shows nothing.
    static void Prepare();
};
