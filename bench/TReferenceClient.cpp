/*
 * Fetches a page over a blocking loopback socket, with one connection for each call. The request
 * goes out in a single send, and the reply grows in one string until the delimiter, the peer's
 * close, an error or MaxBytes ends the reading.
 */
#include "TReferenceClient.h"

#include "THiscoreSite.h"
#include "core/RSData/RSData.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::size_t ReadBytes = 256 * 1024;

int ConnectLoopback(unsigned short Port) {
    int Socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (Socket < 0)
        return -1;
    sockaddr_in Remote{};
    Remote.sin_family = AF_INET;
    Remote.sin_port = htons(Port);
    Remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(Socket, reinterpret_cast<const sockaddr*>(&Remote), sizeof Remote) != 0) {
        ::close(Socket);
        return -1;
    }
    return Socket;
}

} // namespace

std::string TReferenceClient::LookupRequest(std::string_view Name) {
    return "GET " + std::string(THiscoreSite::PersonalPath) + "?user1=" + std::string(Name) +
           " HTTP/1.1\r\nHost: " + THiscores::HiscoresHost + "\r\n\r\n";
}

std::string TReferenceClient::Fetch(unsigned short Port, std::string_view Request,
                                    std::string_view Delimiter, std::size_t MaxBytes) {
    std::string Received;
    int Socket = ConnectLoopback(Port);
    if (Socket < 0)
        return Received;
    // A partial send counts as failure and leaves the result empty.
    if (::send(Socket, Request.data(), Request.size(), MSG_NOSIGNAL) ==
        static_cast<ssize_t>(Request.size())) {
        Received.reserve(std::min(MaxBytes, ReadBytes));
        while (Received.size() < MaxBytes) {
            const std::size_t Before = Received.size();
            // Grown first so that recv writes straight into the string, then cut back to what
            // arrived; a close or an error adds nothing.
            Received.resize(std::min(MaxBytes, Before + ReadBytes));
            ssize_t Got = ::recv(Socket, Received.data() + Before, Received.size() - Before, 0);
            Received.resize(Before + static_cast<std::size_t>(std::max<ssize_t>(Got, 0)));
            if (Got <= 0)
                break;
            // The delimiter may straddle two reads: with 7 bytes of it and 100 received before,
            // the search starts at 94.
            const std::size_t From = Before >= Delimiter.size() ? Before - Delimiter.size() + 1 : 0;
            // An empty delimiter means reading on to the close or MaxBytes. Bytes that came after
            // the delimiter in the same read stay in the result.
            if (!Delimiter.empty() && Received.find(Delimiter, From) != std::string::npos)
                break;
        }
    }
    ::close(Socket);
    return Received;
}
