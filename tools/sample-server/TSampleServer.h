#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

// The sample hiscore service: an HTTP/1.1 server on one IPv4 address that keeps
// each connection open after a reply, like a real web server, and serves the
// pages of THiscoreSite. One poll loop serves every connection.
class TSampleServer {
public:
    // Binds and listens at once (Port 0 picks a free port); throws
    // std::system_error when that fails. With DelayAcks the server holds back
    // its acknowledgements of request bytes, as many hosts do.
    TSampleServer(const std::string& Address, unsigned short Port, bool DelayAcks = false);
    ~TSampleServer();
    TSampleServer(const TSampleServer&) = delete;
    TSampleServer& operator=(const TSampleServer&) = delete;

    const std::string& Address() const { return FAddress; }
    unsigned short Port() const { return FPort; }

    // Serves on a thread of its own until Stop().
    void Start();
    // Serves on the caller's thread until Stop() is called from another thread.
    void Run();
    // Ends the serving loop and closes every connection; callable from any thread.
    void Stop();

private:
    struct TConnection {
        int Socket = -1;
        std::string Input;
        std::string Output;
        std::size_t OutputSent = 0;
        std::chrono::steady_clock::time_point LastActive;
        bool CloseWhenSent = false;
        bool Closed = false;
    };

    void AcceptPending();
    void ReadFrom(TConnection& Connection);
    void AnswerRequests(TConnection& Connection);
    void WriteTo(TConnection& Connection);
    void CloseConnection(TConnection& Connection);
    int PollTimeoutMs() const;

    std::string FAddress;
    unsigned short FPort = 0;
    bool FDelayAcks = false;
    int FListenSocket = -1;
    int FWakeEvent = -1;
    std::atomic<bool> FStopping{false};
    std::vector<TConnection> FConnections;
    std::thread FThread;
};
