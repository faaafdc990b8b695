/*
 * Binds a UDP socket and a wake-up pipe in the constructor, then starts a thread that polls both.
 * Arriving datagrams are read, counted and dropped. The destructor writes a byte to the pipe,
 * which ends the thread, and closes the descriptors only after the join, so the thread never polls
 * a closed one.
 */
#include "TSilentNameServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Larger than any query a resolver sends over UDP.
constexpr std::size_t DatagramBytes = 4096;

[[noreturn]] void ThrowSystemError(const std::string& What) {
    throw std::runtime_error("TSilentNameServer: " + What + " failed, errno " +
                             std::to_string(errno));
}

} // namespace

TSilentNameServer::TSilentNameServer(const std::string& Address) {
    int Wake[2];
    if (::pipe2(Wake, O_CLOEXEC) != 0)
        ThrowSystemError("pipe2");
    FWakeRead = Wake[0];
    FWakeWrite = Wake[1];
    FSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (FSocket < 0)
        ThrowSystemError("socket");
    sockaddr_in Bound{};
    Bound.sin_family = AF_INET;
    Bound.sin_port = htons(DomainPort);
    if (::inet_pton(AF_INET, Address.c_str(), &Bound.sin_addr) != 1)
        throw std::invalid_argument("TSilentNameServer: not an IPv4 address: " + Address);
    if (::bind(FSocket, reinterpret_cast<const sockaddr*>(&Bound), sizeof Bound) != 0)
        ThrowSystemError("bind to " + Address + " port 53");
    // Started last, because Run uses both descriptors at once.
    FThread = std::thread([this] { Run(); });
}

TSilentNameServer::~TSilentNameServer() {
    char Wake = 1;
    // Retried when a signal interrupts it: without the byte, the poll without timeout would keep
    // the join waiting.
    while (::write(FWakeWrite, &Wake, 1) < 0 && errno == EINTR) {
    }
    if (FThread.joinable())
        FThread.join();
    ::close(FSocket);
    ::close(FWakeRead);
    ::close(FWakeWrite);
}

void TSilentNameServer::Run() {
    char Datagram[DatagramBytes];
    for (;;) {
        // Built afresh each round, so revents is zero after an interrupted poll.
        pollfd Entries[2] = {{FWakeRead, POLLIN, 0}, {FSocket, POLLIN, 0}};
        if (::poll(Entries, 2, -1) < 0 && errno != EINTR)
            return;
        // Checked first, so stopping wins over datagrams still queued.
        if (Entries[0].revents != 0)
            return;
        if (Entries[1].revents != 0 && ::recv(FSocket, Datagram, sizeof Datagram, 0) >= 0)
            ++FQueries;
    }
}
