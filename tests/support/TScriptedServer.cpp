/*
 * Serves scripted replies to loopback clients, one connection at a time, on a thread the
 * constructor starts. Run accepts a connection and Serve reads its request if asked to; PlayScript
 * then sends the steps, and FinishConnection keeps, closes or resets the connection. Callers and
 * the server thread share the request, the serving state and the script pointer under FMutex, and
 * FChanged announces progress of the first two. To stop, the destructor writes a byte to a pipe
 * that the accepting, reading, pausing and streaming code polls next to its socket, and then joins
 * the thread.
 */
#include "TScriptedServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

constexpr const char* LoopbackAddress = "127.0.0.1";
constexpr const char* HeaderEnd = "\r\n\r\n";
constexpr std::size_t ReadChunkBytes = 64 * 1024;
constexpr int ListenBacklog = 16;

[[noreturn]] void ThrowSystemError(const std::string& What) {
    throw std::runtime_error("TScriptedServer: " + What + " failed, errno " +
                             std::to_string(errno));
}

int MillisecondsUntil(Clock::time_point Deadline) {
    // Rounded up, so that 0.4 ms left waits 1 ms instead of spinning with a timeout of 0. A passed
    // deadline gives 0, since poll takes a negative timeout as endless.
    auto Left = std::chrono::ceil<milliseconds>(Deadline - Clock::now()).count();
    return Left > 0 ? static_cast<int>(Left) : 0;
}

// Polls the connection for input and the wake pipe; true when the server stops.
// Ready tells whether the connection has input (or a hang-up) to look at.
bool PollConnection(int Connection, int WakeRead, int TimeoutMs, bool& Ready) {
    // Both entries are checked in one poll, so a stop is noticed even while the connection stays
    // silent.
    pollfd Entries[2] = {{WakeRead, POLLIN, 0}, {Connection, POLLIN, 0}};
    int Result = ::poll(Entries, 2, TimeoutMs);
    Ready = Result > 0 && Entries[1].revents != 0;
    return Result > 0 && Entries[0].revents != 0;
}

void SetSendTimeout(int Connection) {
    timeval Timeout{};
    Timeout.tv_sec = TScriptedServer::SendTimeout.count() / 1000;
    // The part below a second goes into microseconds: 1500 ms becomes 1 s and 500000 us. SendAll
    // does not watch the wake pipe, so without this limit a client that stops reading could block
    // the destructor's join.
    Timeout.tv_usec = (TScriptedServer::SendTimeout.count() % 1000) * 1000;
    ::setsockopt(Connection, SOL_SOCKET, SO_SNDTIMEO, &Timeout, sizeof Timeout);
}

// Pattern repeated to at least MinBytes, in whole copies, so that a stream can
// wrap around the chunk and the pattern still continues seamlessly.
std::string RepeatedPattern(const std::string& Pattern, std::size_t MinBytes) {
    std::string Chunk;
    Chunk.reserve(MinBytes + Pattern.size());
    // Pattern must not be empty, or the loop never ends; StreamPattern returns before calling this
    // with one. "abc" with MinBytes 4 gives "abcabc".
    while (Chunk.size() < MinBytes)
        Chunk += Pattern;
    return Chunk;
}

void ResetAndClose(int Connection) {
    // Lingering for zero seconds makes close drop unsent data and send a TCP reset instead of an
    // orderly end.
    linger Abort{1, 0};
    ::setsockopt(Connection, SOL_SOCKET, SO_LINGER, &Abort, sizeof Abort);
    ::close(Connection);
}

} // namespace

TServerStep TServerStep::Stream(std::string Pattern, std::uint64_t TotalBytes) {
    TServerStep Step{std::move(Pattern)};
    Step.Kind = TKind::Stream;
    Step.StreamBytes = TotalBytes;
    return Step;
}

TServerStep TServerStep::Drip(std::string Bytes, milliseconds Interval) {
    TServerStep Step{std::move(Bytes)};
    Step.Kind = TKind::Drip;
    Step.DripInterval = Interval;
    return Step;
}

TScriptedServer::TScriptedServer(std::vector<TServerStep> Script, TAfterScript After,
                                 TRequestRead Read)
    : FScript(std::make_shared<const std::vector<TServerStep>>(std::move(Script))), FAfter(After),
      FRead(Read) {
    int Wake[2];
    if (::pipe2(Wake, O_CLOEXEC) != 0)
        ThrowSystemError("pipe2");
    FWakeRead = Wake[0];
    FWakeWrite = Wake[1];

    // Listening starts before the constructor returns, so a client may connect at once and wait in
    // the backlog.
    FListen = std::make_unique<TLoopbackSocket>(ListenBacklog);

    // Started last, because Run polls the pipe and the listener straight away.
    FThread = std::thread([this] { Run(); });
}

TScriptedServer::TScriptedServer(std::string Reply, TAfterScript After, TRequestRead Read)
    : TScriptedServer(std::vector<TServerStep>{{std::move(Reply), milliseconds{0}}}, After, Read) {}

TScriptedServer::~TScriptedServer() {
    // The wake byte is never read, so every poll of the server thread sees it.
    char Wake = 1;
    while (::write(FWakeWrite, &Wake, 1) < 0 && errno == EINTR) {
    }
    // The thread must end before the pipe is closed, or it could poll descriptors already closed
    // or reused. The listener is a member and so outlives this body.
    if (FThread.joinable())
        FThread.join();
    ::close(FWakeRead);
    ::close(FWakeWrite);
}

std::string TScriptedServer::Port() const {
    return FListen->PortText();
}

THiscoresEndpoint TScriptedServer::Endpoint(TNetLimits Limits) const {
    return {LoopbackAddress, Port(), Limits};
}

std::string TScriptedServer::Request() const {
    std::unique_lock Lock(FMutex);
    // Waits for the latest connection's request to be done. On a timeout the caller gets whatever
    // has arrived, possibly an empty text.
    FChanged.wait_for(Lock, RequestWaitTimeout,
                      [this] { return FConnections > 0 && FRequestDone; });
    return FRequest;
}

int TScriptedServer::Connections() const {
    std::lock_guard Lock(FMutex);
    return FConnections;
}

bool TScriptedServer::WaitUntilIdle(milliseconds Timeout) const {
    std::unique_lock Lock(FMutex);
    // Only a connection already in Serve counts as busy; one still in the listen queue does not.
    return FChanged.wait_for(Lock, Timeout, [this] { return !FServing; });
}

void TScriptedServer::Run() {
    for (;;) {
        int Connection = AcceptNext();
        if (Connection < 0)
            return;
        Serve(Connection);
    }
}

int TScriptedServer::AcceptNext() {
    for (;;) {
        pollfd Entries[2] = {{FWakeRead, POLLIN, 0}, {FListen->Handle(), POLLIN, 0}};
        // An interrupted poll is tried again; any other failure ends the server thread.
        if (::poll(Entries, 2, -1) < 0 && errno != EINTR)
            return -1;
        // The wake pipe is checked before the listener, so a stop wins over a client waiting to be
        // accepted.
        if (Entries[0].revents != 0)
            return -1;
        if (Entries[1].revents == 0)
            continue;
        // A failed accept goes back to the poll instead of ending the thread.
        int Connection = ::accept4(FListen->Handle(), nullptr, nullptr, SOCK_CLOEXEC);
        if (Connection >= 0)
            return Connection;
    }
}

void TScriptedServer::SetServing(bool Serving) {
    std::lock_guard Lock(FMutex);
    FServing = Serving;
    // Only the start of a connection clears the request, so Request can still return it after the
    // connection has ended.
    if (Serving) {
        ++FConnections;
        FRequest.clear();
        FRequestDone = false;
    }
    FChanged.notify_all();
}

void TScriptedServer::Serve(int Connection) {
    SetServing(true);
    SetSendTimeout(Connection);
    if (FRead == TRequestRead::UntilHeaderEnd)
        ReadRequest(Connection);
    {
        // Set even when the request was cut short or not read at all, so that Request does not
        // wait for its full timeout.
        std::lock_guard Lock(FMutex);
        FRequestDone = true;
        FChanged.notify_all();
    }
    PlayScript(Connection);
    // PlayScript has closed the connection by now, so a caller woken from WaitUntilIdle finds its
    // descriptor released.
    SetServing(false);
}

bool TScriptedServer::AppendRequest(const char* Bytes, std::size_t Count) {
    std::lock_guard Lock(FMutex);
    FRequest.append(Bytes, Count);
    // Searches all the text so far, not just the new bytes, because the empty line may be split
    // between two reads.
    return FRequest.find(HeaderEnd) != std::string::npos;
}

void TScriptedServer::ReadRequest(int Connection) {
    char Buffer[ReadChunkBytes];
    for (bool Complete = false; !Complete;) {
        bool Ready = false;
        // The timeout starts anew for each read, so it limits silence and not the whole request.
        // Silence, a hang-up or a stop ends the reading, and what has arrived stays in FRequest.
        if (PollConnection(Connection, FWakeRead, static_cast<int>(RequestIdleTimeout.count()),
                           Ready) ||
            !Ready)
            return;
        ssize_t Count = ::recv(Connection, Buffer, sizeof Buffer, 0);
        if (Count < 0 && errno == EINTR)
            continue;
        if (Count <= 0)
            return;
        Complete = AppendRequest(Buffer, static_cast<std::size_t>(Count));
    }
}

void TScriptedServer::SetReply(std::string Reply) {
    std::vector<TServerStep> Steps;
    Steps.push_back(TServerStep{std::move(Reply)});
    // Replaces the whole script by a new object, leaving a connection that is already playing the
    // old one undisturbed.
    auto Script = std::make_shared<const std::vector<TServerStep>>(std::move(Steps));
    std::lock_guard Lock(FMutex);
    FScript = std::move(Script);
}

void TScriptedServer::PlayScript(int Connection) {
    std::shared_ptr<const std::vector<TServerStep>> Script;
    {
        std::lock_guard Lock(FMutex);
        // The shared pointer keeps these steps alive without holding the lock while sending. It is
        // taken after the request was read, so a SetReply made during the reading still applies to
        // this connection.
        Script = FScript;
    }
    for (const TServerStep& Step : *Script) {
        // A client that left, a failed send or a stop ends the script here, and FAfter is not
        // applied.
        if (!PauseWhileOpen(Connection, Step.PauseBefore) || !PlayStep(Connection, Step)) {
            ::close(Connection);
            return;
        }
    }
    FinishConnection(Connection);
}

void TScriptedServer::FinishConnection(int Connection) {
    switch (FAfter) {
    case TAfterScript::KeepOpen:
        // Until the client closes its end, or the server stops.
        while (PauseWhileOpen(Connection, milliseconds{-1})) {
        }
        ::close(Connection);
        break;
    case TAfterScript::Close:
        ::close(Connection);
        break;
    case TAfterScript::Reset:
        ResetAndClose(Connection);
        break;
    }
}

bool TScriptedServer::PauseWhileOpen(int Connection, milliseconds Pause) {
    // A negative Pause has no deadline, so such a call can only end with false.
    const bool Forever = Pause.count() < 0;
    const auto Deadline = Clock::now() + Pause;
    char Buffer[ReadChunkBytes];
    for (;;) {
        const int TimeoutMs = Forever ? -1 : MillisecondsUntil(Deadline);
        bool Ready = false;
        if (PollConnection(Connection, FWakeRead, TimeoutMs, Ready))
            return false;
        if (!Ready) {
            // The poll may come back early, for instance after a signal, so the clock decides
            // whether the pause is over.
            if (!Forever && Clock::now() >= Deadline)
                return true;
            continue;
        }
        // Input is read and thrown away: left in place it would make every poll return at once and
        // hide the end of the stream behind it.
        ssize_t Count = ::recv(Connection, Buffer, sizeof Buffer, 0);
        if (Count < 0 && errno == EINTR)
            continue;
        if (Count <= 0)
            return false;
    }
}

bool TScriptedServer::PlayStep(int Connection, const TServerStep& Step) {
    switch (Step.Kind) {
    case TServerStep::TKind::Once:
        return SendAll(Connection, Step.Send);
    case TServerStep::TKind::Stream:
        return StreamPattern(Connection, Step.Send, Step.StreamBytes);
    case TServerStep::TKind::Drip:
        return DripBytes(Connection, Step.Send, Step.DripInterval);
    }
    return false;
}

bool TScriptedServer::SendAll(int Connection, std::string_view Bytes) {
    std::size_t Sent = 0;
    while (Sent < Bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would kill the process.
        ssize_t Written =
            ::send(Connection, Bytes.data() + Sent, Bytes.size() - Sent, MSG_NOSIGNAL);
        if (Written < 0 && errno == EINTR)
            continue;
        // This includes EAGAIN, which a blocking send reports when the send timeout expires.
        if (Written < 0)
            return false;
        Sent += static_cast<std::size_t>(Written);
        // Counts bytes the kernel accepted, which the client need not have received.
        FBytesSent += static_cast<std::uint64_t>(Written);
    }
    return true;
}

bool TScriptedServer::WaitUntilWritable(int Connection) {
    for (;;) {
        pollfd Entries[2] = {{FWakeRead, POLLIN, 0}, {Connection, POLLOUT, 0}};
        int Result = ::poll(Entries, 2, -1);
        if (Result < 0 && errno == EINTR)
            continue;
        if (Result < 0 || Entries[0].revents != 0)
            return false;
        // A hang-up or an error sets revents too; the send that follows then fails and ends the
        // stream.
        if (Entries[1].revents != 0)
            return true;
    }
}

bool TScriptedServer::StreamPattern(int Connection, const std::string& Pattern,
                                    std::uint64_t TotalBytes) {
    if (Pattern.empty())
        return true;
    // Never the whole stream in memory: one chunk, sent again and again. The
    // writes do not block, so a client that stops reading holds the server only
    // until it closes or the server stops.
    const std::string Chunk = RepeatedPattern(Pattern, StreamChunkBytes);
    std::size_t Offset = 0;
    for (std::uint64_t Left = TotalBytes; Left > 0;) {
        if (!WaitUntilWritable(Connection))
            return false;
        // Sends up to the end of the chunk or of the stream, whichever comes first, so the last
        // copy of the pattern may be cut short.
        const std::size_t Count =
            static_cast<std::size_t>(std::min<std::uint64_t>(Left, Chunk.size() - Offset));
        ssize_t Written =
            ::send(Connection, Chunk.data() + Offset, Count, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (Written < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (Written < 0)
            return false;
        // After a partial write the next one continues at the same place in the pattern: with a
        // 6-byte chunk, offset 4 and 2 bytes written lead back to 0.
        Offset = (Offset + static_cast<std::size_t>(Written)) % Chunk.size();
        Left -= static_cast<std::uint64_t>(Written);
        FBytesSent += static_cast<std::uint64_t>(Written);
    }
    return true;
}

bool TScriptedServer::DripBytes(int Connection, const std::string& Bytes, milliseconds Interval) {
    if (Bytes.empty())
        return true;
    // Starts over after the last byte and ends only when the client leaves, a send fails or the
    // server stops. Steps after a non-empty drip are therefore never played.
    for (std::size_t Next = 0;; Next = (Next + 1) % Bytes.size()) {
        if (!PauseWhileOpen(Connection, Interval) ||
            !SendAll(Connection, std::string_view(Bytes).substr(Next, 1)))
            return false;
    }
}
