#pragma once

#include "TLoopbackSocket.h"

#include <string>

// A loopback port that refuses connections: a socket bound to 127.0.0.1 that
// never listens, so no other program can take the port while the object lives.
class TRefusedPort {
public:
    // A port the system picks.
    TRefusedPort() = default;
    // Takes over Port, just freed by a server that listened there, so that a
    // client pointed at that server is refused from now on.
    explicit TRefusedPort(const std::string& Port);

    std::string Port() const { return FSocket.PortText(); }

private:
    TLoopbackSocket FSocket{TLoopbackSocket::NotListening};
};
