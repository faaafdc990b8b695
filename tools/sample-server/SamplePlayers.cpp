#include "SamplePlayers.h"

#include "SampleServerLimits.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

// Every skill, with realistic ranks; levels and experience agree with each other.
constexpr std::array BrookfellRows{
    SampleRow{"Overall", "8,412", "2019", "152,253,664"},
    SampleRow{"Attack", "41,544", "99", "14,392,684"},
    SampleRow{"Defence", "172,638", "92", "6,931,255"},
    SampleRow{"Strength", "20,988", "99", "13,236,958"},
    SampleRow{"Vitality", "142,478", "99", "16,479,105"},
    SampleRow{"Archery", "97,863", "96", "9,783,279"},
    SampleRow{"Prayer", "17,204", "77", "1,628,355"},
    SampleRow{"Magic", "58,281", "94", "8,476,698"},
    SampleRow{"Cooking", "24,530", "99", "13,191,699"},
    SampleRow{"Woodcutting", "111,621", "99", "14,853,272"},
    SampleRow{"Fletching", "65,088", "90", "5,419,580"},
    SampleRow{"Fishing", "146,453", "91", "5,997,950"},
    SampleRow{"Firemaking", "17,495", "99", "14,814,993"},
    SampleRow{"Crafting", "34,453", "85", "3,555,054"},
    SampleRow{"Smithing", "167,314", "80", "2,044,588"},
    SampleRow{"Mining", "154,829", "82", "2,585,564"},
    SampleRow{"Herblore", "153,284", "78", "1,645,416"},
    SampleRow{"Agility", "105,987", "75", "1,287,169"},
    SampleRow{"Thieving", "59,955", "81", "2,205,817"},
    SampleRow{"Tracking", "147,926", "87", "3,996,716"},
    SampleRow{"Farming", "36,910", "88", "4,835,860"},
    SampleRow{"Masonry", "111,874", "70", "775,586"},
    SampleRow{"Hunter", "143,737", "83", "2,748,745"},
    SampleRow{"Construction", "151,661", "76", "1,367,321"},
};

// A newer player, ranked in a few skills only.
constexpr std::array TallyRows{
    SampleRow{"Overall", "412,907", "642", "1,204,318"},
    SampleRow{"Fishing", "298,114", "70", "738,627"},
    SampleRow{"Cooking", "351,020", "68", "605,032"},
    SampleRow{"Woodcutting", "502,776", "61", "302,288"},
};

// Cells as a hand-edited or odd page may have them.
constexpr std::array OddCellsRows{
    SampleRow{"Overall", "77,001", "1,480", "48,911,035"},
    SampleRow{"Attack", "", "80", "1,986,068", TRowLayout::Standard, false},
    SampleRow{"Defence", "64,220", "<b>85</b>", "3,258,594", TRowLayout::Standard, false},
    SampleRow{"Strength", "13,902", "90", "5,346,332\n"},
    SampleRow{"Vitality", " 9,876 ", "  99 ", " 13,034,431"},
    SampleRow{"Archery", "1,234,567", "1", "0"},
    SampleRow{"Prayer", "40,112", "70", "737,627", TRowLayout::TwoBlanks, false},
    SampleRow{"Magic", "22,840", "88", "4,470,000", TRowLayout::Tab, false},
    SampleRow{"Cooking", "5,120", "99", "13,100,200", TRowLayout::UpperCaseTags},
    SampleRow{"Fishing", "8,000", "92", "6,600,000", TRowLayout::PlainSkill, false},
    SampleRow{"Mining", "n/a", "--", "-"},
};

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
