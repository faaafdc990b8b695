// bench_lookup_once HOST PORT [NAME]: one lookup of NAME (default the realistic
// player) against the sample service; exits 0 when FetchHiscores returned true.
#include "THiscoreSite.h"
#include "core/RSData/RSData.h"

#include <cstdio>

namespace {

constexpr const char* DefaultName = "Brookfell";

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: %s HOST PORT [NAME]\n", argv[0]);
        return 2;
    }
    THiscores Hiscores(THiscoresEndpoint{argv[1], argv[2], TNetLimits{}});
    Hiscores.SetHiscoresURL(std::string(THiscoreSite::PersonalPath) + "?user1=");
    return Hiscores.FetchHiscores(argc == 4 ? argv[3] : DefaultName) ? 0 : 1;
}
