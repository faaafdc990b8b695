/*
 * Runs an HTTP server as a single poll loop over non-blocking sockets. For each ready connection,
 * received bytes collect in Input, complete request heads are cut from it and answered by
 * THiscoreSite, and the replies queue in Output until the socket takes them. Closing only marks a
 * connection; the loop removes it after its pass. While the loop runs, the connection list belongs
 * to the serving thread and has no lock, so another thread may reach the loop only through Stop,
 * which uses an atomic flag and an eventfd.
 */
#include "TSampleServer.h"

#include "SampleServerLimits.h"
#include "THiscoreSite.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

using Clock = std::chrono::steady_clock;

namespace {

constexpr std::string_view HeadEnd = "\r\n\r\n";

[[noreturn]] void ThrowErrno(const std::string& What) {
    throw std::system_error(errno, std::generic_category(), What);
}

void SetOption(int Socket, int Level, int Name, int Value) {
    ::setsockopt(Socket, Level, Name, &Value, sizeof Value);
}

} // namespace

TSampleServer::TSampleServer(const std::string& Address, unsigned short Port, bool DelayAcks)
    : FAddress(Address), FDelayAcks(DelayAcks) {
    sockaddr_in Local{};
    Local.sin_family = AF_INET;
    Local.sin_port = htons(Port);
    if (::inet_pton(AF_INET, Address.c_str(), &Local.sin_addr) != 1)
        throw std::system_error(EINVAL, std::generic_category(), "not an IPv4 address: " + Address);

    FListenSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (FListenSocket < 0)
        ThrowErrno("socket");
    SetOption(FListenSocket, SOL_SOCKET, SO_REUSEADDR, 1);
    socklen_t Length = sizeof Local;
    if (::bind(FListenSocket, reinterpret_cast<const sockaddr*>(&Local), sizeof Local) != 0 ||
        ::listen(FListenSocket, TSampleServerLimits::ListenBacklog) != 0 ||
        ::getsockname(FListenSocket, reinterpret_cast<sockaddr*>(&Local), &Length) != 0) {
        // errno is saved first because close may overwrite it. The socket is closed by hand since
        // the destructor does not run when a constructor throws.
        const int Error = errno;
        ::close(FListenSocket);
        throw std::system_error(Error, std::generic_category(),
                                "cannot listen on " + Address + ":" + std::to_string(Port));
    }
    // getsockname has replaced Local with the bound address, so this is the real port even when
    // Port was 0.
    FPort = ntohs(Local.sin_port);

    FWakeEvent = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (FWakeEvent < 0) {
        const int Error = errno;
        ::close(FListenSocket);
        throw std::system_error(Error, std::generic_category(), "eventfd");
    }
}

TSampleServer::~TSampleServer() {
    // The thread must be joined before the connections and descriptors are closed, because the
    // loop uses them until it ends.
    Stop();
    if (FThread.joinable())
        FThread.join();
    for (TConnection& Connection : FConnections)
        CloseConnection(Connection);
    ::close(FListenSocket);
    ::close(FWakeEvent);
}

// Call this once: assigning to a std::thread that is still joinable terminates the program.
void TSampleServer::Start() {
    FThread = std::thread([this] { Run(); });
}

void TSampleServer::Stop() {
    // The flag is set before the wake-up, so a loop roused from poll is sure to see it. Neither is
    // ever reset, so a later Run ends at once.
    FStopping = true;
    const std::uint64_t One = 1;
    [[maybe_unused]] ssize_t Written = ::write(FWakeEvent, &One, sizeof One);
}

void TSampleServer::CloseConnection(TConnection& Connection) {
    if (Connection.Socket >= 0)
        ::close(Connection.Socket);
    Connection.Socket = -1;
    Connection.Closed = true;
}

void TSampleServer::AcceptPending() {
    while (FConnections.size() < TSampleServerLimits::MaxConnections) {
        int Socket = ::accept4(FListenSocket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (Socket < 0)
            return;
        // The reply goes out in one piece; no reason to hold its tail back.
        SetOption(Socket, IPPROTO_TCP, TCP_NODELAY, 1);
        if (FDelayAcks)
            SetOption(Socket, IPPROTO_TCP, TCP_QUICKACK, 0);
        TConnection Connection;
        Connection.Socket = Socket;
        Connection.LastActive = Clock::now();
        FConnections.push_back(std::move(Connection));
    }
}

void TSampleServer::ReadFrom(TConnection& Connection) {
    char Buffer[TSampleServerLimits::ReadChunkBytes];
    ssize_t Received = ::recv(Connection.Socket, Buffer, sizeof Buffer, 0);
    if (Received < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (Received < 0) {
        CloseConnection(Connection);
        return;
    }
    Connection.LastActive = Clock::now();
    if (FDelayAcks) // Linux turns quick acknowledgements back on by itself.
        SetOption(Connection.Socket, IPPROTO_TCP, TCP_QUICKACK, 0);
    if (Received == 0) {
        // The client is done sending; answer what it asked, then close.
        Connection.CloseWhenSent = true;
        AnswerRequests(Connection);
        // With nothing left to send, WriteTo would have no work, so the connection closes here;
        // otherwise CloseWhenSent leaves that to WriteTo.
        if (Connection.OutputSent == Connection.Output.size())
            CloseConnection(Connection);
        return;
    }
    Connection.Input.append(Buffer, static_cast<std::size_t>(Received));
    AnswerRequests(Connection);
}

void TSampleServer::AnswerRequests(TConnection& Connection) {
    for (;;) {
        const std::size_t End = Connection.Input.find(HeadEnd);
        if (End == std::string::npos) {
            // The limit applies only while no complete head is buffered.
            if (Connection.Input.size() > TSampleServerLimits::MaxRequestBytes) {
                Connection.Input.clear();
                Connection.Output += THiscoreSite::HeadTooLarge().Bytes;
                Connection.CloseWhenSent = true;
            }
            return;
        }
        const std::size_t HeadSize = End + HeadEnd.size();
        // Answer reads Input through a view, so the head may be erased only after the reply is
        // built.
        SiteReply Reply =
            THiscoreSite::Answer(std::string_view(Connection.Input).substr(0, HeadSize));
        Connection.Input.erase(0, HeadSize);
        Connection.Output += Reply.Bytes;
        if (Reply.Close) {
            Connection.CloseWhenSent = true;
            // Drops requests already buffered behind the one that ends the connection.
            Connection.Input.clear();
            return;
        }
    }
}

void TSampleServer::WriteTo(TConnection& Connection) {
    while (Connection.OutputSent < Connection.Output.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE, which
        // would by default end the process.
        ssize_t Sent = ::send(Connection.Socket, Connection.Output.data() + Connection.OutputSent,
                              Connection.Output.size() - Connection.OutputSent, MSG_NOSIGNAL);
        if (Sent < 0 && errno == EINTR)
            continue;
        if (Sent < 0 && errno == EAGAIN)
            return;
        if (Sent < 0) {
            CloseConnection(Connection);
            return;
        }
        Connection.OutputSent += static_cast<std::size_t>(Sent);
        Connection.LastActive = Clock::now();
    }
    Connection.Output.clear();
    Connection.OutputSent = 0;
    if (Connection.CloseWhenSent)
        CloseConnection(Connection);
}

// Time until the connection idle longest expires. Rounding up matters: 0.3 ms left gives 1, not a
// 0 that would make poll spin. An overdue connection gives 0, since a negative value means waiting
// without limit, as wanted when there are no connections.
int TSampleServer::PollTimeoutMs() const {
    if (FConnections.empty())
        return -1;
    auto Earliest = FConnections.front().LastActive;
    for (const TConnection& Connection : FConnections)
        Earliest = std::min(Earliest, Connection.LastActive);
    auto Left = std::chrono::ceil<std::chrono::milliseconds>(
        Earliest + TSampleServerLimits::KeepAliveTimeout - Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(Left.count(), 0));
}

void TSampleServer::Run() {
    std::vector<pollfd> Watched;
    while (!FStopping) {
        Watched.clear();
        Watched.push_back({FWakeEvent, POLLIN, 0});
        const bool Accepting = FConnections.size() < TSampleServerLimits::MaxConnections;
        // At the connection limit the entry becomes -1, which poll ignores. Keeping the slot
        // leaves connections starting at index 2.
        Watched.push_back({Accepting ? FListenSocket : -1, POLLIN, 0});
        for (const TConnection& Connection : FConnections) {
            const bool Pending = Connection.OutputSent < Connection.Output.size();
            Watched.push_back(
                {Connection.Socket, static_cast<short>(POLLIN | (Pending ? POLLOUT : 0)), 0});
        }
        // After EINTR the pass goes on with revents still 0 from the setup above, so no socket
        // counts as ready.
        if (::poll(Watched.data(), Watched.size(), PollTimeoutMs()) < 0 && errno != EINTR)
            break;
        if (FStopping)
            break;

        for (std::size_t Index = 0; Index < FConnections.size(); ++Index) {
            TConnection& Connection = FConnections[Index];
            const short Events = Watched[Index + 2].revents;
            if (Events & (POLLIN | POLLHUP | POLLERR))
                ReadFrom(Connection);
            // A fresh reply is tried at once, without another poll to wait for POLLOUT.
            if (!Connection.Closed && (Events & POLLOUT || !Connection.Output.empty()))
                WriteTo(Connection);
            if (!Connection.Closed &&
                Clock::now() - Connection.LastActive >= TSampleServerLimits::KeepAliveTimeout)
                CloseConnection(Connection);
        }
        // Erasing inside the loop above would shift connections away from their Watched entries.
        std::erase_if(FConnections,
                      [](const TConnection& Connection) { return Connection.Closed; });
        // Accepting comes last because new connections have no Watched entry in this pass, and
        // growing the vector would invalidate references into it.
        if (Watched[1].revents & POLLIN)
            AcceptPending();
    }
    for (TConnection& Connection : FConnections)
        CloseConnection(Connection);
    FConnections.clear();
}
