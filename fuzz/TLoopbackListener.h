#pragma once

#include <chrono>
#include <string>

// A listening TCP socket on 127.0.0.1 at a port the system picks. Accepted
// connections belong to the caller, who closes them.
class TLoopbackListener {
public:
    TLoopbackListener();
    ~TLoopbackListener();
    TLoopbackListener(const TLoopbackListener&) = delete;
    TLoopbackListener& operator=(const TLoopbackListener&) = delete;

    // The port as decimal text, the form TTcpClient takes.
    const std::string& Port() const { return FPort; }
    // The next pending connection, or -1 when none arrives within Timeout.
    int Accept(std::chrono::milliseconds Timeout);

private:
    int FSocket = -1;
    std::string FPort;
};
