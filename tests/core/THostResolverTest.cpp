#include "core/net/THostResolver.h"

#include "core/net/NetLimits.h"

#include <arpa/inet.h>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace {

using Clock = THostResolver::TClock;

constexpr const char* LoopbackName = "localhost";
constexpr int SequentialLookups = 50;
constexpr std::chrono::seconds LookupDeadline{5};

// The threads of this process, as the kernel lists them.
std::size_t ProcessThreads() {
    const std::filesystem::directory_iterator Tasks("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(Tasks), end(Tasks)));
}

in_addr ResolveLoopbackName() {
    int Error = 0;
    const auto Address = THostResolver::Resolve(LoopbackName, Clock::now() + LookupDeadline, Error);
    EXPECT_TRUE(Address.has_value()) << "error " << Error;
    return Address.value_or(in_addr{});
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
