#pragma once

#include <string>
#include <string_view>

struct SiteReply {
    std::string Bytes;  // status line, headers and body
    bool Close = false; // close the connection once the reply is out
};

// The HTTP side of the sample hiscore service: turns one request head (request
// line and header lines, up to and including the empty line) into a reply.
class THiscoreSite {
public:
    // The path of the personal hiscore page; its query names the player in "user1".
    static constexpr std::string_view PersonalPath = "/lang/en/aff/game/hiscorepersonal.ws";
    // A short alias of the same page.
    static constexpr std::string_view ShortPersonalPath = "/hiscorepersonal.ws";

    static SiteReply Answer(std::string_view RequestHead);
    // The reply to a request head that outgrew the size limit.
    static SiteReply HeadTooLarge();

    // Decodes %XX sequences and '+' (a blank); a '%' not followed by two hex
    // digits stays as it is.
    static std::string PercentDecode(std::string_view Text);
    // The decoded value of parameter Key in Query, or empty if it is absent.
    static std::string QueryValue(std::string_view Query, std::string_view Key);

private:
    static SiteReply Reply(int Status, std::string_view Reason, const std::string& Body,
                           bool Close);
    static bool AsksToClose(std::string_view RequestHead);
};
