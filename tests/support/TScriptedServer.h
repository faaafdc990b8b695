#pragma once

#include "RSData.h"

#include <chrono>
#include <string>
#include <vector>

// A one-connection-at-a-time HTTP-ish server on 127.0.0.1 at an ephemeral port,
// run on its own thread for the lifetime of the object (stopped and joined by
// the destructor). For every connection it accepts, it reads the request up to
// the empty line that ends the header, records the bytes, then plays Script:
// each step waits PauseBefore, then writes Send in one write. After the script
// it keeps the connection open, closes it, or resets it (RST), as After says.
struct TServerStep {
    std::string Send;
    std::chrono::milliseconds PauseBefore{0};
};

class TScriptedServer {
public:
    enum class TAfterScript { KeepOpen, Close, Reset };

    explicit TScriptedServer(std::vector<TServerStep> Script,
                             TAfterScript After = TAfterScript::KeepOpen);
    // Convenience: one step that sends Reply at once.
    explicit TScriptedServer(std::string Reply, TAfterScript After = TAfterScript::KeepOpen);
    ~TScriptedServer();
    TScriptedServer(const TScriptedServer&) = delete;
    TScriptedServer& operator=(const TScriptedServer&) = delete;

    // The listening port, as text for THiscoresEndpoint::Port.
    std::string Port() const;
    // An endpoint for THiscores that connects here, with the given limits.
    THiscoresEndpoint Endpoint(TNetLimits Limits = {}) const;

    // The request bytes of the latest connection, waiting (up to a few seconds)
    // for the first connection's header to be complete.
    std::string Request() const;
    // Number of connections accepted so far.
    int Connections() const;
};
