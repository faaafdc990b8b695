// Bytes in, split into pieces over a loopback connection: TTcpClient::ReceiveLn
// must return exactly the bytes before the first reply delimiter (for a reply
// that is not HTTP) or what THttpReplyDecoder makes of the whole reply at once
// (for one that is), leave every byte after the reply on the connection, and
// respect the reply limit.

#include "FuzzLimits.h"
#include "Require.h"
#include "core/RSData/RSData.h"
#include "core/net/THttpReplyDecoder.h"
#include "core/net/TTcpClient.h"
#include "support/TLoopbackSocket.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Removed from every payload, so a read up to it can only end at the close.
constexpr char TailDelimiter = '\xFF';
constexpr unsigned char PieceCountMask = 0x0F;
constexpr unsigned ReplyLimitShift = 4;
// A payload that begins so is read as HTTP frames it.
constexpr std::string_view HttpReplyStart = "HTTP/";

// An input is: one header byte (low nibble: number of piece sizes; high nibble:
// reply limit in steps, 0 for none), one byte per piece size (value + 1 bytes),
// then the payload. Bytes beyond the listed pieces go out as one last piece.
struct TReceiveCase {
    std::size_t ReplyLimit = TFuzzLimits::UnboundedReplyBytes;
    std::vector<std::size_t> Pieces;
    std::string Payload;
};

struct TExpectedReads {
    std::string Line;
    std::string Tail;
};

TReceiveCase ParseCase(const std::uint8_t* Data, std::size_t Size) {
    TReceiveCase Case;
    if (Size == 0)
        return Case;
    const std::size_t PieceCount = std::min<std::size_t>(Data[0] & PieceCountMask, Size - 1);
    if (const unsigned Steps = Data[0] >> ReplyLimitShift; Steps != 0)
        Case.ReplyLimit = Steps * TFuzzLimits::ReplyLimitStepBytes;
    for (std::size_t Byte = 1 + PieceCount; Byte < Size; ++Byte)
        if (static_cast<char>(Data[Byte]) != TailDelimiter)
            Case.Payload += static_cast<char>(Data[Byte]);
    std::size_t Left = Case.Payload.size();
    for (std::size_t Index = 1; Index <= PieceCount && Left > 0; ++Index) {
        const std::size_t Piece = std::min<std::size_t>(Data[Index] + 1u, Left);
        Case.Pieces.push_back(Piece);
        Left -= Piece;
    }
    if (Left > 0)
        Case.Pieces.push_back(Left);
    return Case;
}

// The decoder fed the bytes the limit allows in one piece: how the pieces came
// over the connection must not change the reply or where it ends.
TExpectedReads ExpectedFramedReads(const TReceiveCase& Case) {
    const std::string_view Allowed =
        std::string_view(Case.Payload).substr(0, std::min(Case.ReplyLimit, Case.Payload.size()));
    THttpReplyDecoder Decoder(THiscores::ReplyDelimiter, TReplyFraming::Http);
    const std::size_t Taken = Decoder.Take(Allowed);
    return {Decoder.TakeText(), Case.Payload.substr(Taken)};
}

TExpectedReads ExpectedReads(const TReceiveCase& Case) {
    const std::string_view Delimiter = THiscores::ReplyDelimiter;
    const std::string& Payload = Case.Payload;
    if (Payload.starts_with(HttpReplyStart))
        return ExpectedFramedReads(Case);
    const std::size_t Found = Payload.find(Delimiter);
    if (Found != std::string::npos && Found + Delimiter.size() <= Case.ReplyLimit)
        return {Payload.substr(0, Found), Payload.substr(Found + Delimiter.size())};
    const std::size_t Taken = std::min(Case.ReplyLimit, Payload.size());
    return {Payload.substr(0, Taken), Payload.substr(Taken)};
}

TNetLimits ClientLimits(std::size_t ReplyLimit) {
    TNetLimits Limits;
    Limits.ConnectTimeout = TFuzzLimits::ConnectTimeout;
    Limits.IdleTimeout = TFuzzLimits::IdleTimeout;
    Limits.OverallTimeout = TFuzzLimits::OverallTimeout;
    Limits.MaxReplyBytes = ReplyLimit;
    return Limits;
}

void SendAll(int Socket, const char* Bytes, std::size_t Count) {
    while (Count > 0) {
        const ssize_t Written = ::send(Socket, Bytes, Count, MSG_NOSIGNAL);
        Require(Written > 0, "the writer's send succeeds");
        Bytes += Written;
        Count -= static_cast<std::size_t>(Written);
    }
}

void WritePiecesThenClose(int Socket, const TReceiveCase& Case) {
    std::size_t Offset = 0;
    for (std::size_t Piece : Case.Pieces) {
        if (Offset > 0)
            std::this_thread::sleep_for(TFuzzLimits::PieceGap);
        SendAll(Socket, Case.Payload.data() + Offset, Piece);
        Offset += Piece;
    }
    ::shutdown(Socket, SHUT_WR);
}

// Reads until the peer's close; every read but the last fills the reply limit.
std::string ReadToClose(TTcpClient& Client, std::size_t ReplyLimit) {
    std::string Tail;
    std::size_t PreviousChunk = ReplyLimit;
    const std::string_view Delimiter(&TailDelimiter, 1);
    for (std::string Chunk = Client.ReceiveLn(Delimiter, TReplyFraming::Raw); !Chunk.empty();
         Chunk = Client.ReceiveLn(Delimiter, TReplyFraming::Raw)) {
        Require(PreviousChunk == ReplyLimit, "only the last read ends short of the reply limit");
        Require(Chunk.size() <= ReplyLimit, "a read stays within the reply limit");
        PreviousChunk = Chunk.size();
        Tail += Chunk;
    }
    return Tail;
}

// Only sockets are counted: the sanitizers' symbolizer opens pipes of its own
// at any time, while every descriptor this target and the client open is a socket.
bool IsSocket(const std::filesystem::path& Descriptor) {
    std::error_code Ignored;
    return std::filesystem::read_symlink(Descriptor, Ignored).string().starts_with("socket:");
}

int OpenSocketCount() {
    int Count = 0;
    for (const auto& Entry : std::filesystem::directory_iterator("/proc/self/fd"))
        Count += IsSocket(Entry.path()) ? 1 : 0;
    return Count;
}

void CheckSocketsEveryInterval() {
    static const int Baseline = OpenSocketCount();
    static unsigned Runs = 0;
    if (++Runs % TFuzzLimits::DescriptorCheckInterval != 0)
        return;
    const int Open = OpenSocketCount();
    if (Open != Baseline)
        std::fprintf(stderr, "%d sockets open, %d after the first run\n", Open, Baseline);
    Require(Open == Baseline, "no socket outlives its run");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    static const TLoopbackSocket Listener(TFuzzLimits::ListenBacklog);
    CheckSocketsEveryInterval();
    if (Size > TFuzzLimits::MaxPayloadBytes)
        return 0;
    const TReceiveCase Case = ParseCase(Data, Size);

    TTcpClient Client(ClientLimits(Case.ReplyLimit));
    Client.SetRemoteHost("127.0.0.1");
    Client.SetRemotePort(Listener.PortText());
    Client.Connect();
    Require(Client.Connected(), "the client connects to the loopback listener");
    const int Server = Listener.Accept(TFuzzLimits::ConnectTimeout);
    Require(Server >= 0, "the listener accepts the client");

    std::thread Writer(WritePiecesThenClose, Server, std::cref(Case));
    const std::string Line = Client.ReceiveLn(THiscores::ReplyDelimiter);
    const std::string Tail = ReadToClose(Client, Case.ReplyLimit);
    Writer.join();
    ::close(Server);

    const TExpectedReads Expected = ExpectedReads(Case);
    Require(Line == Expected.Line, "the line is the reply up to its delimiter or end");
    Require(Tail == Expected.Tail, "every byte after the line stays on the connection");
    return 0;
}
