#pragma once

#include <span>
#include <string_view>

// How a row is laid out on the page. Standard and UpperCaseTags have the shape
// of a hiscore row (tags compare without regard to case); the others are near
// misses that a reader of that shape skips.
enum class TRowLayout {
    Standard,
    UpperCaseTags,
    TwoBlanks,  // two blanks between the link cell and the first number cell
    Tab,        // a tab instead of the blank between two number cells
    PlainSkill, // the skill is plain text, not a link
};

struct SampleRow {
    std::string_view Skill;
    std::string_view Rank;
    std::string_view Level;
    std::string_view Exp;
    TRowLayout Layout = TRowLayout::Standard;
    // Whether a reader of the row shape finds this row, with exactly the four
    // texts above. False for near misses and for rows with an empty cell or a
    // cell that holds markup.
    bool Found = true;
};

struct SamplePlayer {
    std::string_view Name;
    std::span<const SampleRow> Rows;
};

// The players that the service lists.
std::span<const SamplePlayer> SamplePlayers();
// The listed player of that name (compared without regard to case), or null.
const SamplePlayer* FindSamplePlayer(std::string_view Name);
