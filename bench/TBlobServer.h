#pragma once

#include "support/TLoopbackSocket.h"

#include <functional>
#include <string>
#include <string_view>
#include <thread>

// Serves on 127.0.0.1 (ephemeral port): reads each request head, sends the
// reply for it, closes. One connection at a time.
class TBlobServer {
public:
    // The reply to a request head; it must stay valid until the next call.
    using TReplyFor = std::function<const std::string&(std::string_view RequestHead)>;

    // One fixed reply for every request.
    explicit TBlobServer(std::string Reply);
    explicit TBlobServer(TReplyFor ReplyFor);
    ~TBlobServer();
    TBlobServer(const TBlobServer&) = delete;
    TBlobServer& operator=(const TBlobServer&) = delete;

    unsigned short Port() const { return FListen.Port(); }

private:
    void Serve();
    void Answer(int Socket);

    std::string FReply;
    TReplyFor FReplyFor;
    TLoopbackSocket FListen;
    std::thread FThread; // last: it serves FReplyFor on FListen
};
