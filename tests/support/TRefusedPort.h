#pragma once

#include <string>

// A loopback port that refuses connections: a socket bound to 127.0.0.1 at an
// ephemeral port that never listens, so no other program can take the port
// while the object lives.
class TRefusedPort {
public:
    TRefusedPort();
    ~TRefusedPort();
    TRefusedPort(const TRefusedPort&) = delete;
    TRefusedPort& operator=(const TRefusedPort&) = delete;

    std::string Port() const { return std::to_string(FPort); }

private:
    int FSocket = -1;
    unsigned short FPort = 0;
};
