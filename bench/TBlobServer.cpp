/*
 * Runs a small reply server on a thread of its own, which starts in the constructor and ends in
 * the destructor. Both constructors lead to one reply function; the fixed-reply form wraps its
 * stored string in one. Each accepted connection is answered and closed before the next is
 * accepted.
 */
#include "TBlobServer.h"

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::string_view HeadEnd = "\r\n\r\n";
constexpr std::size_t RequestReadBytes = 4096;

} // namespace

TBlobServer::TBlobServer(std::string Reply)
    : FReply(std::move(Reply)),
      FReplyFor([this](std::string_view) -> const std::string& { return FReply; }),
      FListen(SOMAXCONN), FThread([this] { Serve(); }) {}

TBlobServer::TBlobServer(TReplyFor ReplyFor)
    : FReplyFor(std::move(ReplyFor)), FListen(SOMAXCONN), FThread([this] { Serve(); }) {}

TBlobServer::~TBlobServer() {
    // Shutting the listening socket down wakes the blocked accept.
    ::shutdown(FListen.Handle(), SHUT_RDWR);
    FThread.join();
}

void TBlobServer::Serve() {
    for (;;) {
        int Socket = ::accept4(FListen.Handle(), nullptr, nullptr, SOCK_CLOEXEC);
        // A failed accept is the loop's way out, and the destructor's join waits for it.
        if (Socket < 0)
            return;
        Answer(Socket);
        ::close(Socket);
    }
}

void TBlobServer::Answer(int Socket) {
    std::string Request;
    char Buffer[RequestReadBytes];
    // The blank line can be split between two reads, so the whole request is searched each time.
    while (Request.find(HeadEnd) == std::string::npos) {
        ssize_t Got = ::recv(Socket, Buffer, sizeof Buffer, 0);
        if (Got <= 0)
            return;
        Request.append(Buffer, static_cast<std::size_t>(Got));
    }
    const std::string& Reply = FReplyFor(Request);
    std::size_t Sent = 0;
    // One send may take only part of the reply.
    while (Sent < Reply.size()) {
        ssize_t Written = ::send(Socket, Reply.data() + Sent, Reply.size() - Sent, MSG_NOSIGNAL);
        if (Written <= 0)
            return;
        Sent += static_cast<std::size_t>(Written);
    }
}
