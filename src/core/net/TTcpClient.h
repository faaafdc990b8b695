#pragma once

#include "core/net/NetLimits.h"
#include "core/net/THttpReplyDecoder.h"

#include <functional>
#include <string>
#include <string_view>

class TWaitHook;

// A blocking IPv4 TCP client. No operation throws of its own: each failing socket call is
// reported through OnError (if assigned) and otherwise shows only in the results
// (Connected false, a short or empty receive, a negative send count).
//
// While Connect (the host name look-up included), SendLn or ReceiveLn waits,
// it calls OnWait (if assigned) on the calling thread, as TWaitHook schedules
// it: one TNetLimits::WaitHookInterval after the call began and then every
// interval until the call returns, never re-entrantly. The time the hook
// takes counts in every time-out, as any other time does.
class TTcpClient {
public:
    // Sender and the errno value of the failed call.
    using TSocketErrorEvent = std::function<void(TTcpClient& Sender, int SocketError)>;

    explicit TTcpClient(TNetLimits Limits = {});
    ~TTcpClient();
    TTcpClient(const TTcpClient&) = delete;
    TTcpClient& operator=(const TTcpClient&) = delete;

    // A host text that begins with a decimal digit is a dotted IPv4 address;
    // any other text is a host name whose first IPv4 address is used.
    void SetRemoteHost(std::string Host) { FRemoteHost = std::move(Host); }
    const std::string& RemoteHost() const { return FRemoteHost; }
    // A service name if the system knows one by that name, else a decimal port.
    void SetRemotePort(std::string Port) { FRemotePort = std::move(Port); }
    const std::string& RemotePort() const { return FRemotePort; }

    // Connects to RemoteHost at RemotePort. Looking up a host name and the
    // connection attempt together end within the connect time-out.
    void Connect();
    bool Connected() const { return FSocket >= 0; }
    // Closes the connection; a closed client may connect again.
    void Close();

    // When a line leaves: at once, or held back by the system until a line that
    // leaves at once follows it, so that the lines of one request leave
    // together rather than a packet each.
    enum class TPush { Now, WithNextLine };

    // Writes Text followed by Eol in one write (completed if the system takes it
    // in parts). Returns the bytes written, or -1 on failure.
    long SendLn(std::string_view Text, std::string_view Eol = "\r\n", TPush Push = TPush::Now);

    // Receives one reply and returns its text without the delimiter, as
    // THttpReplyDecoder reads it: framed as HTTP (the headers, then the decoded
    // body up to the first exact occurrence of Delimiter or the end of the
    // message) or raw (the bytes up to the first exact occurrence of Delimiter).
    // Nothing after the delimiter or the end of the message is taken off the
    // connection. If the peer closes, a receive fails or times out, or the bytes
    // taken reach the size limit first, returns what was decoded until then.
    // A delimiter that is part of "HTTP" must be read Raw.
    std::string ReceiveLn(std::string_view Delimiter, TReplyFraming Framing = TReplyFraming::Http);
    // Whether the latest ReceiveLn stopped at a limit (no byte for the idle
    // time, past the overall time, at the size cap) before the reply's end.
    bool ReceiveEndedAtLimit() const { return FReceiveEndedAtLimit; }

    TSocketErrorEvent OnError;
    // Called while a blocking call waits, to keep a user interface answering.
    // It must not use this client (no call of it, no assignment, no
    // destruction). What it throws passes to the caller of the blocking call.
    std::function<void()> OnWait;

private:
    static bool IsDottedAddress(const std::string& Host);
    bool ResolveRemote(struct sockaddr_in& Address, std::chrono::steady_clock::time_point Deadline,
                       TWaitHook& Hook);
    bool ResolvePort(unsigned short& Port);
    bool WaitUntilConnected(std::chrono::steady_clock::time_point Deadline, TWaitHook& Hook);
    void ReportError(int SocketError);
    // Drops Count bytes that were already peeked from the socket.
    bool Discard(std::size_t Count);
    // Waits until the socket has bytes, within the idle and overall time-outs.
    bool WaitReadable(std::chrono::steady_clock::time_point OverallDeadline, TWaitHook& Hook);
    // Copies up to Room of the bytes waiting on the socket to the start of
    // Window (grown to Room if smaller) without taking them off it. Returns
    // their count, 0 when the peer has closed, -1 on failure, or PeekWouldBlock.
    long PeekInto(std::string& Window, std::size_t Room);
    // How many bytes the next peek may look at, Taken bytes into a reply.
    std::size_t PeekRoom(std::size_t Taken) const;
    static constexpr long PeekWouldBlock = -2;

    TNetLimits FLimits;
    std::string FRemoteHost;
    std::string FRemotePort;
    int FSocket = -1;
    bool FReceiveEndedAtLimit = false;
};
