/*
 * Occupies the accept queue with one client connection held until destruction. The blocking
 * connect returns without an accept because the kernel completes the handshake.
 */
#include "TStalledListener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

TStalledListener::TStalledListener() {
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Address.sin_port = htons(FListen.Port());
    FQueuedClient = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (FQueuedClient < 0 || ::connect(FQueuedClient, reinterpret_cast<const sockaddr*>(&Address),
                                       sizeof Address) != 0) {
        // Saved first, since close may overwrite errno; a throwing constructor skips the
        // destructor, so the socket is closed here.
        const int Error = errno;
        ::close(FQueuedClient);
        throw std::runtime_error("TStalledListener: cannot fill a loopback accept queue, errno " +
                                 std::to_string(Error));
    }
}

TStalledListener::~TStalledListener() {
    ::close(FQueuedClient);
}
