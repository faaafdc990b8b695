#include "TTcpClient.h"

#include "THostResolver.h"
#include "TWaitHook.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// Milliseconds left until Deadline, rounded up so that a poll never spins; a
// far deadline waits as long as one poll can, and the caller polls again.
int MillisecondsUntil(Clock::time_point Deadline) {
    auto Left = std::chrono::ceil<milliseconds>(Deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<decltype(Left)>(Left, 0, INT_MAX));
}

// poll() on one descriptor until Deadline, retried on EINTR with the time that
// is left, calling Hook whenever it is due meanwhile. Returns 1 when ready, 0
// on time-out, -1 on failure (errno set).
int PollOne(int Socket, short Events, Clock::time_point Deadline, TWaitHook& Hook) {
    for (;;) {
        pollfd Entry{Socket, Events, 0};
        const int Ready = ::poll(&Entry, 1, MillisecondsUntil(Hook.WaitUntil(Deadline)));
        if (Ready < 0 && errno == EINTR)
            continue;
        if (Ready != 0 || Clock::now() >= Deadline)
            return Ready;
        Hook.CallIfDue();
    }
}

bool SetBlocking(int Socket, bool Blocking) {
    int Flags = ::fcntl(Socket, F_GETFL);
    if (Flags < 0)
        return false;
    Flags = Blocking ? (Flags & ~O_NONBLOCK) : (Flags | O_NONBLOCK);
    return ::fcntl(Socket, F_SETFL, Flags) == 0;
}

// The reply's text when the bytes last fed to Decoder could not be taken off
// the socket: only what bytes taken before them decoded to, the first
// TextBefore bytes of the text (fewer if those bytes completed the delimiter).
std::string TextOfBytesTaken(THttpReplyDecoder& Decoder, std::size_t TextBefore) {
    std::string Text = Decoder.TakeText();
    Text.resize(std::min(Text.size(), TextBefore));
    return Text;
}

} // namespace

TTcpClient::TTcpClient(TNetLimits Limits) : FLimits(Limits) {}

TTcpClient::~TTcpClient() {
    Close();
}

void TTcpClient::Close() {
    if (FSocket >= 0)
        ::close(FSocket);
    FSocket = -1;
}

void TTcpClient::ReportError(int SocketError) {
    if (OnError)
        OnError(*this, SocketError);
}

bool TTcpClient::ResolvePort(unsigned short& Port) {
    // A service name always holds a letter, so an all-digit text is a port number
    // and needs no look-up in the services database.
    unsigned Value = 0;
    const char* End = FRemotePort.data() + FRemotePort.size();
    auto [Stop, Error] = std::from_chars(FRemotePort.data(), End, Value);
    if (!FRemotePort.empty() && Error == std::errc{} && Stop == End && Value > 0 &&
        Value <= 65535) {
        Port = static_cast<unsigned short>(Value);
        return true;
    }
    servent Entry{};
    servent* Found = nullptr;
    char Buffer[1024];
    if (!FRemotePort.empty() &&
        ::getservbyname_r(FRemotePort.c_str(), "tcp", &Entry, Buffer, sizeof Buffer, &Found) == 0 &&
        Found) {
        Port = ntohs(static_cast<unsigned short>(Found->s_port));
        return true;
    }
    ReportError(EINVAL);
    return false;
}

bool TTcpClient::IsDottedAddress(const std::string& Host) {
    return !Host.empty() && std::isdigit(static_cast<unsigned char>(Host[0]));
}

bool TTcpClient::ResolveRemote(sockaddr_in& Address, Clock::time_point Deadline, TWaitHook& Hook) {
    Address = {};
    Address.sin_family = AF_INET;
    if (!ResolvePort(Address.sin_port))
        return false;
    Address.sin_port = htons(Address.sin_port);

    if (IsDottedAddress(FRemoteHost)) {
        if (::inet_pton(AF_INET, FRemoteHost.c_str(), &Address.sin_addr) == 1)
            return true;
        ReportError(EADDRNOTAVAIL);
        return false;
    }
    if (FRemoteHost.empty()) {
        ReportError(EHOSTUNREACH);
        return false;
    }
    int Error = 0;
    const std::optional<in_addr> Found = THostResolver::Resolve(FRemoteHost, Deadline, Hook, Error);
    if (!Found) {
        ReportError(Error);
        return false;
    }
    Address.sin_addr = *Found;
    return true;
}

bool TTcpClient::WaitUntilConnected(Clock::time_point Deadline, TWaitHook& Hook) {
    int Ready = 0;
    try {
        Ready = PollOne(FSocket, POLLOUT, Deadline, Hook);
    } catch (...) {
        // Thrown by the hook: the attempt is abandoned, and the client must
        // not look connected.
        Close();
        throw;
    }
    if (Ready <= 0) {
        ReportError(Ready == 0 ? ETIMEDOUT : errno);
        return false;
    }
    int Error = 0;
    socklen_t Length = sizeof Error;
    if (::getsockopt(FSocket, SOL_SOCKET, SO_ERROR, &Error, &Length) != 0)
        Error = errno;
    if (Error != 0) {
        ReportError(Error);
        return false;
    }
    return true;
}

void TTcpClient::Connect() {
    Close();
    TWaitHook Hook(OnWait);
    // The name look-up spends the connect time-out too; the attempt gets the rest.
    const auto Deadline = Clock::now() + FLimits.ConnectTimeout;
    sockaddr_in Address;
    if (!ResolveRemote(Address, Deadline, Hook))
        return;

    FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (FSocket < 0) {
        ReportError(errno);
        return;
    }
    bool Done =
        ::connect(FSocket, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) == 0;
    if (!Done && errno != EINPROGRESS)
        ReportError(errno);
    else if (!Done)
        Done = WaitUntilConnected(Deadline, Hook);
    // Small request lines must leave at once, not wait for the ACK of the previous one.
    int NoDelay = 1;
    if (Done && (!SetBlocking(FSocket, true) ||
                 ::setsockopt(FSocket, IPPROTO_TCP, TCP_NODELAY, &NoDelay, sizeof NoDelay) != 0)) {
        ReportError(errno);
        Done = false;
    }
    if (!Done)
        Close();
}

long TTcpClient::SendLn(std::string_view Text, std::string_view Eol, TPush Push) {
    if (!Connected()) {
        ReportError(ENOTCONN);
        return -1;
    }
    std::string Line;
    Line.reserve(Text.size() + Eol.size());
    Line.append(Text).append(Eol);

    // MSG_NOSIGNAL: a peer that has closed must not kill the process with SIGPIPE.
    // MSG_DONTWAIT: a full send buffer is waited for by poll, which calls the hook.
    const int Flags = MSG_NOSIGNAL | MSG_DONTWAIT | (Push == TPush::WithNextLine ? MSG_MORE : 0);
    TWaitHook Hook(OnWait);
    std::size_t Sent = 0;
    while (Sent < Line.size()) {
        ssize_t Written = ::send(FSocket, Line.data() + Sent, Line.size() - Sent, Flags);
        if (Written < 0 && errno == EINTR)
            continue;
        // A send has no time-out: it waits as long as the peer takes nothing.
        if (Written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
            PollOne(FSocket, POLLOUT, Clock::time_point::max(), Hook) > 0)
            continue;
        if (Written < 0) {
            ReportError(errno);
            return -1;
        }
        Sent += static_cast<std::size_t>(Written);
    }
    return static_cast<long>(Sent);
}

bool TTcpClient::Discard(std::size_t Count) {
    while (Count > 0) {
        // On TCP, MSG_TRUNC drops the bytes without copying them anywhere.
        ssize_t Dropped = ::recv(FSocket, nullptr, Count, MSG_TRUNC);
        if (Dropped < 0 && errno == EINTR)
            continue;
        if (Dropped <= 0) {
            ReportError(Dropped < 0 ? errno : ECONNRESET);
            return false;
        }
        Count -= static_cast<std::size_t>(Dropped);
    }
    return true;
}

bool TTcpClient::WaitReadable(Clock::time_point OverallDeadline, TWaitHook& Hook) {
    const auto Deadline = std::min(OverallDeadline, Clock::now() + FLimits.IdleTimeout);
    const int Ready = PollOne(FSocket, POLLIN, Deadline, Hook);
    if (Ready <= 0)
        ReportError(Ready == 0 ? ETIMEDOUT : errno);
    return Ready > 0;
}

std::size_t TTcpClient::PeekRoom(std::size_t Taken) const {
    // Start small (a page fits one read) and grow with the reply.
    return std::min({std::max(TNetLimits::FirstReadBytes, Taken), TNetLimits::ReadChunkBytes,
                     FLimits.MaxReplyBytes - Taken});
}

long TTcpClient::PeekInto(std::string& Window, std::size_t Room) {
    // The window only grows (and is zero-filled only then), so a server that
    // drips a byte at a time costs a peek per byte, not a fill of Room per byte.
    if (Window.size() < Room)
        Window.resize(Room);
    ssize_t Peeked;
    do
        Peeked = ::recv(FSocket, Window.data(), Room, MSG_PEEK | MSG_DONTWAIT);
    while (Peeked < 0 && errno == EINTR);
    if (Peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return PeekWouldBlock;
    if (Peeked < 0)
        ReportError(errno);
    return Peeked;
}

std::string TTcpClient::ReceiveLn(std::string_view Delimiter, TReplyFraming Framing) {
    FReceiveEndedAtLimit = false;
    if (!Connected()) {
        ReportError(ENOTCONN);
        return {};
    }
    if (Delimiter.empty())
        return {};
    THttpReplyDecoder Decoder(Delimiter, Framing);
    TWaitHook Hook(OnWait);
    const auto OverallDeadline = Clock::now() + FLimits.OverallTimeout;
    std::string Window;
    std::size_t Taken = 0;
    while (!Decoder.Finished() && Taken < FLimits.MaxReplyBytes) {
        // Peek first and take off the connection only what belongs to the
        // reply; wait only when nothing is there yet.
        const long Peeked = PeekInto(Window, PeekRoom(Taken));
        if (Peeked == PeekWouldBlock) {
            // A wait fails at its time-out: the socket itself reports its
            // errors as readable.
            if (!WaitReadable(OverallDeadline, Hook)) {
                FReceiveEndedAtLimit = true;
                break;
            }
            continue;
        }
        if (Peeked <= 0)
            break;
        const std::size_t TextBefore = Decoder.Text().size();
        const std::size_t Count =
            Decoder.Take(std::string_view(Window.data(), static_cast<std::size_t>(Peeked)));
        if (!Discard(Count))
            return TextOfBytesTaken(Decoder, TextBefore);
        Taken += Count;
        if (!Decoder.Finished() && Clock::now() >= OverallDeadline) {
            ReportError(ETIMEDOUT);
            FReceiveEndedAtLimit = true;
            break;
        }
    }
    if (!Decoder.Finished() && Taken >= FLimits.MaxReplyBytes)
        FReceiveEndedAtLimit = true;
    return Decoder.TakeText();
}
