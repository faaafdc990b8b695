/*
 * Runs lookups through the window against scripted replies and checks what the string grid then
 * holds, measures and paints. A test feeds the form a page or a refused lookup, then reads back
 * the row count, texts, column widths or pixels. Several tests run two lookups in a row, because
 * the grid keeps texts and widths from the earlier one and the order decides the outcome. The
 * centring tests set the cell text and column width by hand after the lookup, to reach exact pixel
 * offsets.
 */
#include "GuiTestSupport.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Grid row N shows result N, which sits at index N - 1 of the vector.
constexpr int HeaderRows = 1;

// LongRow counts in grid rows, so row 15 changes Rows[14]. It must lie from 1 to Count: row 0
// would turn into a huge index through the cast.
std::vector<RawHSDat> RowsWithLongSkillAt(int Count, int LongRow, const std::string& LongSkill) {
    std::vector<RawHSDat> Rows = NumberedRows(Count);
    Rows[static_cast<std::size_t>(LongRow - HeaderRows)].Skill = LongSkill;
    return Rows;
}

using TForm1Lookup = TShownFormTest;

// With no success before it, the failed lookup writes no header, and the columns are 90 pixels
// wide instead of fitted to text.
TEST_F(TForm1Lookup, FirstFailedLookupLeavesOneEmptyRowOfNinetyPixelColumns) {
    LookupRefused(*Form);
    EXPECT_EQ(Grid.RowCount(), 1);
    for (int Col = 0; Col < ColumnCount; ++Col) {
        EXPECT_EQ(Grid.Cells(Col, 0), QString());
        EXPECT_EQ(Grid.ColWidths(Col), 90);
    }
}

TEST_F(TForm1Lookup, SuccessWritesTheHeaderAndSkillLevelExpOfEveryRow) {
    // The second field of a record, such as 17 for Weaving, has no column in the grid: columns 0
    // to 2 take the first, third and fourth.
    LookupWithReply(*Form, HiscorePage({{"Weaving", "17", "57", "291,240"},
                                        {"Brewing", "4,002", "7", "1,519"},
                                        {"Glassblowing &amp; more", "9", "52", "84,302"}}));
    EXPECT_EQ(Grid.RowCount(), 4);
    ExpectHeader(Grid);
    EXPECT_EQ(Grid.Cells(0, 1), QStringLiteral("Weaving"));
    EXPECT_EQ(Grid.Cells(1, 1), QStringLiteral("57"));
    EXPECT_EQ(Grid.Cells(2, 1), QStringLiteral("291,240"));
    EXPECT_EQ(Grid.Cells(1, 2), QStringLiteral("7"));
    // The entity reaches the cell undecoded, and the width below is measured on that raw text.
    EXPECT_EQ(Grid.Cells(0, 3), QStringLiteral("Glassblowing &amp; more"));
    ExpectColumnsFit(Grid, {QStringLiteral("Glassblowing &amp; more"), QStringLiteral("Level"),
                            QStringLiteral("291,240")});
}

TEST_F(TForm1Lookup, NameTravelsAsBytesOfTheSystemCodePage) {
    TScriptedServer Server(HiscorePage({}), TScriptedServer::TAfterScript::Close);
    PointLookupAt(*Form, Server);
    Form->strUsername->setText(QStringLiteral("Zé r"));
    Form->btnLookup->Click();
    // The expected bytes come from the locale's own encoding, so the test follows the system;
    // under UTF-8 the request holds user1=Z%C3%A9%20r. The space must be %20, not a plus sign.
    const QByteArray Encoded = QStringLiteral("é").toLocal8Bit().toPercentEncoding();
    EXPECT_NE(Server.Request().find("user1=Z" + Encoded.toStdString() + "%20r HTTP/1.1"),
              std::string::npos);
}

TEST_F(TForm1Lookup, PageWithoutRowsShowsTheHeaderAlone) {
    LookupWithReply(*Form, HiscorePage({}));
    EXPECT_EQ(Grid.RowCount(), 1);
    ExpectHeader(Grid);
    ExpectColumnsFit(Grid,
                     {QStringLiteral("Skill"), QStringLiteral("Level"), QStringLiteral("Exp")});
}

TEST_F(TForm1Lookup, TenRowsAfterTwentyFourShowElevenRowsButWidthsCountTheHiddenOnes) {
    const std::string LongSkill = "A very long skill name";
    LookupWithReply(*Form, HiscorePage(RowsWithLongSkillAt(24, 15, LongSkill)));
    EXPECT_EQ(Grid.RowCount(), 25);
    // The second result overwrites rows 0 to 10 and lowers the row count, but row 15 keeps its
    // text out of sight and, coming before row 24, still counts in the width.
    LookupWithReply(*Form, HiscorePage(NumberedRows(10)));

    EXPECT_EQ(Grid.RowCount(), 11);
    EXPECT_EQ(Grid.Cells(0, 10), QStringLiteral("Skill 10"));
    EXPECT_EQ(Grid.Cells(0, 15), QString::fromStdString(LongSkill));
    EXPECT_EQ(Grid.ColWidths(0),
              TextWidth(Grid, QString::fromStdString(LongSkill)) + ColumnPadding);
    for (int Col = 0; Col < ColumnCount; ++Col)
        EXPECT_EQ(Grid.ColWidths(Col), WidestOfMeasuredRows(Grid, Col));
}

TEST_F(TForm1Lookup, RowsFromTwentyFourOnAreFilledButNotMeasured) {
    const std::string LongSkill = "A very long skill name";
    LookupWithReply(*Form, HiscorePage(RowsWithLongSkillAt(30, 27, LongSkill)));
    EXPECT_EQ(Grid.RowCount(), 31);
    EXPECT_EQ(Grid.Cells(0, 27), QString::fromStdString(LongSkill));
    EXPECT_EQ(Grid.Cells(2, 30), QStringLiteral("3000"));
    // Rows 0 to 23 are measured, so the long name in row 27 has no effect on the width.
    EXPECT_EQ(Grid.ColWidths(0), TextWidth(Grid, QStringLiteral("Skill 23")) + ColumnPadding);
    EXPECT_LT(Grid.ColWidths(0), TextWidth(Grid, QString::fromStdString(LongSkill)));
}

TEST_F(TForm1Lookup, FailedLookupAfterSuccessKeepsTheHeaderRowAndTheWidths) {
    LookupWithReply(*Form, HiscorePage(NumberedRows(5)));
    const int Widths[] = {Grid.ColWidths(0), Grid.ColWidths(1), Grid.ColWidths(2)};
    // The refused lookup cuts the results off but leaves row 0 and the widths alone, unlike a
    // failure before the first success.
    LookupRefused(*Form);
    EXPECT_EQ(Grid.RowCount(), 1);
    ExpectHeader(Grid);
    for (int Col = 0; Col < ColumnCount; ++Col)
        EXPECT_EQ(Grid.ColWidths(Col), Widths[Col]);
}

TEST_F(TForm1Lookup, CuttingTheGridBelowTheCurrentCellSendsTheFocusBack) {
    LookupWithReply(*Form, HiscorePage(NumberedRows(3)));
    QTest::keyClick(Form->strUsername, Qt::Key_Tab);
    QTest::keyClick(&Grid, Qt::Key_Down);
    ASSERT_EQ(Grid.Row(), 1);
    // The Down key has handed the focus back to the name box, so a second Tab is needed for the
    // grid to hold it when row 1 is cut away.
    QTest::keyClick(Form->strUsername, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), &Grid);
    LookupRefused(*Form);
    EXPECT_EQ(Grid.Row(), 0);
    EXPECT_EQ(QApplication::focusWidget(), Form->strUsername);
}

// --- Drawing ------------------------------------------------------------------

TEST_F(TForm1Lookup, EmptyGridShowsOnlyTheBackground) {
    const QImage Image = Grid.grab().toImage();
    // ASSERT ends the scan at the first wrong pixel, which keeps a failure to one message.
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X)
            ASSERT_EQ(Image.pixelColor(X, Y), Background) << X << "," << Y;
}

TEST_F(TForm1Lookup, HeaderRowAndSkillColumnAreBlackOtherCellsWhite) {
    LookupWithReply(*Form, HiscorePage(NumberedRows(24)));
    const QImage Image = Grid.grab().toImage();
    struct TCellInk {
        int Col;
        int Row;
        TInk Ink;
    };
    // The samples cover the skill column, the header, the corner where both meet, and two ordinary
    // cells; row 22 is the last row wholly in view.
    for (const TCellInk& Cell :
         {TCellInk{0, 5, TInk::Black}, TCellInk{2, 0, TInk::Black}, TCellInk{0, 0, TInk::Black},
          TCellInk{1, 1, TInk::White}, TCellInk{2, 22, TInk::White}}) {
        SCOPED_TRACE(testing::Message() << "cell " << Cell.Col << "," << Cell.Row);
        ExpectCellInk(Image, Grid.CellRect(Cell.Col, Cell.Row), Cell.Ink);
    }
}

// Candidates for texts of odd and of even pixel width.
const char* const Words[] = {"Skill",   "Level",   "Exp",    "Weaving", "Pottery", "Joinery",
                             "Brewing", "Tanning", "Dyeing", "Baking",  "Milling", "Thatching"};

// Pixel widths depend on the font in use, so the word is picked at run time. Returns the first
// match, or an empty string when no word has that parity, which the caller must check.
QString WordOfWidthParity(TRzStringGrid& Grid, int Parity) {
    for (const char* Word : Words)
        if (TextWidth(Grid, Word) % 2 == Parity)
            return Word;
    return {};
}

struct TCentringCase {
    const char* Name;
    // 0 asks for a text of even pixel width, 1 for an odd one.
    int TextWidthParity;
    int WidthOverText; // column width minus text width
    // The overflowing case uses column 1, so the text has a cell to its left to run into: with T =
    // 38 and W = 28, x = 14 - 19 = -5.
    int Col;
    int ExpectedOffset; // of the text's left edge from the cell's
};

// With W the column width and T the text width, x = W / 2 - T / 2 with two
// separate integer halvings: a 45-pixel column and a 38-pixel text give 3, and
// so do 44 and 39 (half the difference would give 2).
const TCentringCase CentringCases[] = {
    {"OddColumnEvenText", 0, 7, 0, 3},
    {"EvenColumnOddText", 1, 5, 0, 3},
    {"EvenColumnEvenText", 0, 6, 0, 3},
    {"OddColumnOddText", 1, 6, 0, 3},
    {"TextWiderThanItsColumnIsNotClipped", 0, -10, 1, -5},
};

class TForm1Centring : public TForm1Lookup, public testing::WithParamInterface<TCentringCase> {};

TEST_P(TForm1Centring, TextStartsAtHalfTheColumnLessHalfTheText) {
    const TCentringCase& Case = GetParam();
    LookupWithReply(*Form, HiscorePage(NumberedRows(2)));
    const QString Text = WordOfWidthParity(Grid, Case.TextWidthParity);
    ASSERT_FALSE(Text.isEmpty());
    // Row 1 is emptied first because the search for ink is bounded by the row's top and bottom,
    // not by the cell's sides, and could find another column's text.
    for (int Col = 0; Col < ColumnCount; ++Col)
        Grid.SetCells(Col, 1, QString());
    Grid.SetCells(Case.Col, 1, Text);
    // The lookup has fitted the columns, so the width under test must be set after it.
    Grid.SetColWidths(Case.Col, TextWidth(Grid, Text) + Case.WidthOverText);

    const QImage Image = Grid.grab().toImage();
    const QRect Cell = Grid.CellRect(Case.Col, 1);
    EXPECT_EQ(FirstInkColumn(Image, Cell.top(), Cell.bottom()),
              Cell.left() + Case.ExpectedOffset + InkOffsetOf(Text, Grid.font()));
}

INSTANTIATE_TEST_SUITE_P(ColumnAndTextWidths, TForm1Centring, testing::ValuesIn(CentringCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
