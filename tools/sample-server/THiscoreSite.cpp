/*
 * Turns the text of one HTTP request head into the complete bytes of a reply, touching no socket
 * and keeping no state between calls. Answer splits the request line, turns away what it cannot
 * serve with an error page, then takes the player name from the query and wraps the page
 * THiscorePage makes for it. Good and bad replies alike go through Reply, and their Close flag
 * tells the caller whether the connection may stay open.
 */
#include "THiscoreSite.h"

#include "SampleServerLimits.h"
#include "THiscorePage.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>

namespace {

int HexValue(char Digit) {
    if (Digit >= '0' && Digit <= '9')
        return Digit - '0';
    if (Digit >= 'A' && Digit <= 'F')
        return Digit - 'A' + 10;
    if (Digit >= 'a' && Digit <= 'f')
        return Digit - 'a' + 10;
    return -1;
}

std::string HttpDate() {
    std::time_t Now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm Utc{};
    gmtime_r(&Now, &Utc);
    char Text[64];
    std::strftime(Text, sizeof Text, "%a, %d %b %Y %H:%M:%S GMT", &Utc);
    return Text;
}

std::string Lowered(std::string_view Text) {
    std::string Lower(Text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for bytes above 127.
    std::ranges::transform(Lower, Lower.begin(), [](unsigned char Byte) {
        return static_cast<char>(std::tolower(Byte));
    });
    return Lower;
}

} // namespace

std::string THiscoreSite::PercentDecode(std::string_view Text) {
    std::string Decoded;
    Decoded.reserve(Text.size());
    // "%41" yields 'A' (4 * 16 + 1 = 65) and skips two more characters. The test At + 2 < size
    // keeps both digit reads in bounds, so a trailing "%4" is copied as it is.
    for (std::size_t At = 0; At < Text.size(); ++At) {
        if (Text[At] == '+') {
            Decoded += ' ';
        } else if (Text[At] == '%' && At + 2 < Text.size() && HexValue(Text[At + 1]) >= 0 &&
                   HexValue(Text[At + 2]) >= 0) {
            Decoded += static_cast<char>(HexValue(Text[At + 1]) * 16 + HexValue(Text[At + 2]));
            At += 2;
        } else {
            Decoded += Text[At];
        }
    }
    return Decoded;
}

// Keys are compared undecoded and the first match wins: in "a=1&user1=Bob+B" the loop drops
// "a=1&", then returns "Bob B". A key without '=' gives an empty string, just like an absent one.
std::string THiscoreSite::QueryValue(std::string_view Query, std::string_view Key) {
    while (!Query.empty()) {
        const std::size_t End = std::min(Query.find('&'), Query.size());
        const std::string_view Pair = Query.substr(0, End);
        const std::size_t Equals = Pair.find('=');
        if (Pair.substr(0, Equals) == Key)
            return Equals == std::string_view::npos ? "" : PercentDecode(Pair.substr(Equals + 1));
        Query.remove_prefix(std::min(End + 1, Query.size()));
    }
    return {};
}

bool THiscoreSite::AsksToClose(std::string_view RequestHead) {
    const std::string Head = Lowered(RequestHead);
    // The leading newline ties the match to the start of a header line, so the same text inside
    // another header's value does not count.
    const std::size_t Header = Head.find("\nconnection:");
    if (Header == std::string::npos)
        return false;
    const std::size_t LineEnd = Head.find('\n', Header + 1);
    return Head.substr(Header, LineEnd - Header).find("close") != std::string::npos;
}

SiteReply THiscoreSite::Reply(int Status, std::string_view Reason, const std::string& Body,
                              bool Close) {
    SiteReply Result;
    Result.Close = Close;
    std::string& Out = Result.Bytes;
    Out.reserve(Body.size() + 512);
    Out += "HTTP/1.1 " + std::to_string(Status) + " " + std::string(Reason) + "\r\n";
    Out += "Date: " + HttpDate() + "\r\n";
    Out += "Server: tallybrook-sample-server\r\n";
    Out += "Cache-Control: no-cache\r\n";
    Out += "Content-Type: text/html; charset=ISO-8859-1\r\n";
    // On a connection that stays open, this length tells the client where the body ends and the
    // next reply begins.
    Out += "Content-Length: " + std::to_string(Body.size()) + "\r\n";
    if (Close) {
        Out += "Connection: close\r\n";
    } else {
        Out += "Connection: keep-alive\r\n";
        Out += "Keep-Alive: timeout=" +
               std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                  TSampleServerLimits::KeepAliveTimeout)
                                  .count()) +
               "\r\n";
    }
    Out += "\r\n";
    Out += Body;
    return Result;
}

SiteReply THiscoreSite::HeadTooLarge() {
    // Close is forced because the end of the head was not found, so later bytes cannot be split
    // into requests.
    return Reply(431, "Request Header Fields Too Large",
                 THiscorePage::Error(431, "Request Header Fields Too Large"), true);
}

SiteReply THiscoreSite::Answer(std::string_view RequestHead) {
    const std::string_view Line = RequestHead.substr(0, RequestHead.find("\r\n"));
    // The target lies between the first and the last blank. Equal positions mean a line with a
    // single blank, such as "GET /", which has no version and gets a 400.
    const std::size_t MethodEnd = Line.find(' ');
    const std::size_t TargetEnd = Line.rfind(' ');
    if (MethodEnd == std::string_view::npos || TargetEnd == MethodEnd)
        return Reply(400, "Bad Request", THiscorePage::Error(400, "Bad Request"), true);
    const std::string_view Method = Line.substr(0, MethodEnd);
    const std::string_view Target = Line.substr(MethodEnd + 1, TargetEnd - MethodEnd - 1);
    const std::string_view Version = Line.substr(TargetEnd + 1);
    if (Version != "HTTP/1.1" && Version != "HTTP/1.0")
        return Reply(400, "Bad Request", THiscorePage::Error(400, "Bad Request"), true);

    // An HTTP/1.0 client gets one reply per connection.
    const bool Close = Version == "HTTP/1.0" || AsksToClose(RequestHead);
    if (Method != "GET")
        return Reply(405, "Method Not Allowed", THiscorePage::Error(405, "Method Not Allowed"),
                     Close);

    const std::size_t QueryStart = Target.find('?');
    const std::string_view Path = Target.substr(0, QueryStart);
    if (Path != PersonalPath && Path != ShortPersonalPath)
        return Reply(404, "Not Found", THiscorePage::Error(404, "Not Found"), Close);
    // A target without '?' needs its own branch: npos + 1 wraps to 0 and would pass the whole
    // target as the query.
    const std::string_view Query =
        QueryStart == std::string_view::npos ? std::string_view{} : Target.substr(QueryStart + 1);
    return Reply(200, "OK", THiscorePage::ForName(QueryValue(Query, "user1")), Close);
}
