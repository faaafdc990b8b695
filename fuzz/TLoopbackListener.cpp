/*
 * Opens a TCP listener on the IPv4 loopback address and hands out its connections one by one. Once
 * the constructor returns, the socket is listening and the port text is set, so a client can
 * connect before Accept is called and wait in the queue.
 */
#include "TLoopbackListener.h"

#include "Require.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int Backlog = 16;

} // namespace

TLoopbackListener::TLoopbackListener() {
    FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    Require(FSocket >= 0, "a listening socket can be created");
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose; getsockname must follow bind to read the chosen port back
    // into Address.
    Address.sin_port = 0;
    socklen_t Length = sizeof Address;
    Require(::bind(FSocket, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) == 0 &&
                ::listen(FSocket, Backlog) == 0 &&
                ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&Address), &Length) == 0,
            "the listener binds to a loopback port");
    FPort = std::to_string(ntohs(Address.sin_port));
}

TLoopbackListener::~TLoopbackListener() {
    ::close(FSocket);
}

int TLoopbackListener::Accept(std::chrono::milliseconds Timeout) {
    pollfd Entry{FSocket, POLLIN, 0};
    // A timeout (0) and a poll error (-1) both end as -1 here.
    if (::poll(&Entry, 1, static_cast<int>(Timeout.count())) != 1)
        return -1;
    return ::accept4(FSocket, nullptr, nullptr, SOCK_CLOEXEC);
}
