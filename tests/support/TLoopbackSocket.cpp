/*
 * Opens an IPv4 loopback TCP socket, bound and optionally listening, and owns it until
 * destruction. The constructor either completes or closes the socket and throws, so a finished
 * object has a bound socket and knows its port.
 */
#include "TLoopbackSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace {

[[noreturn]] void ThrowSystemError(int Error, const char* Call) {
    throw std::system_error(Error, std::generic_category(),
                            std::string("loopback socket: ") + Call);
}

} // namespace

TLoopbackSocket::TLoopbackSocket(int Backlog, unsigned short Port) {
    FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (FSocket < 0)
        ThrowSystemError(errno, "socket");
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Address.sin_port = htons(Port);
    socklen_t Length = sizeof Address;
    const char* Failed = nullptr;
    // A listener's connections inherit the option, which lets a socket asked
    // for the port take it over while they wind down.
    const bool Reuse = Backlog != NotListening || Port != 0;
    const int On = 1;
    // Each call runs only if those before it succeeded, so Failed names the first failure and
    // errno still belongs to it.
    if (Reuse && ::setsockopt(FSocket, SOL_SOCKET, SO_REUSEADDR, &On, sizeof On) != 0)
        Failed = "setsockopt";
    else if (::bind(FSocket, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) != 0)
        Failed = "bind";
    else if (Backlog != NotListening && ::listen(FSocket, Backlog) != 0)
        Failed = "listen";
    else if (::getsockname(FSocket, reinterpret_cast<sockaddr*>(&Address), &Length) != 0)
        Failed = "getsockname";
    if (Failed) {
        // Saved first because close may overwrite errno. The destructor does not run for a
        // constructor that throws, so the socket is closed here.
        const int Error = errno;
        ::close(FSocket);
        ThrowSystemError(Error, Failed);
    }
    // getsockname has filled Address with the port actually bound, which matters when Port was 0.
    FPort = ntohs(Address.sin_port);
}

TLoopbackSocket::~TLoopbackSocket() {
    ::close(FSocket);
}

int TLoopbackSocket::Accept(std::chrono::milliseconds Timeout) const {
    pollfd Entry{FSocket, POLLIN, 0};
    if (::poll(&Entry, 1, static_cast<int>(Timeout.count())) != 1)
        return -1;
    // Accepted sockets do not inherit close-on-exec from the listener, so the flag is given again.
    return ::accept4(FSocket, nullptr, nullptr, SOCK_CLOEXEC);
}
