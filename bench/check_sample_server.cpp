// check_sample_server [HOST PORT]: looks up every built-in player of the sample
// service through THiscores (the service in this process when no HOST PORT is
// given) and compares the rows with the ones each page is meant to list; also
// a name in other case and a name that is not listed. Exits 0 when all agree.
#include "RSData/RSData.h"
#include "SamplePlayers.h"
#include "THiscoreSite.h"
#include "TSampleServer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr const char* LoopbackAddress = "127.0.0.1";
constexpr const char* UnlistedName = "Nobody Here";

std::vector<RawHSDat> ExpectedRows(const SamplePlayer& Player) {
    std::vector<RawHSDat> Rows;
    for (const SampleRow& Row : Player.Rows)
        if (Row.Found)
            Rows.push_back({std::string(Row.Skill), std::string(Row.Rank), std::string(Row.Level),
                            std::string(Row.Exp)});
    return Rows;
}

bool SameRows(const std::vector<RawHSDat>& Left, const std::vector<RawHSDat>& Right) {
    return std::ranges::equal(Left, Right, [](const RawHSDat& A, const RawHSDat& B) {
        return A.Skill == B.Skill && A.Rank == B.Rank && A.Level == B.Level && A.Exp == B.Exp;
    });
}

std::string Upper(std::string_view Text) {
    std::string Result(Text);
    std::ranges::transform(Result, Result.begin(), [](unsigned char Byte) {
        return static_cast<char>(std::toupper(Byte));
    });
    return Result;
}

bool Check(THiscores& Hiscores, const std::string& Name, const std::vector<RawHSDat>& Expected) {
    const bool Connected = Hiscores.FetchHiscores(Name);
    const bool Agree = Connected &&
                       Hiscores.Data.Count == static_cast<std::int32_t>(Expected.size()) &&
                       SameRows(Hiscores.Data.Rows, Expected);
    std::printf("%-4s %-12s %d rows (expected %zu)\n", Agree ? "ok" : "FAIL", Name.c_str(),
                Hiscores.Data.Count, Expected.size());
    return Agree;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 1 && argc != 3) {
        std::fprintf(stderr, "usage: %s [HOST PORT]\n", argv[0]);
        return 2;
    }
    std::unique_ptr<TSampleServer> Server;
    std::string Host = LoopbackAddress;
    std::string Port;
    if (argc == 3) {
        Host = argv[1];
        Port = argv[2];
    } else {
        Server = std::make_unique<TSampleServer>(LoopbackAddress, 0);
        Server->Start();
        Port = std::to_string(Server->Port());
    }

    THiscores Hiscores(THiscoresEndpoint{Host, Port, TNetLimits{}});
    Hiscores.SetHiscoresURL(std::string(THiscoreSite::PersonalPath) + "?user1=");
    bool AllAgree = true;
    for (const SamplePlayer& Player : SamplePlayers()) {
        AllAgree &= Check(Hiscores, std::string(Player.Name), ExpectedRows(Player));
        AllAgree &= Check(Hiscores, Upper(Player.Name), ExpectedRows(Player));
    }
    AllAgree &= Check(Hiscores, UnlistedName, {});
    return AllAgree ? 0 : 1;
}
