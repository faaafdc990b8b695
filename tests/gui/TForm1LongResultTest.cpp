#include "GuiTestSupport.h"
#include "support/WheelTurns.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr std::size_t LongCellBytes = std::size_t{5} * 1000 * 1000;

// A reply of some megabytes gets more time than a page's.
TNetLimits LongReplyLimits() {
    TNetLimits Limits = TestLimits();
    Limits.OverallTimeout = std::chrono::seconds(60);
    return Limits;
}

// --- One row of three very long cells --------------------------------------------

class TForm1LongCells : public TShownFormTest {
protected:
    void SetUp() override {
        LookupWithReply(*Form, HiscorePage({{Skill, "1", Level, Exp}}), LongReplyLimits());
        ASSERT_EQ(Grid.RowCount(), 2);
    }

    const std::string Skill = std::string(LongCellBytes, 'W');
    const std::string Level = std::string(LongCellBytes, '7');
    const std::string Exp =
        std::string(LongCellBytes / 2, 'x') + std::string(LongCellBytes / 2, 'M');
};

TEST_F(TForm1LongCells, TextsAreStoredWhole) {
    EXPECT_EQ(Grid.Cells(0, 1), QString::fromStdString(Skill));
    EXPECT_EQ(Grid.Cells(1, 1), QString::fromStdString(Level));
    EXPECT_EQ(Grid.Cells(2, 1), QString::fromStdString(Exp));
}

TEST_F(TForm1LongCells, ColumnsAreAsWideAsTheWidestDrawnTextAndNoWider) {
    for (int Col = 0; Col < ColumnCount; ++Col) {
        SCOPED_TRACE(testing::Message() << "column " << Col);
        EXPECT_EQ(Grid.Canvas().TextWidth(Grid.Cells(Col, 1)), TCanvas::MaxTextWidth);
        EXPECT_EQ(Grid.ColWidths(Col), TCanvas::MaxTextWidth + ColumnPadding);
    }
}

TEST_F(TForm1LongCells, TextIsCentredByItsBoundedWidth) {
    // x = left + ColWidths / 2 - width / 2 = left + 3 with the bounded width.
    const QImage Image = Grid.grab().toImage();
    const QRect Cell = Grid.CellRect(0, 1);
    EXPECT_EQ(FirstInkColumn(Image, Cell.top(), Cell.bottom()),
              Cell.left() + ColumnPadding / 2 + InkOffsetOf(QStringLiteral("W"), Grid.font()));
}

TEST_F(TForm1LongCells, ClickAndTypingWorkAndTheTextsStayWhole) {
    QTest::mouseClick(&Grid, Qt::LeftButton, {}, Grid.CellRect(0, 1).topLeft() + QPoint(5, 5));
    EXPECT_EQ(Grid.Row(), 1);
    EXPECT_EQ(QApplication::focusWidget(), Form->strUsername);
    QTest::keyClicks(Form->strUsername, "Fenlow");
    QApplication::processEvents();
    EXPECT_EQ(Form->strUsername->text(), QStringLiteral("Fenlow"));
    // The grid still paints the skill's text where the first cell shows.
    ExpectCellInk(Grid.grab().toImage(), Grid.CellRect(0, 1), TInk::Black);
    EXPECT_EQ(Grid.Cells(0, 1).size(), static_cast<qsizetype>(LongCellBytes));
}

// --- A result of many rows -----------------------------------------------------

// More rows than 16 bits count, some megabytes of page.
constexpr int ManyRows = 100'000;
// The grid's cell area holds 23 whole rows and the top of a 24th.
constexpr int RowsInView = 24;

class TForm1ManyRows : public TShownFormTest {
protected:
    static constexpr const char* LongSkill = "A skill name far too long to be measured";
    // Where the long name goes: far below the rows that are measured.
    static constexpr int LongSkillRow = ManyRows / 2;

    static std::vector<RawHSDat> Rows() {
        std::vector<RawHSDat> Rows = NumberedRows(ManyRows);
        Rows[LongSkillRow - 1].Skill = LongSkill;
        return Rows;
    }

    void SetUp() override { LookupWithReply(*Form, HiscorePage(Rows()), LongReplyLimits()); }
};

TEST_F(TForm1ManyRows, EveryRowIsStoredAndTheLastCanBeScrolledTo) {
    EXPECT_EQ(Form->hsLookup->Data.Count, ManyRows);
    EXPECT_EQ(Grid.RowCount(), ManyRows + 1);
    ExpectHeader(Grid);
    EXPECT_EQ(Grid.Cells(0, LongSkillRow), QString::fromLatin1(LongSkill));
    for (int Row : {1, MeasuredRows, ManyRows - 1, ManyRows}) {
        SCOPED_TRACE(testing::Message() << "row " << Row);
        EXPECT_EQ(Grid.Cells(0, Row), QStringLiteral("Skill %1").arg(Row));
        EXPECT_EQ(Grid.Cells(1, Row), QString::number(Row));
        EXPECT_EQ(Grid.Cells(2, Row), QString::number(Row * 100));
    }
    QTest::keyClick(Form->strUsername, Qt::Key_Tab);
    QTest::keyClick(&Grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(Grid.Row(), ManyRows);
    EXPECT_TRUE(Grid.rect().contains(Grid.CellRect(2, ManyRows)));
}

TEST_F(TForm1ManyRows, MeasuresTheColumnsOnTheirFirstTwentyFourRowsOnly) {
    for (int Col = 0; Col < ColumnCount; ++Col) {
        SCOPED_TRACE(testing::Message() << "column " << Col);
        EXPECT_EQ(Grid.ColWidths(Col), WidestOfMeasuredRows(Grid, Col));
    }
    EXPECT_LT(Grid.ColWidths(0), TextWidth(Grid, QString::fromLatin1(LongSkill)));
    EXPECT_LT(Grid.ColWidths(2), TextWidth(Grid, Grid.Cells(2, ManyRows)));
}

TEST_F(TForm1ManyRows, PaintsOnlyTheRowsInView) {
    const std::vector<QPoint> Drawn = CellsDrawnByNextPaint(Grid);
    EXPECT_EQ(RowsOf(Drawn), RowRange(0, RowsInView - 1));
    EXPECT_EQ(Drawn.size(), static_cast<std::size_t>(RowsInView * ColumnCount));
}

TEST_F(TForm1ManyRows, WindowPaintsAndTakesKeysAfterwards) {
    ExpectWindowPaintsTheFirstRow(*Form);
    ExpectNameBoxTakesKeys(*Form);
}

TEST_F(TForm1ManyRows, NextLookupForgetsOnlyTheRowsThatAreNeitherShownNorMeasured) {
    const int Widths[] = {Grid.ColWidths(0), Grid.ColWidths(1), Grid.ColWidths(2)};
    LookupRefused(*Form);
    EXPECT_EQ(Grid.RowCount(), 1);
    EXPECT_EQ(Form->hsLookup->Data.Count, 0);
    EXPECT_TRUE(Form->hsLookup->Data.Rows.empty());
    // Hidden rows up to 23 stay, for the next sizing measures them.
    EXPECT_EQ(Grid.Cells(0, MeasuredRows - 1), QStringLiteral("Skill %1").arg(MeasuredRows - 1));
    for (int Col = 0; Col < ColumnCount; ++Col) {
        EXPECT_EQ(Grid.Cells(Col, MeasuredRows), QString());
        EXPECT_EQ(Grid.Cells(Col, ManyRows), QString());
        EXPECT_EQ(Grid.ColWidths(Col), Widths[Col]);
    }
    LookupWithReply(*Form, HiscorePage(NumberedRows(30)));
    EXPECT_EQ(Grid.RowCount(), 31);
    EXPECT_EQ(Grid.Cells(0, 30), QStringLiteral("Skill 30"));
}

// --- Rows of texts costly to lay out ---------------------------------------------

// More rows than fit, so that the wheel scrolls.
constexpr int CostlyRowCount = 30;

using HiscorePages::TCostlyText;

struct TCostlyCase {
    const char* Name;
    TCostlyText Kind;
    // Whether the skill is wider than any text is measured (else: as wide as a
    // letter with the marks a cluster keeps, at most).
    bool WiderThanTheBound;
};

void PrintTo(const TCostlyCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class TForm1CostlyTexts : public TShownFormTest, public testing::WithParamInterface<TCostlyCase> {
protected:
    void SetUp() override {
        LookupWithReply(*Form,
                        HiscorePage(HiscorePages::CostlyRows(GetParam().Kind, CostlyRowCount)),
                        LongReplyLimits());
        ASSERT_EQ(Grid.RowCount(), CostlyRowCount + 1);
        Form->strUsername->setFocus();
    }

    const QString Skill = QString::fromStdString(HiscorePages::CostlySkill(GetParam().Kind));
};

TEST_P(TForm1CostlyTexts, TextsAreStoredWholeAndMeasuredAsFarAsTheyCanShow) {
    EXPECT_EQ(Grid.Cells(0, 1), Skill);
    EXPECT_EQ(Grid.Cells(0, CostlyRowCount), Skill);
    // A letter with as many accents as a cluster keeps, or the header.
    const QString Kept = "a" + QString(TCanvas::MaxClusterChars - 1, QChar(0x0301));
    const int Widest =
        GetParam().WiderThanTheBound
            ? TCanvas::MaxTextWidth
            : std::max(QFontMetrics(Grid.font()).horizontalAdvance(Kept), TextWidth(Grid, "Skill"));
    EXPECT_EQ(Grid.ColWidths(0), Widest + ColumnPadding);
}

TEST_P(TForm1CostlyTexts, TheCellsShowAndOneWheelNotchScrollsThem) {
    const QImage Before = Grid.grab().toImage();
    ExpectCellInk(Before, Grid.CellRect(0, 1), TInk::Black);
    TurnWheel(Grid, -WheelNotch);
    EXPECT_EQ(Grid.TopRow(), QApplication::wheelScrollLines());
    const QImage After = Grid.grab().toImage();
    EXPECT_NE(After, Before);
    ExpectCellInk(After, Grid.CellRect(0, Grid.TopRow()), TInk::Black);
    EXPECT_EQ(QApplication::focusWidget(), Form->strUsername);
    ExpectNameBoxTakesKeys(*Form);
}

// Rows of a blank skill and one of a letter with thousands of marks: the marks
// it keeps stack a few rows high, not up to the top of the grid.
TEST_F(TShownFormTest, ALetterOfThousandsOfMarksInksOnlyTheRowsJustAboveIt) {
    constexpr int MarksRow = 20;
    // Far more than the kept marks reach, far less than the marks sent would.
    constexpr int RowsInked = 8;
    std::vector<RawHSDat> Rows = NumberedRows(CostlyRowCount);
    for (RawHSDat& Row : Rows)
        Row.Skill = " ";
    Rows[MarksRow - 1].Skill = HiscorePages::CostlySkill(TCostlyText::CombiningMarks);
    LookupWithReply(*Form, HiscorePage(Rows));
    const QImage Image = Grid.grab().toImage();
    ExpectCellInk(Image, Grid.CellRect(0, MarksRow), TInk::Black);
    const QRect Above(Grid.CellRect(0, 1).topLeft(),
                      Grid.CellRect(0, MarksRow - RowsInked).bottomRight());
    int Inked = 0;
    for (int Y = Above.top(); Y <= Above.bottom(); ++Y)
        for (int X = Above.left(); X <= Above.right(); ++X)
            Inked += Image.pixelColor(X, Y) != Background;
    EXPECT_EQ(Inked, 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TForm1CostlyTexts,
                         testing::Values(TCostlyCase{"CombiningMarks", TCostlyText::CombiningMarks,
                                                     false},
                                         TCostlyCase{"Thai", TCostlyText::Thai, true},
                                         TCostlyCase{"Devanagari", TCostlyText::Devanagari, true}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
