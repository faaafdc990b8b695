// tallybrook-drip-server [--finish-after MS] [ADDRESS:PORT]: a slow web server.
// For every connection it reads the request up to the empty line that ends its
// header, then sends the start of a page one byte per interval and spaces
// after that, until the client goes or SIGTERM ends the program; with
// --finish-after, MS milliseconds after the request it sends the rest of the
// page (without rows) at once and closes. It prints "listening on ..." once it
// accepts, and "dripping" for each request.
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <list>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

constexpr const char* DefaultEndpoint = "127.0.0.1:80";
constexpr int UsageError = 2;
constexpr int ListenBacklog = 16;
constexpr std::chrono::milliseconds DripInterval{1'000};
// The bytes dripped first; spaces follow for ever. No row and no "</html>"
// ever completes.
constexpr std::string_view PageStart = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n<html>";
constexpr char Filler = ' ';
constexpr std::string_view PageEnd = "</html>";
constexpr std::string_view FinishOption = "--finish-after";
constexpr std::string_view HeaderEnd = "\r\n\r\n";
// A request that grows this long without its header end counts as complete.
constexpr std::size_t MaxRequestBytes = 64 * 1024;
constexpr std::size_t ReadBytes = 4096;

struct TConnection {
    int Socket = -1;
    std::string Request;
    bool Dripping = false;
    std::size_t Sent = 0;
    TClock::time_point NextDrip;
    TClock::time_point FinishAt = TClock::time_point::max();
};

// How long after a request its reply ends; max() for never.
TClock::duration FinishAfter = TClock::duration::max();

bool SplitEndpoint(const std::string& Text, std::string& Address, unsigned short& Port) {
    const std::size_t Colon = Text.rfind(':');
    if (Colon == std::string::npos || Colon == 0 || Colon + 1 == Text.size())
        return false;
    Address = Text.substr(0, Colon);
    const char* End = Text.data() + Text.size();
    auto [Stop, Error] = std::from_chars(Text.data() + Colon + 1, End, Port);
    return Error == std::errc{} && Stop == End;
}

int Listen(const std::string& Address, unsigned short Port) {
    sockaddr_in Local{};
    Local.sin_family = AF_INET;
    Local.sin_port = htons(Port);
    if (inet_pton(AF_INET, Address.c_str(), &Local.sin_addr) != 1) {
        errno = EINVAL;
        return -1;
    }
    const int Socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (Socket < 0)
        return -1;
    const int Reuse = 1;
    ::setsockopt(Socket, SOL_SOCKET, SO_REUSEADDR, &Reuse, sizeof Reuse);
    if (::bind(Socket, reinterpret_cast<sockaddr*>(&Local), sizeof Local) != 0 ||
        ::listen(Socket, ListenBacklog) != 0) {
        const int Error = errno;
        ::close(Socket);
        errno = Error;
        return -1;
    }
    return Socket;
}

char ByteToDrip(std::size_t Index) {
    return Index < PageStart.size() ? PageStart[Index] : Filler;
}

// Takes what the client sent; false when it has closed or failed.
bool ReadFrom(TConnection& Connection) {
    char Buffer[ReadBytes];
    const ssize_t Count = ::recv(Connection.Socket, Buffer, sizeof Buffer, 0);
    if (Count <= 0)
        return Count < 0 && errno == EINTR;
    if (Connection.Dripping)
        return true;
    Connection.Request.append(Buffer, static_cast<std::size_t>(Count));
    if (Connection.Request.find(HeaderEnd) != std::string::npos ||
        Connection.Request.size() >= MaxRequestBytes) {
        Connection.Dripping = true;
        Connection.NextDrip = TClock::now() + DripInterval;
        if (FinishAfter != TClock::duration::max())
            Connection.FinishAt = TClock::now() + FinishAfter;
        std::printf("dripping\n");
        std::fflush(stdout);
    }
    return true;
}

// Sends the next byte; false when the client has gone.
bool DripTo(TConnection& Connection) {
    const char Byte = ByteToDrip(Connection.Sent);
    if (::send(Connection.Socket, &Byte, 1, MSG_NOSIGNAL) != 1)
        return errno == EINTR;
    ++Connection.Sent;
    Connection.NextDrip += DripInterval;
    return true;
}

// Sends what is left of the page and its end. The connection is done either way.
void FinishReply(const TConnection& Connection) {
    std::string Rest;
    for (std::size_t Index = Connection.Sent; Index < PageStart.size(); ++Index)
        Rest += ByteToDrip(Index);
    Rest += PageEnd;
    ::send(Connection.Socket, Rest.data(), Rest.size(), MSG_NOSIGNAL);
}

int MillisecondsUntilNextDrip(const std::list<TConnection>& Connections) {
    auto Next = TClock::time_point::max();
    for (const TConnection& Connection : Connections)
        if (Connection.Dripping)
            Next = std::min({Next, Connection.NextDrip, Connection.FinishAt});
    if (Next == TClock::time_point::max())
        return -1;
    const auto Wait = std::chrono::ceil<std::chrono::milliseconds>(Next - TClock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, Wait.count()));
}

void Accept(int Listener, std::list<TConnection>& Connections) {
    const int Socket = ::accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (Socket >= 0)
        Connections.push_back({Socket, {}, false, 0, {}});
}

// Serves every connection until the program is ended.
void Serve(int Listener) {
    std::list<TConnection> Connections;
    for (;;) {
        std::vector<pollfd> Polled{{Listener, POLLIN, 0}};
        for (const TConnection& Connection : Connections)
            Polled.push_back({Connection.Socket, POLLIN, 0});
        if (::poll(Polled.data(), Polled.size(), MillisecondsUntilNextDrip(Connections)) < 0 &&
            errno != EINTR)
            return;

        auto Event = Polled.begin() + 1;
        const auto Now = TClock::now();
        for (auto Connection = Connections.begin(); Connection != Connections.end(); ++Event) {
            const bool Finished = Connection->Dripping && Connection->FinishAt <= Now;
            if (Finished)
                FinishReply(*Connection);
            const bool Alive =
                !Finished &&
                ((Event->revents & (POLLIN | POLLHUP | POLLERR)) == 0 || ReadFrom(*Connection)) &&
                (!Connection->Dripping || Connection->NextDrip > Now || DripTo(*Connection));
            if (Alive) {
                ++Connection;
            } else {
                ::close(Connection->Socket);
                Connection = Connections.erase(Connection);
            }
        }
        if ((Polled.front().revents & POLLIN) != 0)
            Accept(Listener, Connections);
    }
}

} // namespace

// Reads "--finish-after MS" at Argv[Index], if there, into FinishAfter.
bool ReadFinishOption(int Argc, char** Argv, int& Index) {
    if (Index >= Argc || Argv[Index] != FinishOption)
        return true;
    if (Index + 1 >= Argc)
        return false;
    const std::string_view Value = Argv[Index + 1];
    unsigned Milliseconds = 0;
    auto [Stop, Error] = std::from_chars(Value.data(), Value.data() + Value.size(), Milliseconds);
    if (Error != std::errc{} || Stop != Value.data() + Value.size())
        return false;
    FinishAfter = std::chrono::milliseconds(Milliseconds);
    Index += 2;
    return true;
}

int main(int argc, char** argv) {
    int Index = 1;
    const bool OptionRead = ReadFinishOption(argc, argv, Index);
    const std::string Endpoint = Index < argc ? argv[Index] : DefaultEndpoint;
    std::string Address;
    unsigned short Port = 0;
    if (!OptionRead || argc > Index + 1 || !SplitEndpoint(Endpoint, Address, Port)) {
        std::fprintf(stderr, "usage: %s [%s MS] [ADDRESS:PORT]  (default %s)\n", argv[0],
                     FinishOption.data(), DefaultEndpoint);
        return UsageError;
    }
    const int Listener = Listen(Address, Port);
    if (Listener < 0) {
        std::fprintf(stderr, "%s: cannot listen on %s: %s\n", argv[0], Endpoint.c_str(),
                     std::strerror(errno));
        return 1;
    }
    std::printf("listening on %s\n", Endpoint.c_str());
    std::fflush(stdout);
    Serve(Listener);
    std::fprintf(stderr, "%s: poll failed: %s\n", argv[0], std::strerror(errno));
    return 1;
}
