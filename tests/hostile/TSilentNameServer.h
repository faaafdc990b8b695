#pragma once

#include <atomic>
#include <string>
#include <thread>

// A name server that never answers: a UDP socket bound to Address at the
// domain port, read on its own thread for the lifetime of the object, and
// every query it reads counted and dropped. Binding port 53 needs a private
// network namespace (where the test is root).
class TSilentNameServer {
public:
    static constexpr unsigned short DomainPort = 53;

    explicit TSilentNameServer(const std::string& Address);
    ~TSilentNameServer();
    TSilentNameServer(const TSilentNameServer&) = delete;
    TSilentNameServer& operator=(const TSilentNameServer&) = delete;

    // Queries read so far.
    int Queries() const { return FQueries; }

private:
    void Run();

    int FSocket = -1;
    int FWakeRead = -1;
    int FWakeWrite = -1;
    std::atomic<int> FQueries{0};
    std::thread FThread;
};
