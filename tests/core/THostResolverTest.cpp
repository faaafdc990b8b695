/*
 * Resolves the loopback name again and again through a fresh hook and deadline, checking after
 * each look-up both the address and that the process is back to its starting thread count.
 */
#include "core/net/THostResolver.h"

#include "core/net/TWaitHook.h"
#include "support/ProcessThreads.h"

#include <arpa/inet.h>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>

namespace {

using Clock = THostResolver::TClock;

constexpr const char* LoopbackName = "localhost";
constexpr int SequentialLookUps = 50;
constexpr std::chrono::seconds LookUpDeadline{5};
// A look-up's thread ends just after it has handed its answer over.
constexpr std::chrono::seconds ThreadEndWait{5};

in_addr ResolveLoopbackName() {
    int Error = 0;
    const std::function<void()> NoHook;
    TWaitHook Hook(NoHook);
    const auto Address =
        THostResolver::Resolve(LoopbackName, Clock::now() + LookUpDeadline, Hook, Error);
    EXPECT_TRUE(Address.has_value()) << "error " << Error;
    return Address.value_or(in_addr{});
}

} // namespace

// Nothing is kept between look-ups: no address, and no thread.
TEST(THostResolver, LookUpsOneAfterAnotherEachFindTheAddressAndLeaveNoThreadBehind) {
    // Taken before the first look-up, so that a thread left by any of them shows as a surplus.
    const std::size_t Before = ProcessThreadCount();
    for (int LookUp = 0; LookUp < SequentialLookUps; ++LookUp) {
        EXPECT_EQ(ResolveLoopbackName().s_addr, htonl(INADDR_LOOPBACK));
        EXPECT_EQ(ProcessThreadCountOnceDownTo(Before, ThreadEndWait), Before)
            << "after look-up " << LookUp;
    }
}
