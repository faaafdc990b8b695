#pragma once

#include "support/TLoopbackSocket.h"

#include <string>
#include <thread>

// Serves one fixed reply on 127.0.0.1 (ephemeral port): reads each request
// head, sends the reply, closes. One connection at a time.
class TBlobServer {
public:
    explicit TBlobServer(std::string Reply);
    ~TBlobServer();
    TBlobServer(const TBlobServer&) = delete;
    TBlobServer& operator=(const TBlobServer&) = delete;

    unsigned short Port() const { return FListen.Port(); }

private:
    void Serve();
    void Answer(int Socket);

    std::string FReply;
    TLoopbackSocket FListen;
    std::thread FThread; // last: it serves FReply on FListen
};
