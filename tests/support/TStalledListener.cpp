#include "TStalledListener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The smallest accept queue: Linux holds one established connection in it.
constexpr int SmallestBacklog = 0;

} // namespace

TStalledListener::TStalledListener() {
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Length = sizeof Address;
    FListenSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    FQueuedClient = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (FListenSocket < 0 || FQueuedClient < 0 ||
        ::bind(FListenSocket, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) != 0 ||
        ::listen(FListenSocket, SmallestBacklog) != 0 ||
        ::getsockname(FListenSocket, reinterpret_cast<sockaddr*>(&Address), &Length) != 0 ||
        ::connect(FQueuedClient, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) !=
            0) {
        const int Error = errno;
        ::close(FQueuedClient);
        ::close(FListenSocket);
        throw std::runtime_error("TStalledListener: cannot fill a loopback accept queue, errno " +
                                 std::to_string(Error));
    }
    FPort = ntohs(Address.sin_port);
}

TStalledListener::~TStalledListener() {
    ::close(FQueuedClient);
    ::close(FListenSocket);
}
