#include "TRefusedPort.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

TRefusedPort::TRefusedPort() {
    FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Length = sizeof Address;
    if (FSocket < 0 ||
        ::bind(FSocket, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) != 0 ||
        ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&Address), &Length) != 0)
        throw std::runtime_error("TRefusedPort: cannot bind a loopback port, errno " +
                                 std::to_string(errno));
    FPort = ntohs(Address.sin_port);
}

TRefusedPort::~TRefusedPort() {
    ::close(FSocket);
}
