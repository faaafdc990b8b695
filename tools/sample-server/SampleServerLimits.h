#pragma once

#include <chrono>
#include <cstddef>

// Every limit of the sample hiscore service lives here.
struct TSampleServerLimits {
    // A connection that has carried no byte for this long is closed, as a web
    // server closes a kept-alive connection that the client no longer uses.
    static constexpr std::chrono::milliseconds KeepAliveTimeout{5'000};
    // Connections served at once; further clients wait in the listen queue.
    static constexpr std::size_t MaxConnections = 64;
    static constexpr int ListenBacklog = 64;
    // A request head longer than this is refused and its connection closed.
    static constexpr std::size_t MaxRequestBytes = 8 * 1024;
    // Most bytes taken off a connection by one read.
    static constexpr std::size_t ReadChunkBytes = 16 * 1024;
    // Player names are at most this long; longer ones are never listed.
    static constexpr std::size_t MaxNameLength = 12;
};
