#pragma once

#include "core/net/NetLimits.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

// The waits, sizes and bounds of the hostile-server suite. The time-outs are
// short where a row is about a server that sends too little, so the suite
// stays fast; the bounds only catch hangs and runaway growth, never speed.
struct THostileLimits {
    static constexpr std::size_t MiB = 1024 * 1024;

    // Time-outs of the rows whose server sends too little.
    static constexpr std::chrono::milliseconds ShortIdle{300};
    static constexpr std::chrono::milliseconds ShortOverall{1'000};
    // Connect time-out against a server that never completes a connection.
    static constexpr std::chrono::milliseconds ShortConnect{300};
    // Pause between two bytes of a slow drip: well inside ShortIdle, so that
    // only the overall limit can end the lookup.
    static constexpr std::chrono::milliseconds DripInterval{100};
    // Pause between two parts of a reply: the client has read the first by then.
    static constexpr std::chrono::milliseconds StepPause{50};
    // A lookup returns within its overall limit plus this, unless it hangs.
    static constexpr std::chrono::milliseconds HangMargin{2'000};
    // Bound of the rows whose reply ends by itself (delimiter, cap, close,
    // reset): far below the production idle limit, so a read that fails to
    // stop on its own shows up as a hang.
    static constexpr std::chrono::milliseconds PromptBound{5'000};
    // How long the server may take to notice that the client has gone.
    static constexpr std::chrono::milliseconds ServerNoticeWait{2'000};

    // Peak resident growth allowed during one row; the reply cap is 16 MiB.
    static constexpr std::size_t PeakGrowthBound = 64 * MiB;
    // What a server can push into a client that stopped reading at the cap or
    // the delimiter: the reply itself plus the socket buffers of both ends.
    static constexpr std::uint64_t StreamedBytesBound = 64 * MiB;
    // The reply of the row about the size cap, far past it.
    static constexpr std::uint64_t HugeReplyBytes = 1024 * MiB;
    static constexpr int RowsBeforeClose = 100'000;
    // Rows in each of the two parts of the reply that ends in a reset.
    static constexpr int RowsPerPartBeforeReset = 50;

    // The repeated lookups against the sample service.
    static constexpr int RepeatedLookups = 10'000;
    static constexpr int ReportEvery = 2'000;
    // Lookups before the memory baseline: the first ones allocate for good
    // (expression engine, allocator arenas), which is no growth per lookup.
    static constexpr int WarmUpLookups = 20;
    static constexpr std::size_t RepeatedResidentGrowthBound = 8 * MiB;
    // Descriptors the service may hold while lookups run: the latest
    // connection and a few whose end it has not noticed yet.
    static constexpr int ServerSideSlack = 8;
    // Time-outs of the repeated lookups: a service that stalls makes a lookup
    // fail quickly instead of holding the suite for the production limits.
    static constexpr std::chrono::milliseconds RepeatedLookupTimeout{2'000};

    static TNetLimits ShortLimits() {
        TNetLimits Limits;
        Limits.IdleTimeout = ShortIdle;
        Limits.OverallTimeout = ShortOverall;
        return Limits;
    }
    static TNetLimits ShortConnectLimits() {
        TNetLimits Limits;
        Limits.ConnectTimeout = ShortConnect;
        return Limits;
    }
    static TNetLimits RepeatedLookupLimits() {
        TNetLimits Limits;
        Limits.ConnectTimeout = RepeatedLookupTimeout;
        Limits.IdleTimeout = RepeatedLookupTimeout;
        Limits.OverallTimeout = RepeatedLookupTimeout;
        return Limits;
    }
};
