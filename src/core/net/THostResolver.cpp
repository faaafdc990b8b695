#include "THostResolver.h"

#include "core/net/TWaitHook.h"

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>

namespace {

// The look-up in flight, from the first caller that asked for its host until
// its thread has the system's answer. Shared, so that it outlives whichever of
// its callers and its thread finishes last.
struct TLookUp {
    explicit TLookUp(std::string Name) : Host(std::move(Name)) {}
    const std::string Host;
    std::condition_variable Done;
    bool Finished = false;
    std::optional<in_addr> Address;
};

// The look-up in flight, if any, and the mutex that guards it and every TLookUp.
struct TInFlight {
    std::mutex Mutex;
    std::shared_ptr<TLookUp> LookUp;
};

TInFlight& InFlight() {
    // Never destroyed: a look-up's thread may finish after main() has returned.
    static TInFlight* const Instance = new TInFlight;
    return *Instance;
}

std::optional<in_addr> FirstIpv4Address(const std::string& Host) {
    addrinfo Hints{};
    Hints.ai_family = AF_INET;
    Hints.ai_socktype = SOCK_STREAM;
    addrinfo* Found = nullptr;
    if (::getaddrinfo(Host.c_str(), nullptr, &Hints, &Found) != 0 || !Found)
        return std::nullopt;
    const in_addr Address = reinterpret_cast<const sockaddr_in*>(Found->ai_addr)->sin_addr;
    ::freeaddrinfo(Found);
    return Address;
}

// The body of a look-up's thread.
void RunLookUp(std::shared_ptr<TLookUp> LookUp) {
    const std::optional<in_addr> Address = FirstIpv4Address(LookUp->Host);
    TInFlight& Slot = InFlight();
    {
        std::lock_guard Lock(Slot.Mutex);
        LookUp->Address = Address;
        LookUp->Finished = true;
        Slot.LookUp.reset();
    }
    // Woken with the mutex free, the callers need not wait for it.
    LookUp->Done.notify_all();
}

// The look-up of Host in flight, or a new one; nullptr with Error set when none
// may start. Called with Slot.Mutex held, so that a new look-up's thread cannot
// finish before it is in the slot.
std::shared_ptr<TLookUp> JoinOrStart(TInFlight& Slot, const std::string& Host, int& Error) {
    if (Slot.LookUp) {
        if (Slot.LookUp->Host == Host)
            return Slot.LookUp;
        Error = EAGAIN;
        return nullptr;
    }
    auto LookUp = std::make_shared<TLookUp>(Host);
    try {
        std::thread(RunLookUp, LookUp).detach();
    } catch (const std::system_error&) {
        Error = EAGAIN;
        return nullptr;
    }
    Slot.LookUp = LookUp;
    return LookUp;
}

} // namespace

std::optional<in_addr> THostResolver::Resolve(const std::string& Host, TClock::time_point Deadline,
                                              TWaitHook& Hook, int& Error) {
    TInFlight& Slot = InFlight();
    std::unique_lock Lock(Slot.Mutex);
    const std::shared_ptr<TLookUp> LookUp = JoinOrStart(Slot, Host, Error);
    if (!LookUp)
        return std::nullopt;
    while (!LookUp->Done.wait_until(Lock, Hook.WaitUntil(Deadline),
                                    [&] { return LookUp->Finished; })) {
        if (TClock::now() >= Deadline) {
            Error = ETIMEDOUT;
            return std::nullopt;
        }
        Lock.unlock();
        Hook.CallIfDue();
        Lock.lock();
    }
    if (!LookUp->Address)
        Error = EHOSTUNREACH;
    return LookUp->Address;
}
