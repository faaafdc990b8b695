#include "TBlobServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace {

constexpr std::string_view HeadEnd = "\r\n\r\n";
constexpr std::size_t RequestReadBytes = 4096;

} // namespace

TBlobServer::TBlobServer(std::string Reply) : FReply(std::move(Reply)) {
    FListenSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in Local{};
    Local.sin_family = AF_INET;
    Local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Length = sizeof Local;
    if (FListenSocket < 0 ||
        ::bind(FListenSocket, reinterpret_cast<const sockaddr*>(&Local), sizeof Local) != 0 ||
        ::listen(FListenSocket, SOMAXCONN) != 0 ||
        ::getsockname(FListenSocket, reinterpret_cast<sockaddr*>(&Local), &Length) != 0)
        throw std::system_error(errno, std::generic_category(), "blob server");
    FPort = ntohs(Local.sin_port);
    FThread = std::thread([this] { Serve(); });
}

TBlobServer::~TBlobServer() {
    // Shutting the listening socket down wakes the blocked accept.
    ::shutdown(FListenSocket, SHUT_RDWR);
    FThread.join();
    ::close(FListenSocket);
}

void TBlobServer::Serve() {
    for (;;) {
        int Socket = ::accept4(FListenSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (Socket < 0)
            return;
        Answer(Socket);
        ::close(Socket);
    }
}

void TBlobServer::Answer(int Socket) {
    std::string Request;
    char Buffer[RequestReadBytes];
    while (Request.find(HeadEnd) == std::string::npos) {
        ssize_t Got = ::recv(Socket, Buffer, sizeof Buffer, 0);
        if (Got <= 0)
            return;
        Request.append(Buffer, static_cast<std::size_t>(Got));
    }
    std::size_t Sent = 0;
    while (Sent < FReply.size()) {
        ssize_t Written = ::send(Socket, FReply.data() + Sent, FReply.size() - Sent, MSG_NOSIGNAL);
        if (Written <= 0)
            return;
        Sent += static_cast<std::size_t>(Written);
    }
}
