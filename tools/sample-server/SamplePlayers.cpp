#include "SamplePlayers.h"

#include "SampleServerLimits.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

// The sample crafts run from level 1 to TopLevel; a craft reaches level L at
// 12 (L - 1)^3 + 200 (L - 1) experience, and experience keeps growing past the
// top level. The figures are this service's own and follow no other table.
constexpr long TopLevel = 60;

constexpr long ExpForLevel(long Level) {
    const long Steps = Level - 1;
    return 12 * Steps * Steps * Steps + 200 * Steps;
}

// Every craft, with invented ranks; levels and experience agree by the rule above.
constexpr std::array BrookfellRows{
    SampleRow{"Pottery", "97,310", "42", "859,527"},
    SampleRow{"Weaving", "185,663", "36", "534,156"},
    SampleRow{"Joinery", "36,772", "30", "301,259"},
    SampleRow{"Glassblowing", "133,639", "43", "950,623"},
    SampleRow{"Brewing", "169,161", "41", "802,260"},
    SampleRow{"Baking", "128,669", "29", "284,068"},
    SampleRow{"Milling", "1,208", "60", "2,531,904"},
    SampleRow{"Cheesemaking", "106,461", "40", "774,057"},
    SampleRow{"Beekeeping", "62,289", "33", "431,407"},
    SampleRow{"Thatching", "70,831", "29", "291,999"},
    SampleRow{"Quarrying", "237,370", "54", "1,859,294"},
    SampleRow{"Coopering", "30,713", "52", "1,697,170"},
    SampleRow{"Shipwright", "214,346", "44", "975,419"},
    SampleRow{"Ropemaking", "163,473", "32", "389,013"},
    SampleRow{"Clockmaking", "174,136", "52", "1,616,132"},
    SampleRow{"Bookbinding", "62,351", "31", "352,179"},
    SampleRow{"Candlemaking", "237,718", "33", "432,225"},
    SampleRow{"Tanning", "212,815", "41", "814,111"},
    SampleRow{"Dyeing", "17,775", "37", "606,833"},
    SampleRow{"Lacemaking", "184,877", "30", "314,480"},
    SampleRow{"Basketry", "226,425", "40", "729,340"},
    SampleRow{"Felting", "154,088", "57", "2,214,135"},
    SampleRow{"Wheelwright", "146,998", "56", "2,044,941"},
    SampleRow{"Bellfounding", "36,283", "50", "1,477,440"},
};

// A newer player, ranked in a few crafts only.
constexpr std::array TallyRows{
    SampleRow{"Baking", "465,260", "14", "35,225"},
    SampleRow{"Brewing", "511,853", "12", "22,528"},
    SampleRow{"Weaving", "337,186", "19", "85,087"},
    SampleRow{"Milling", "477,148", "24", "167,106"},
};

// Cells as a hand-edited or odd page may have them.
constexpr std::array OddCellsRows{
    SampleRow{"Pottery", "77,001", "41", "788,953"},
    SampleRow{"Weaving", "", "47", "1,217,705", TRowLayout::Standard, false},
    SampleRow{"Joinery", "64,220", "<b>50</b>", "1,441,269", TRowLayout::Standard, false},
    SampleRow{"Brewing", "13,902", "53", "1,744,323\n"},
    SampleRow{"Milling", " 9,876 ", "  60 ", " 2,545,648"},
    SampleRow{"Baking", "1,234,567", "1", "0"},
    SampleRow{"Tanning", "40,112", "44", "999,954", TRowLayout::TwoBlanks, false},
    SampleRow{"Dyeing", "22,840", "38", "648,645", TRowLayout::Tab, false},
    SampleRow{"Coopering", "5,120", "35", "483,128", TRowLayout::UpperCaseTags},
    SampleRow{"Thatching", "8,000", "52", "1,668,520", TRowLayout::PlainSkill, false},
    SampleRow{"Basketry", "n/a", "--", "-"},
};

// A cell's number, read past blanks and digit-group commas and ending at a
// line break; -1 for a cell that holds anything else (markup, words, nothing).
constexpr long CellNumber(std::string_view Cell) {
    long Value = 0;
    bool Digits = false;
    for (char Byte : Cell) {
        if (Byte >= '0' && Byte <= '9') {
            Value = Value * 10 + (Byte - '0');
            Digits = true;
        } else if (Byte != ',' && Byte != ' ' && Byte != '\n') {
            return -1;
        }
    }
    return Digits ? Value : -1;
}

// Rows whose level and experience are numbers keep to the rule: the
// experience lies at or past the level's start and, below the top level,
// before the next level's.
constexpr bool FollowsTheRule(std::span<const SampleRow> Rows) {
    for (const SampleRow& Row : Rows) {
        const long Level = CellNumber(Row.Level);
        const long Exp = CellNumber(Row.Exp);
        if (Level < 0 || Exp < 0)
            continue;
        if (Level < 1 || Level > TopLevel || Exp < ExpForLevel(Level))
            return false;
        if (Level < TopLevel && Exp >= ExpForLevel(Level + 1))
            return false;
    }
    return true;
}

static_assert(FollowsTheRule(BrookfellRows));
static_assert(FollowsTheRule(TallyRows));
static_assert(FollowsTheRule(OddCellsRows));

constexpr std::array Players{
    SamplePlayer{"Brookfell", BrookfellRows},
    SamplePlayer{"Tally", TallyRows},
    SamplePlayer{"Odd Cells", OddCellsRows},
};

bool SameName(std::string_view Left, std::string_view Right) {
    return std::ranges::equal(Left, Right, [](unsigned char A, unsigned char B) {
        return std::tolower(A) == std::tolower(B);
    });
}

} // namespace

std::span<const SamplePlayer> SamplePlayers() {
    return Players;
}

const SamplePlayer* FindSamplePlayer(std::string_view Name) {
    if (Name.size() > TSampleServerLimits::MaxNameLength)
        return nullptr;
    auto Found = std::ranges::find_if(
        Players, [Name](const SamplePlayer& Player) { return SameName(Player.Name, Name); });
    return Found == Players.end() ? nullptr : &*Found;
}
