#include "core/net/THostResolver.h"

#include "core/net/NetLimits.h"
#include "core/net/TWaitHook.h"

#include <arpa/inet.h>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <thread>

namespace {

using Clock = THostResolver::TClock;

constexpr const char* LoopbackName = "localhost";
constexpr int SequentialLookups = 50;
constexpr std::chrono::seconds LookupDeadline{5};
constexpr std::chrono::milliseconds AlwaysLookUp{0};
constexpr std::chrono::milliseconds ShortAge{20};
constexpr std::chrono::milliseconds AheadPollInterval{1};

// The threads of this process, as the kernel lists them.
std::size_t ProcessThreads() {
    const std::filesystem::directory_iterator Tasks("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(Tasks), end(Tasks)));
}

in_addr ResolveLoopbackName(std::chrono::milliseconds MaxAge = AlwaysLookUp) {
    int Error = 0;
    const std::function<void()> NoHook;
    TWaitHook Hook(NoHook);
    const auto Address =
        THostResolver::Resolve(LoopbackName, Clock::now() + LookupDeadline, MaxAge, Hook, Error);
    EXPECT_TRUE(Address.has_value()) << "error " << Error;
    return Address.value_or(in_addr{});
}

// The look-ups Resolve started for the loopback name with MaxAge, after one
// resolve that found and kept its address.
std::size_t LookupsOfResolveAfterOne(
    std::chrono::milliseconds MaxAge, const std::function<void()>& Between = [] {}) {
    ResolveLoopbackName();
    Between();
    const std::size_t Before = THostResolver::LookupsStarted();
    EXPECT_EQ(ResolveLoopbackName(MaxAge).s_addr, htonl(INADDR_LOOPBACK));
    return THostResolver::LookupsStarted() - Before;
}

} // namespace

// Each case holds whether the program runs its cases in one process or one
// process each: a resolver thread an earlier case started stays.
TEST(THostResolverThreads, LookupsOneAfterAnotherShareOneResolverThreadThatStays) {
    const std::size_t Before = ProcessThreads();
    const std::size_t ResolversBefore = THostResolver::ResolverThreads();
    ASSERT_LE(ResolversBefore, 1u);
    EXPECT_EQ(ResolveLoopbackName().s_addr, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(THostResolver::ResolverThreads(), 1u);
    EXPECT_EQ(ProcessThreads(), Before + 1 - ResolversBefore);
    for (int Lookup = 1; Lookup < SequentialLookups; ++Lookup)
        EXPECT_EQ(ResolveLoopbackName().s_addr, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(THostResolver::ResolverThreads(), 1u);
    EXPECT_EQ(ProcessThreads(), Before + 1 - ResolversBefore);
    EXPECT_EQ(THostResolver::LookupsInFlight(), 0u);
}

TEST(THostResolverThreads, PreparedThreadTakesTheFirstLookup) {
    const std::size_t Before = ProcessThreads();
    const std::size_t ResolversBefore = THostResolver::ResolverThreads();
    ASSERT_LE(ResolversBefore, 1u);
    THostResolver::Prepare();
    THostResolver::Prepare();
    EXPECT_EQ(THostResolver::ResolverThreads(), 1u);
    EXPECT_EQ(ProcessThreads(), Before + 1 - ResolversBefore);
    EXPECT_EQ(ResolveLoopbackName().s_addr, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(THostResolver::ResolverThreads(), 1u);
    EXPECT_EQ(ProcessThreads(), Before + 1 - ResolversBefore);
}

TEST(THostResolverKeptAddress, AddressFoundAnswersALaterResolveWithoutALookup) {
    EXPECT_EQ(LookupsOfResolveAfterOne(TNetLimits::DefaultAddressLifetime), 0u);
}

TEST(THostResolverKeptAddress, AddressOlderThanTheCallersMaxAgeIsLookedUpAgain) {
    EXPECT_EQ(LookupsOfResolveAfterOne(ShortAge, [] { std::this_thread::sleep_for(2 * ShortAge); }),
              1u);
    EXPECT_EQ(LookupsOfResolveAfterOne(AlwaysLookUp), 1u);
}

TEST(THostResolverKeptAddress, ForgottenAddressIsLookedUpAgain) {
    EXPECT_EQ(LookupsOfResolveAfterOne(TNetLimits::DefaultAddressLifetime,
                                       [] { THostResolver::Forget(LoopbackName); }),
              1u);
}

TEST(THostResolverKeptAddress, LookingUpAheadKeepsTheAddressForTheFirstResolve) {
    THostResolver::Forget(LoopbackName);
    const std::size_t Before = THostResolver::LookupsStarted();
    THostResolver::LookUpAhead(LoopbackName, TNetLimits::DefaultAddressLifetime);
    EXPECT_EQ(THostResolver::LookupsStarted(), Before + 1);
    const auto GiveUp = Clock::now() + LookupDeadline;
    while (THostResolver::LookupsInFlight() > 0 && Clock::now() < GiveUp)
        std::this_thread::sleep_for(AheadPollInterval);
    // Kept now: neither another look-up ahead nor the resolve asks again.
    THostResolver::LookUpAhead(LoopbackName, TNetLimits::DefaultAddressLifetime);
    EXPECT_EQ(ResolveLoopbackName(TNetLimits::DefaultAddressLifetime).s_addr,
              htonl(INADDR_LOOPBACK));
    EXPECT_EQ(THostResolver::LookupsStarted(), Before + 1);
}
