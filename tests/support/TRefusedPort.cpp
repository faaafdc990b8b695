/*
 * Holds a port given as decimal text; std::stoul throws if no number can be read.
 */
#include "TRefusedPort.h"

TRefusedPort::TRefusedPort(const std::string& Port)
    : FSocket(TLoopbackSocket::NotListening, static_cast<unsigned short>(std::stoul(Port))) {}
