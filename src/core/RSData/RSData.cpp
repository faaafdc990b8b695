#include "RSData.h"

#include "TRowExtractor.h"
#include "core/dialogs/Dialogs.h"
#include "core/net/TTcpClient.h"
#include "core/regex/TRegExpr.h"

#include <utility>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

bool IsUnreserved(unsigned char Byte) {
    return (Byte >= 'A' && Byte <= 'Z') || (Byte >= 'a' && Byte <= 'z') ||
           (Byte >= '0' && Byte <= '9') || Byte == '-' || Byte == '.' || Byte == '_' || Byte == '~';
}

// Every byte outside the unreserved set of URIs becomes %XX (uppercase hex), so
// no name can change the shape of the request line.
std::string PercentEncode(const std::string& Text) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string Encoded;
    Encoded.reserve(Text.size() * 3);
    for (unsigned char Byte : Text) {
        if (IsUnreserved(Byte)) {
            Encoded += static_cast<char>(Byte);
        } else {
            Encoded += '%';
            Encoded += Hex[Byte >> 4];
            Encoded += Hex[Byte & 0x0F];
        }
    }
    return Encoded;
}

} // namespace

THiscoresEndpoint THiscoresEndpoint::Production() {
    return {THiscores::HiscoresHost, THiscores::HiscoresPort, TNetLimits{}};
}

THiscores::THiscores() : THiscores(THiscoresEndpoint::Production()) {}

THiscores::THiscores(THiscoresEndpoint Endpoint) : FEndpoint(std::move(Endpoint)) {}

THiscores::~THiscores() = default;

void THiscores::SetHiscoresURL(const std::string& Value) {
    if (Value.empty()) {
        ShowMessage("Hiscores URL must be a valid string!");
        return;
    }
    FURL = Value;
}

std::string THiscores::RequestLine(const std::string& Username) const {
    return "GET " + FURL + PercentEncode(Username) + " HTTP/1.1";
}

struct THiscores::TEarlierResult {
    std::vector<RawHSDat> Rows;
    std::unique_ptr<TRegExpr> Regex;
};

THiscores::TEarlierResult THiscores::TakeEarlierResult() {
    TEarlierResult Earlier;
    // Swapped out, not moved from: Rows is left empty for certain.
    Earlier.Rows.swap(Data.Rows);
    Earlier.Regex = std::move(FRegex);
    return Earlier;
}

void THiscores::HandBackFreedMemory() {
    // The blocks of thousands of small texts, or of one large text the
    // allocator took from its heap, stay with the process unless it is asked
    // to hand them back. Whatever freed them (rows, reply, a window's texts),
    // the allocator's own count tells.
#ifdef __GLIBC__
    if (mallinfo2().fordblks > KeptFreeBytes)
        malloc_trim(0);
#endif
}

bool THiscores::FetchHiscores(const std::string& Username) {
    Data.Username = Username;
    TEarlierResult Earlier = TakeEarlierResult();
    CountRows();
    FReplyEndedAtLimit = false;

    // Replacing the previous client closes its connection first: a server
    // that serves one connection at a time takes the new one only then.
    FClient.reset();
    FClient = std::make_unique<TTcpClient>(FEndpoint.Limits);
    FClient->OnWait = OnWait;
    FClient->SetRemoteHost(FEndpoint.Host);
    FClient->SetRemotePort(FEndpoint.Port);
    FClient->Connect();
    if (!FClient->Connected())
        return false;

    // A failing send is not fatal: whatever the server answers is still read.
    // The lines leave in one packet, which the server reads at once.
    using TPush = TTcpClient::TPush;
    FClient->SendLn(RequestLine(Username), LineEnd, TPush::WithNextLine);
    FClient->SendLn(std::string("Host: ") + HiscoresHost, LineEnd, TPush::WithNextLine);
    FClient->SendLn("", LineEnd);
    // While the server prepares its answer, the previous result is freed.
    Earlier = {};

    // The headers and the decoded body: no chunk-size line reaches a row.
    std::string Reply = FClient->ReceiveLn(ReplyDelimiter, TReplyFraming::Http);
    FReplyEndedAtLimit = FClient->ReceiveEndedAtLimit();
    if (FEndpoint.OnReply)
        FEndpoint.OnReply(Reply);
    ExtractRows(std::move(Reply));
    return true;
}

void THiscores::ExtractRows(std::string Reply) {
    FRegex = std::make_unique<TRegExpr>();
    TRowExtractor::Prepare(*FRegex);
    TRowExtractor::ForEachRow(*FRegex, std::move(Reply), [this](const TRegExpr& Match) {
        AddRow(Match.Match(1), Match.Match(2), Match.Match(3), Match.Match(4));
    });
}

void THiscores::AddRow(std::string Skill, std::string Rank, std::string Level, std::string Exp) {
    Data.Rows.push_back({std::move(Skill), std::move(Rank), std::move(Level), std::move(Exp)});
    CountRows();
}

// Rows is the one count of rows; Count is written from it after every change,
// so the two never part. A reply under the size cap holds far fewer rows than
// Count can hold.
void THiscores::CountRows() {
    Data.Count = static_cast<std::int32_t>(Data.Rows.size());
}
