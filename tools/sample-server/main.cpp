// tallybrook-sample-server [ADDRESS:PORT]: serves the sample hiscore pages until
// SIGINT or SIGTERM.
#include "TSampleServer.h"

#include <charconv>
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>

namespace {

constexpr const char* DefaultEndpoint = "127.0.0.1:80";

bool SplitEndpoint(const std::string& Text, std::string& Address, unsigned short& Port) {
    const std::size_t Colon = Text.rfind(':');
    if (Colon == std::string::npos || Colon == 0)
        return false;
    Address = Text.substr(0, Colon);
    const char* End = Text.data() + Text.size();
    auto [Stop, Error] = std::from_chars(Text.data() + Colon + 1, End, Port);
    return Error == std::errc{} && Stop == End && Colon + 1 < Text.size();
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: %s [ADDRESS:PORT]  (default %s)\n", argv[0], DefaultEndpoint);
        return 2;
    }
    const std::string Endpoint = argc == 2 ? argv[1] : DefaultEndpoint;
    std::string Address;
    unsigned short Port = 0;
    if (!SplitEndpoint(Endpoint, Address, Port)) {
        std::fprintf(stderr, "%s: expected ADDRESS:PORT, got \"%s\"\n", argv[0], Endpoint.c_str());
        return 2;
    }

    // Block the stop signals before any thread exists, then wait for them here.
    sigset_t StopSignals;
    sigemptyset(&StopSignals);
    sigaddset(&StopSignals, SIGINT);
    sigaddset(&StopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &StopSignals, nullptr);

    try {
        TSampleServer Server(Address, Port);
        Server.Start();
        // Prints the server's own port, which differs from the parsed one when that was 0.
        std::printf("listening on %s:%u\n", Server.Address().c_str(), Server.Port());
        // Output to a pipe or file is buffered, so without the flush this line could stay unseen
        // while sigwait blocks.
        std::fflush(stdout);
        int Signal = 0;
        // Once a signal arrives, leaving the try block destroys Server, which stops the loop and
        // joins its thread.
        sigwait(&StopSignals, &Signal);
    } catch (const std::exception& Error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], Error.what());
        return 1;
    }
    return 0;
}
