#pragma once

#include <chrono>
#include <string>

// A TCP socket bound to 127.0.0.1, closed with the object: every loopback
// server and refused port of the tests, benchmarks and fuzzers starts here.
class TLoopbackSocket {
public:
    // Backlog for a socket that is bound and never listens: connections to
    // its port are refused, and no other program can take the port meanwhile.
    static constexpr int NotListening = -1;

    // Binds Port (0: one the system picks; another: that one, even while old
    // connections on it wind down) and listens with Backlog unless it is
    // NotListening. Throws std::system_error naming the call that failed.
    explicit TLoopbackSocket(int Backlog, unsigned short Port = 0);
    ~TLoopbackSocket();
    TLoopbackSocket(const TLoopbackSocket&) = delete;
    TLoopbackSocket& operator=(const TLoopbackSocket&) = delete;

    int Handle() const { return FSocket; }
    unsigned short Port() const { return FPort; }
    // The port as decimal text, the form TTcpClient and THiscoresEndpoint take.
    std::string PortText() const { return std::to_string(FPort); }

    // The next pending connection, owned by the caller, or -1 when none
    // arrives within Timeout.
    int Accept(std::chrono::milliseconds Timeout) const;

private:
    int FSocket = -1;
    unsigned short FPort = 0;
};
