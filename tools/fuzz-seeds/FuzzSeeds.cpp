// The fuzz seeds that carry sample rows, built from the rows that the sample
// service writes, so the corpus follows the sample pages when they change.
// The other seeds (header bytes, delimiters, odd bytes) hold no sample data and
// are written by hand.
//
//   tallybrook-fuzz-seeds write CORPUS_DIR   writes the seeds under CORPUS_DIR
//   tallybrook-fuzz-seeds check CORPUS_DIR   exits 1 if a seed there differs

#include "SamplePlayers.h"
#include "THiscorePage.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view SeedPlayer = "Brookfell";
constexpr int UsageStatus = 2;

struct TSeed {
    std::string Path; // under the corpus directory
    std::string Bytes;
};

std::string RowText(const SampleRow& Row, std::size_t Index) {
    std::string Text;
    THiscorePage::AppendRow(Text, SeedPlayer, Index, Row);
    return Text;
}

SampleRow WithLayout(SampleRow Row, TRowLayout Layout) {
    Row.Layout = Layout;
    return Row;
}

SampleRow WithoutRank(SampleRow Row) {
    Row.Rank = "";
    return Row;
}

// The row with its last cell's closing '>' and everything after it cut off.
std::string Truncated(std::string Row) {
    Row.resize(Row.rfind("</td>") + std::string_view("</td").size());
    return Row;
}

std::vector<TSeed> Seeds() {
    const std::span<const SampleRow> Rows = FindSamplePlayer(SeedPlayer)->Rows;
    // A '<' inside the link text, which no cell may hold.
    const std::string LoneLt =
        std::string(Rows[0].Skill.substr(0, 3)) + "<" + std::string(Rows[0].Skill.substr(3));
    SampleRow WithLoneLt = Rows[0];
    WithLoneLt.Skill = LoneLt;

    std::string OneRow = RowText(Rows[0], 0);
    std::string TwoRowsPage = "<html><body><table class=\"hiscores\">\n" + RowText(Rows[0], 0) +
                              RowText(Rows[1], 1) + "</table></body></html>";
    // Receive seed: header byte 0 (one piece, no reply limit), then the reply.
    std::string WholePage = std::string(1, '\0') +
                            "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body>" +
                            RowText(Rows[0], 0) + "</body></html>";
    return {
        {"extraction/one-row", OneRow},
        {"extraction/two-rows-page", TwoRowsPage},
        {"extraction/upper-case-tags", RowText(WithLayout(Rows[2], TRowLayout::UpperCaseTags), 2)},
        {"extraction/near-miss-empty-cell", RowText(WithoutRank(Rows[0]), 0)},
        {"extraction/near-miss-lone-lt", RowText(WithLoneLt, 0)},
        {"extraction/near-miss-truncated", Truncated(RowText(Rows[0], 0))},
        {"extraction/near-miss-two-blanks", RowText(WithLayout(Rows[0], TRowLayout::TwoBlanks), 0)},
        {"receive/whole-page-one-piece", WholePage},
    };
}

bool Write(const std::filesystem::path& Corpus, const TSeed& Seed) {
    const std::filesystem::path Path = Corpus / Seed.Path;
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out << Seed.Bytes;
    if (!Out.flush()) {
        std::fprintf(stderr, "cannot write %s\n", Path.c_str());
        return false;
    }
    return true;
}

bool Matches(const std::filesystem::path& Corpus, const TSeed& Seed) {
    const std::filesystem::path Path = Corpus / Seed.Path;
    std::ifstream In(Path, std::ios::binary);
    const std::string Committed =
        In ? std::string(std::istreambuf_iterator<char>(In), {}) : std::string();
    if (!In || Committed != Seed.Bytes) {
        std::fprintf(stderr,
                     "%s differs from the sample pages (rerun: tallybrook-fuzz-seeds write)\n",
                     Path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const std::string_view Mode = argc == 3 ? argv[1] : "";
    if (Mode != "write" && Mode != "check") {
        std::fprintf(stderr, "usage: %s write|check CORPUS_DIR\n", argv[0]);
        return UsageStatus;
    }
    const std::filesystem::path Corpus = argv[2];
    bool AllDone = true;
    for (const TSeed& Seed : Seeds())
        AllDone &= Mode == "write" ? Write(Corpus, Seed) : Matches(Corpus, Seed);
    if (AllDone)
        std::printf("%s: %zu seeds %s\n", Corpus.c_str(), Seeds().size(),
                    Mode == "write" ? "written" : "match the sample pages");
    return AllDone ? 0 : 1;
}
