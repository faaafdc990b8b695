/*
 * Builds HTML pages by appending fragments in page order to one string. A name lookup picks a
 * table page or a not-found page; both share a head that leaves elements open and a foot that
 * closes them, so the two go together with the body in between. Rows are assembled from tag
 * fragments chosen by the row's layout and can also be appended to a string outside a page. Names
 * and titles are escaped or encoded on the way in, while row cells are copied as they stand.
 */
#include "THiscorePage.h"

#include <cctype>

namespace {

constexpr std::string_view Styles = R"(<style type="text/css">
body { margin: 0; background: #1b1b1b url(/img/backdrop.png); color: #e8d8a0;
       font: 12px Verdana, Arial, sans-serif; }
a { color: #f0c060; text-decoration: none; }
a:hover { text-decoration: underline; }
#header { height: 96px; background: url(/img/banner.png) no-repeat center top; }
#nav { text-align: center; padding: 4px 0; background: #2c241a; }
#nav li { display: inline; margin: 0 10px; }
#content { width: 760px; margin: 12px auto; }
.frame { border: 2px solid #5e4a2c; background: #2f2719; padding: 10px; }
table.hiscores { width: 100%; border-collapse: collapse; }
table.hiscores td { padding: 2px 6px; }
.badge { width: 16px; height: 16px; border: 0; }
#footer { text-align: center; font-size: 10px; color: #9a8a60; padding: 12px; }
</style>
)";

constexpr std::string_view Navigation =
    R"(<div id="header"><a href="/"><img src="/img/mark.png" alt="Home"></a></div>
<div id="nav"><ul>
<li><a href="/">Home</a></li>
<li><a href="/about.html">About</a></li>
<li><a href="/tables.html">Score tables</a></li>
<li><a href="/help.html">Help</a></li>
</ul></div>
)";

constexpr std::string_view TableHeader = R"(<table class="hiscores">
<tr><td colspan="5" align="center"><b>Crafts</b></td></tr>
<tr><td></td><td align="left"><b>Craft</b></td> <td align="right"><b>Rank</b></td> <td align="right"><b>Level</b></td> <td align="right"><b>Exp</b></td></tr>
<tr><td colspan="5"><hr></td></tr>
)";

// The maxlength of 12 repeats TSampleServerLimits::MaxNameLength by hand, so a change to one needs
// the other.
constexpr std::string_view SearchForm = R"(<form method="get" action="hiscorepersonal.ws">
Search by name: <input type="text" name="user1" maxlength="12" size="12"> <input type="submit" value="Search">
</form>
)";

// Works in one pass over Text, so the ampersands it writes are not escaped again. Single quotes
// pass unchanged, which limits the result to element text and double-quoted attributes.
void AppendEscaped(std::string& Page, std::string_view Text) {
    for (char Byte : Text) {
        switch (Byte) {
        case '<':
            Page += "&lt;";
            break;
        case '>':
            Page += "&gt;";
            break;
        case '&':
            Page += "&amp;";
            break;
        case '"':
            Page += "&quot;";
            break;
        default:
            Page += Byte;
        }
    }
}

// The name as a query value inside an attribute: blanks as '+', other bytes
// outside letters and digits as %XX.
void AppendQueryValue(std::string& Page, std::string_view Text) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    // Bytes are taken as unsigned because std::isalnum is undefined for most negative values and
    // the shift below must give an index from 0 to 15. Byte 0xE9 becomes %E9, and Odd Cells
    // becomes Odd+Cells.
    for (unsigned char Byte : Text) {
        if (std::isalnum(Byte) || Byte == '-' || Byte == '.' || Byte == '_') {
            Page += static_cast<char>(Byte);
        } else if (Byte == ' ') {
            Page += '+';
        } else {
            Page += '%';
            Page += Hex[Byte >> 4];
            Page += Hex[Byte & 0x0F];
        }
    }
}

// Filled by position in TagsFor, so the field order must match both full initialiser lists there;
// swapped text fields would still compile. The views point at string literals and stay valid after
// that function returns.
struct RowTags {
    std::string_view RowOpen;
    std::string_view IconCell;
    std::string_view IconClose;
    std::string_view SkillCellOpen;
    std::string_view LinkOpen;
    std::string_view LinkClose;
    std::string_view AfterSkill; // between the skill cell and the first number cell
    std::string_view NumberOpen;
    std::string_view NumberClose;
    std::string_view BetweenNumbers;
    std::string_view RowClose;
    bool Link;
};

RowTags TagsFor(TRowLayout Layout) {
    RowTags Tags{"<tr>",
                 R"(<td align="right"><img class="badge" src="/img/badge-)",
                 R"(.png"></td>)",
                 R"(<td align="left">)",
                 R"(<a href="scores.ws?row=)",
                 "</a></td>",
                 " ",
                 R"(<td align="right">)",
                 "</td>",
                 " ",
                 "</tr>",
                 true};
    switch (Layout) {
    case TRowLayout::Standard:
        break;
    case TRowLayout::UpperCaseTags:
        Tags = {"<TR>",
                R"(<TD ALIGN="RIGHT"><IMG CLASS="BADGE" SRC="/img/badge-)",
                R"(.png"></TD>)",
                R"(<TD ALIGN="LEFT">)",
                R"(<A HREF="scores.ws?row=)",
                "</A></TD>",
                " ",
                R"(<TD ALIGN="RIGHT">)",
                "</TD>",
                " ",
                "</TR>",
                true};
        break;
    case TRowLayout::TwoBlanks:
        Tags.AfterSkill = "  ";
        break;
    case TRowLayout::Tab:
        Tags.BetweenNumbers = "\t";
        break;
    case TRowLayout::PlainSkill:
        Tags.Link = false;
        // Without an opening link tag only the cell remains to be closed; AppendRow writes
        // LinkClose whether or not Link is set.
        Tags.LinkClose = "</td>";
        break;
    }
    return Tags;
}

} // namespace

void THiscorePage::AppendHead(std::string& Page, std::string_view Title) {
    Page += "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html>\n<head>\n";
    Page += "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">\n";
    Page += "<title>";
    AppendEscaped(Page, Title);
    Page += "</title>\n";
    Page += Styles;
    Page += "</head>\n<body>\n";
    Page += Navigation;
    // These two divs stay open for the page body; AppendFoot closes the inner one before the
    // search form and the outer one after it.
    Page += "<div id=\"content\">\n<div class=\"frame\">\n";
}

void THiscorePage::AppendFoot(std::string& Page) {
    Page += "</div>\n";
    Page += SearchForm;
    Page += "</div>\n<div id=\"footer\">Served by the Tallybrook sample hiscore service. "
            "Every player and score on it is invented.</div>\n</body>\n</html>\n";
}

void THiscorePage::AppendRow(std::string& Page, std::string_view Name, std::size_t Index,
                             const SampleRow& Row) {
    const RowTags Tags = TagsFor(Row.Layout);
    Page += Tags.RowOpen;
    Page += Tags.IconCell;
    Page += std::to_string(Index);
    Page += Tags.IconClose;
    Page += Tags.SkillCellOpen;
    if (Tags.Link) {
        Page += Tags.LinkOpen;
        Page += std::to_string(Index);
        Page += "&name=";
        AppendQueryValue(Page, Name);
        // Ends the quoted address and the tag that LinkOpen left unfinished.
        Page += "\">";
    }
    // Copied unescaped, like the cells below, so sample rows can place markup or a lone less-than
    // sign in the page.
    Page += Row.Skill;
    Page += Tags.LinkClose;
    Page += Tags.AfterSkill;
    const std::string_view Cells[] = {Row.Rank, Row.Level, Row.Exp};
    for (std::size_t Cell = 0; Cell < std::size(Cells); ++Cell) {
        // Three cells get two separators; the gap before the first cell is AfterSkill, so
        // TwoBlanks and Tab alter different gaps.
        if (Cell > 0)
            Page += Tags.BetweenNumbers;
        Page += Tags.NumberOpen;
        Page += Cells[Cell];
        Page += Tags.NumberClose;
    }
    Page += Tags.RowClose;
    Page += '\n';
}

std::string THiscorePage::WithRows(std::string_view Name, std::span<const SampleRow> Rows) {
    std::string Page;
    // A starting estimate that saves regrowth, not a limit: four rows reserve 4096 + 4 * 240 =
    // 5056 bytes.
    Page.reserve(4096 + Rows.size() * 240);
    AppendHead(Page, "Scores for " + std::string(Name));
    Page += "<h2>Personal scores for ";
    AppendEscaped(Page, Name);
    Page += "</h2>\n";
    Page += TableHeader;
    // The number in the icon and link is the position in Rows, so Baking is 5 for Brookfell but 0
    // for Tally.
    for (std::size_t Index = 0; Index < Rows.size(); ++Index)
        AppendRow(Page, Name, Index, Rows[Index]);
    Page += "</table>\n";
    AppendFoot(Page);
    return Page;
}

std::string THiscorePage::NotFound(std::string_view Name) {
    std::string Page;
    AppendHead(Page, "Scores");
    Page += "<h2>No player found</h2>\n<p>The player \"";
    AppendEscaped(Page, Name);
    Page += "\" is not on the score tables.</p>\n";
    AppendFoot(Page);
    return Page;
}

// A match uses the listed spelling, so tally gives a page headed Tally; a name over 12 bytes finds
// no player and is echoed in the not-found page.
std::string THiscorePage::ForName(std::string_view Name) {
    const SamplePlayer* Player = FindSamplePlayer(Name);
    return Player ? WithRows(Player->Name, Player->Rows) : NotFound(Name);
}

std::string THiscorePage::Error(int Status, std::string_view Reason) {
    const std::string Title = std::to_string(Status) + " " + std::string(Reason);
    std::string Page = "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n"
                       "<html>\n<head>\n<title>";
    AppendEscaped(Page, Title);
    Page += "</title>\n</head>\n<body>\n<h1>";
    AppendEscaped(Page, Title);
    Page += "</h1>\n<p>Tallybrook sample hiscore service</p>\n</body>\n</html>\n";
    return Page;
}
