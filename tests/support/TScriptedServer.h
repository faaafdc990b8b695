#pragma once

#include "TLoopbackSocket.h"
#include "core/RSData/RSData.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// A one-connection-at-a-time HTTP-ish server on 127.0.0.1 at an ephemeral port,
// run on its own thread for the lifetime of the object (stopped and joined by
// the destructor). For every connection it accepts, it reads the request up to
// the empty line that ends the header, records the bytes, then plays Script:
// each step waits PauseBefore, then sends as its kind says. After the script
// it keeps the connection open, closes it, or resets it (RST), as After says.
// A connection that arrives while another is served waits in the backlog.
// A step whose client has gone (or whose server is stopping) ends the script
// and closes the connection.
struct TServerStep {
    enum class TKind {
        Once,   // Send in one write
        Stream, // Send repeated up to StreamBytes, in large writes, as fast as the client reads
        Drip,   // the bytes of Send one at a time, DripInterval apart, round and round, forever
    };
    // StreamBytes of a stream that goes on until the client or the server stops.
    static constexpr std::uint64_t Endless = std::numeric_limits<std::uint64_t>::max();

    std::string Send;
    std::chrono::milliseconds PauseBefore{0};
    TKind Kind = TKind::Once;
    std::uint64_t StreamBytes = 0;
    std::chrono::milliseconds DripInterval{0};

    static TServerStep Stream(std::string Pattern, std::uint64_t TotalBytes);
    static TServerStep Drip(std::string Bytes, std::chrono::milliseconds Interval);
};

class TScriptedServer {
public:
    enum class TAfterScript { KeepOpen, Close, Reset };
    // Skip plays the script at once, for clients that send no request.
    enum class TRequestRead { UntilHeaderEnd, Skip };

    // How long the request may pause between bytes before it counts as complete.
    static constexpr std::chrono::milliseconds RequestIdleTimeout{500};
    // How long Request() waits for the first request to be complete.
    static constexpr std::chrono::milliseconds RequestWaitTimeout{5'000};
    // A write to a client that reads nothing gives up after this long.
    static constexpr std::chrono::milliseconds SendTimeout{2'000};
    // Bytes handed to the system by one write of a Stream step (at least).
    static constexpr std::size_t StreamChunkBytes = 256 * 1024;

    explicit TScriptedServer(std::vector<TServerStep> Script,
                             TAfterScript After = TAfterScript::KeepOpen,
                             TRequestRead Read = TRequestRead::UntilHeaderEnd);
    // Convenience: one step that sends Reply at once.
    explicit TScriptedServer(std::string Reply, TAfterScript After = TAfterScript::KeepOpen,
                             TRequestRead Read = TRequestRead::UntilHeaderEnd);
    ~TScriptedServer();
    TScriptedServer(const TScriptedServer&) = delete;
    TScriptedServer& operator=(const TScriptedServer&) = delete;

    // From the next connection on, sends Reply at once in place of the script.
    // The script before is freed once no connection plays it.
    void SetReply(std::string Reply);

    // The listening port, as text for THiscoresEndpoint::Port.
    std::string Port() const;
    // An endpoint for THiscores that connects here, with the given limits.
    THiscoresEndpoint Endpoint(TNetLimits Limits = {}) const;

    // The request bytes of the latest connection, waiting (up to a few seconds)
    // for the first connection's header to be complete.
    std::string Request() const;
    // Number of connections accepted so far.
    int Connections() const;
    // Waits until no connection is being served (its client has closed or the
    // script ended it). Returns false if that takes longer than Timeout.
    bool WaitUntilIdle(std::chrono::milliseconds Timeout) const;
    // Reply bytes the system has taken from the server so far, over all connections.
    std::uint64_t BytesSent() const { return FBytesSent; }

private:
    void Run();
    int AcceptNext();
    void Serve(int Connection);
    void ReadRequest(int Connection);
    void PlayScript(int Connection);
    void FinishConnection(int Connection);
    // Waits Pause while draining the client; false when stopping or the client is gone.
    bool PauseWhileOpen(int Connection, std::chrono::milliseconds Pause);
    bool PlayStep(int Connection, const TServerStep& Step);
    bool SendAll(int Connection, std::string_view Bytes);
    bool StreamPattern(int Connection, const std::string& Pattern, std::uint64_t TotalBytes);
    bool DripBytes(int Connection, const std::string& Bytes, std::chrono::milliseconds Interval);
    // Waits until the connection takes more bytes (or has failed); false when stopping.
    bool WaitUntilWritable(int Connection);
    // Records request bytes; true once the header is complete.
    bool AppendRequest(const char* Bytes, std::size_t Count);
    void SetServing(bool Serving);

    // Guarded by FMutex; each connection plays the script it found.
    std::shared_ptr<const std::vector<TServerStep>> FScript;
    TAfterScript FAfter;
    TRequestRead FRead;
    std::unique_ptr<TLoopbackSocket> FListen;
    int FWakeRead = -1;
    int FWakeWrite = -1;

    mutable std::mutex FMutex;
    mutable std::condition_variable FChanged;
    std::string FRequest;
    bool FRequestDone = false;
    bool FServing = false;
    int FConnections = 0;
    std::atomic<std::uint64_t> FBytesSent{0};

    std::thread FThread;
};
