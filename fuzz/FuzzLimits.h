#pragma once

#include <chrono>
#include <cstddef>

// Every limit of the fuzz targets lives here.
struct TFuzzLimits {
    // The writer always closes its side, so a client read that waits this long
    // has hung: the target then fails on the short result.
    static constexpr std::chrono::milliseconds ConnectTimeout{2'000};
    static constexpr std::chrono::milliseconds IdleTimeout{2'000};
    static constexpr std::chrono::milliseconds OverallTimeout{5'000};
    // Larger inputs are skipped; the reply limit of the client stays above it
    // unless an input picks a small one.
    static constexpr std::size_t MaxPayloadBytes = 1024 * 1024;
    static constexpr std::size_t UnboundedReplyBytes = 2 * MaxPayloadBytes;
    // A small reply limit is a multiple of this step; odd, so that limits fall
    // inside a delimiter as often as beside one.
    static constexpr std::size_t ReplyLimitStepBytes = 37;
    // Pause between two written pieces, so that the reader usually sees each
    // piece on its own instead of one coalesced read.
    static constexpr std::chrono::microseconds PieceGap{100};
    // The count of open sockets is compared with the first run's after this many runs.
    static constexpr unsigned DescriptorCheckInterval = 1000;
    // Accept queue of the loopback listener: one client at a time connects.
    static constexpr int ListenBacklog = 16;
};
