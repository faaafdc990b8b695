#pragma once

#include "core/BuildConfig.h"
#include "core/net/NetLimits.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TRegExpr;
class TTcpClient;

// One row of a player's hiscore table, each text exactly as the page has it.
struct RawHSDat {
    std::string Skill;
    std::string Rank;
    std::string Level;
    std::string Exp;
};

// The result of the latest lookup. Count is Rows.size(), kept so by the lookup.
struct HiscoreData {
    std::string Username; // as passed to the lookup, not encoded
    std::vector<RawHSDat> Rows;
    std::int32_t Count = 0;
};

// Where a THiscores connects and how long it waits. The window uses
// Production(), the build's host on port 80 with the network limits.
struct THiscoresEndpoint {
    std::string Host;
    std::string Port;
    TNetLimits Limits;
    // Called with the reply before its rows are extracted, when set; what it
    // throws leaves FetchHiscores as a failure beneath the lookup does.
    std::function<void(const std::string& Reply)> OnReply = nullptr;

    static THiscoresEndpoint Production();
};

// Looks up one player on the hiscore web service: a hand-written HTTP/1.1 GET
// over a blocking TCP connection, the reply read as HTTP/1.1 frames it up to
// the first "</html>" of its body or its end (the headers and the decoded body
// are the reply's text), and the rows of the hiscore table extracted from that
// text with one regular expression.
class THiscores {
public:
    static constexpr const char* HiscoresHost = TALLYBROOK_HISCORES_HOST;
    static constexpr const char* HiscoresPort = "80";
    static constexpr const char* LineEnd = "\r\n";
    static constexpr const char* ReplyDelimiter = "</html>";
    // The tail of one table row: a cell ending in a link, then three
    // right-aligned cells. Groups 1-4 give Skill, Rank, Level and Exp.
    static constexpr const char* RowPattern =
        R"(">([^<]+?)</a></td> <td align="right">([^<]+?)</td> <td align="right">([^<]+?)</td> <td align="right">([^<]+?)</td>)";

    // Freed memory that the allocator may keep; HandBackFreedMemory gives
    // back any more than this. An ordinary lookup leaves far less.
    static constexpr std::size_t KeptFreeBytes = std::size_t{1} * 1024 * 1024;

    THiscores();
    explicit THiscores(THiscoresEndpoint Endpoint);
    ~THiscores();
    THiscores(const THiscores&) = delete;
    THiscores& operator=(const THiscores&) = delete;

    // Returns false when no connection was made (Data then holds no rows);
    // otherwise the reply has been read and its rows are in Data, maybe none.
    // Raises nothing of its own; allocation failures pass through.
    bool FetchHiscores(const std::string& Username);
    // Hands the process's freed memory back to the system once the allocator
    // keeps more than KeptFreeBytes of it. FetchHiscores frees the previous
    // result but leaves this to its caller, who calls it once its own copies
    // of results are gone too: memory freed after a hand-back stays with the
    // process until the next.
    static void HandBackFreedMemory();

    // Whether the latest lookup's reply stopped at a limit of the network
    // layer (no byte for the idle time, past the overall time, at the size
    // cap) rather than at its end or the server's close; false when no
    // connection was made.
    bool ReplyEndedAtLimit() const { return FReplyEndedAtLimit; }

    const std::string& HiscoresURL() const { return FURL; }
    // Stores a non-empty Value; an empty one is refused with a message box and
    // the old value stays.
    void SetHiscoresURL(const std::string& Value);

    HiscoreData Data;
    // Handed to the TCP client of each lookup, which calls it while the
    // lookup waits (TTcpClient::OnWait): a window keeps answering the desktop
    // through it. It must not use this component (no lookup, no change of its
    // URL, no reading of Data, no destruction) while a lookup runs.
    std::function<void()> OnWait;

private:
    // What the previous lookup found: its rows, and its expression object,
    // which holds its whole reply.
    struct TEarlierResult;

    std::string RequestLine(const std::string& Username) const;
    // Takes the previous lookup's rows and reply out of the component, which
    // then holds none.
    TEarlierResult TakeEarlierResult();
    void ExtractRows(std::string Reply);
    void AddRow(std::string Skill, std::string Rank, std::string Level, std::string Exp);
    void CountRows();

    THiscoresEndpoint FEndpoint;
    std::unique_ptr<TTcpClient> FClient;
    std::unique_ptr<TRegExpr> FRegex;
    std::string FURL;
    bool FReplyEndedAtLimit = false;
};
