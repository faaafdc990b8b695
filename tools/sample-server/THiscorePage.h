#pragma once

#include "SamplePlayers.h"

#include <span>
#include <string>
#include <string_view>

// The HTML documents of the sample hiscore service, built the way the real
// pages look: a full document with head, styles and navigation around a table
// whose rows end in a link cell and three right-aligned cells.
class THiscorePage {
public:
    // The personal page for Name: its hiscore table if the player is listed,
    // else a "not found" page without rows.
    static std::string ForName(std::string_view Name);
    // A personal page that lists Rows for Name.
    static std::string WithRows(std::string_view Name, std::span<const SampleRow> Rows);
    // The page for a name that is not listed.
    static std::string NotFound(std::string_view Name);
    // A small page for an HTTP error, e.g. 404 "Not Found".
    static std::string Error(int Status, std::string_view Reason);

    // One table row on one line, as WithRows writes it; Index numbers the skill.
    static void AppendRow(std::string& Page, std::string_view Name, std::size_t Index,
                          const SampleRow& Row);

private:
    static void AppendHead(std::string& Page, std::string_view Title);
    static void AppendFoot(std::string& Page);
};
