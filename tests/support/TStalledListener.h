#pragma once

#include "TLoopbackSocket.h"

#include <string>

// A loopback port whose server never completes another connection: it listens
// on 127.0.0.1 at an ephemeral port with the smallest accept queue, fills that
// queue with a connection of its own and never accepts. The kernel then drops
// every further connection request, so a client's connect neither succeeds
// nor is refused; only its connect time-out ends it.
class TStalledListener {
public:
    TStalledListener();
    ~TStalledListener();
    TStalledListener(const TStalledListener&) = delete;
    TStalledListener& operator=(const TStalledListener&) = delete;

    std::string Port() const { return FListen.PortText(); }

private:
    // The smallest accept queue: Linux holds one established connection in it.
    static constexpr int SmallestBacklog = 0;

    TLoopbackSocket FListen{SmallestBacklog};
    int FQueuedClient = -1;
};
