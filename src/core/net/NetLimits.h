#pragma once

#include <chrono>
#include <cstddef>

// Every limit of the network layer lives here. A lookup blocks the window, so
// nothing a server does (or fails to do) may hold it longer than these.
struct TNetLimits {
    // A connect that has not completed by then has failed.
    static constexpr std::chrono::milliseconds DefaultConnectTimeout{10'000};
    // A receive that gets no byte for this long has failed.
    static constexpr std::chrono::milliseconds DefaultIdleTimeout{10'000};
    // A receive still short of its delimiter this long after it began has failed,
    // so a server that drips one byte at a time cannot hold the caller either.
    static constexpr std::chrono::milliseconds DefaultOverallTimeout{30'000};
    // A reply that reaches this size ends as if the server had closed.
    static constexpr std::size_t DefaultMaxReplyBytes = std::size_t{16} * 1024 * 1024;
    // Bytes taken off the socket by the first read of a reply; later reads grow
    // with the reply up to ReadChunkBytes.
    static constexpr std::size_t FirstReadBytes = std::size_t{16} * 1024;
    // Most bytes taken off the socket by one read.
    static constexpr std::size_t ReadChunkBytes = std::size_t{256} * 1024;
    // Longest a blocking call waits between two calls of the caller's wait
    // hook (TTcpClient::OnWait): short enough for a window to answer the
    // desktop and repaint smoothly while a lookup waits.
    static constexpr std::chrono::milliseconds WaitHookInterval{20};

    std::chrono::milliseconds ConnectTimeout = DefaultConnectTimeout;
    std::chrono::milliseconds IdleTimeout = DefaultIdleTimeout;
    std::chrono::milliseconds OverallTimeout = DefaultOverallTimeout;
    std::size_t MaxReplyBytes = DefaultMaxReplyBytes;
};
