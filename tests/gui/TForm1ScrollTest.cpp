/*
 * Checks how the grid scrolls through a result taller than its view, by wheel, keys and mouse. The
 * fixture looks up 40 results and puts the focus in the name box; the tests then move the grid and
 * compare its top row, its current row and the set of rows that the next paint draws. After a
 * wheel turn, a key or a click the focus must be in the name box, so that typing can carry on.
 */
#include "GuiTestSupport.h"
#include "support/WheelTurns.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <set>

namespace {

constexpr int ResultRows = 40;
// Row 0 is the header, so 40 results occupy rows 1 to 40 and the last index equals the result
// count. LastTopRow below is then 40 + 1 - 23 = 18.
constexpr int LastRow = ResultRows;
// Rows wholly in view: the header and 22 results.
constexpr int FullRowsInView = 23;
// The top row that shows the last row at the bottom.
constexpr int LastTopRow = LastRow + 1 - FullRowsInView;

class TForm1Scroll : public TShownFormTest {
protected:
    void SetUp() override {
        LookupWithReply(*Form, HiscorePage(NumberedRows(ResultRows)));
        ASSERT_EQ(Grid.RowCount(), ResultRows + 1);
        // Wheel turns must not take the focus away, which can be seen only if the name box has it
        // first.
        Form->strUsername->setFocus();
    }

    // Rows whose cells the next paint draws.
    std::set<int> RowsDrawn() { return RowsOf(CellsDrawnByNextPaint(Grid)); }

    void ExpectTypingStaysInTheNameBox() {
        EXPECT_EQ(QApplication::focusWidget(), Form->strUsername);
    }
};

TEST_F(TForm1Scroll, BeforeScrollingTheHeaderAndTwentyTwoResultsAndASliverShow) {
    EXPECT_EQ(Grid.TopRow(), 0);
    // RowRange includes both ends, so this is 24 rows: 0 to 22 whole and the sliver of row 23.
    EXPECT_EQ(RowsDrawn(), RowRange(0, FullRowsInView));
}

TEST_F(TForm1Scroll, WheelStepsBringEveryLaterRowIntoViewWhileTypingStaysInTheNameBox) {
    QTest::keyClicks(Form->strUsername, "Fen");
    const QImage Before = Grid.grab().toImage();
    std::set<int> Seen = RowsDrawn();
    // Forty notches suffice even at one row a notch. The top row stops at 18 while the current row
    // runs on to 40, and Seen gathers the rows of each paint to show that none was skipped.
    for (int Notch = 0; Notch < LastRow; ++Notch) {
        TurnWheel(Grid, -WheelNotch);
        ExpectTypingStaysInTheNameBox();
        const std::set<int> Drawn = RowsDrawn();
        Seen.insert(Drawn.begin(), Drawn.end());
    }
    EXPECT_EQ(Grid.Row(), LastRow);
    EXPECT_EQ(Grid.TopRow(), LastTopRow);
    EXPECT_EQ(Seen, RowRange(0, LastRow));
    // At the end the 23 rows from 18 to 40 fill the view, with no sliver after them.
    EXPECT_EQ(RowsDrawn(), RowRange(LastTopRow, LastRow));
    EXPECT_NE(Grid.grab().toImage(), Before);
    // The row at the top is drawn where row 0 was.
    EXPECT_EQ(Grid.CellRect(0, LastTopRow).top(), TRzStringGrid::BorderWidth);
    QTest::keyClicks(Form->strUsername, "low");
    EXPECT_EQ(Form->strUsername->text(), QStringLiteral("Fenlow"));

    for (int Notch = 0; Notch < LastRow; ++Notch)
        TurnWheel(Grid, WheelNotch);
    EXPECT_EQ(Grid.Row(), 0);
    EXPECT_EQ(Grid.TopRow(), 0);
    EXPECT_EQ(Grid.grab().toImage(), Before);
}

// Every notch shows other rows, from the first on: row 0 scrolls away like any
// other, by the platform's rows per notch.
TEST_F(TForm1Scroll, OneNotchScrollsTheRowsShownAndTheCurrentRowFollows) {
    const int RowsPerNotch = QApplication::wheelScrollLines();
    ASSERT_GE(RowsPerNotch, 1);
    const QImage Before = Grid.grab().toImage();
    TurnWheel(Grid, -WheelNotch);
    EXPECT_NE(Grid.grab().toImage(), Before);
    // With three rows a notch, one notch down makes row 3 both the top row and the current one.
    EXPECT_EQ(Grid.TopRow(), RowsPerNotch);
    EXPECT_EQ(Grid.Row(), RowsPerNotch);
    // The set is ordered, so its first element is the topmost row painted.
    EXPECT_EQ(*RowsDrawn().begin(), RowsPerNotch);
    EXPECT_EQ(Grid.CellRect(0, RowsPerNotch).top(), TRzStringGrid::BorderWidth);
    ExpectTypingStaysInTheNameBox();
    TurnWheel(Grid, WheelNotch);
    EXPECT_EQ(Grid.TopRow(), 0);
    EXPECT_EQ(Grid.grab().toImage(), Before);
}

struct TScrollKeys {
    const char* Name;
    std::vector<QKeyCombination> Keys;
    int Row;
    int TopRow;
};

// Worked from 23 whole rows: 24 Downs reach row 24, and the top moves to 24 - 22 = 2. A page is 23
// rows for the current cell and the view alike, held to 40 and 18; so two pages down and one up
// give 40 - 23 = 17, with the top back at 0. Up from row 40 lands on 39, already in view, so the
// top stays.
const TScrollKeys ScrollKeyCases[] = {
    {"DownPastTheView", std::vector<QKeyCombination>(24, Qt::Key_Down), 24, 2},
    {"PageDown", {Qt::Key_PageDown}, FullRowsInView, LastTopRow},
    {"PageDownTwice", {Qt::Key_PageDown, Qt::Key_PageDown}, LastRow, LastTopRow},
    {"PageDownThenUp",
     {Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageUp},
     LastRow - FullRowsInView,
     0},
    {"CtrlEnd", {Qt::ControlModifier | Qt::Key_End}, LastRow, LastTopRow},
    {"CtrlEndThenCtrlHome",
     {Qt::ControlModifier | Qt::Key_End, Qt::ControlModifier | Qt::Key_Home},
     0,
     0},
    {"CtrlEndThenUpStaysScrolled",
     {Qt::ControlModifier | Qt::Key_End, Qt::Key_Up},
     LastRow - 1,
     LastTopRow},
    {"EndMovesAlongTheRowOnly", {Qt::Key_End}, 0, 0},
};

class TForm1ScrollKeys : public TForm1Scroll, public testing::WithParamInterface<TScrollKeys> {};

TEST_P(TForm1ScrollKeys, MoveTheCurrentCellAndKeepItInSightAndTheFocusGoesBack) {
    for (QKeyCombination Key : GetParam().Keys) {
        // Each key hands the focus back to the name box, so the grid needs a new Tab before the
        // next one.
        QTest::keyClick(Form->strUsername, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), &Grid);
        QTest::keyClick(&Grid, Key.key(), Key.keyboardModifiers());
        ExpectTypingStaysInTheNameBox();
    }
    EXPECT_EQ(Grid.Row(), GetParam().Row);
    EXPECT_EQ(Grid.TopRow(), GetParam().TopRow);
    const std::set<int> Drawn = RowsDrawn();
    EXPECT_EQ(*Drawn.begin(), GetParam().TopRow);
    EXPECT_TRUE(Drawn.contains(GetParam().Row));
}

INSTANTIATE_TEST_SUITE_P(Keys, TForm1ScrollKeys, testing::ValuesIn(ScrollKeyCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(TForm1Scroll, NextLookupCutsToOneRowAndScrollsBackToTheTop) {
    // One large turn of 40 notches, enough to reach the end at one row a notch.
    TurnWheel(Grid, -LastRow * WheelNotch);
    ASSERT_EQ(Grid.TopRow(), LastTopRow);
    LookupRefused(*Form);
    EXPECT_EQ(Grid.RowCount(), 1);
    // A top row left at 18 would lie beyond the single remaining row, so cutting the grid has to
    // reset it.
    EXPECT_EQ(Grid.TopRow(), 0);
    EXPECT_EQ(Grid.Row(), 0);
    EXPECT_EQ(RowsDrawn(), RowRange(0, 0));
    EXPECT_EQ(Grid.CellRect(0, 0).top(), TRzStringGrid::BorderWidth);
}

TEST_F(TForm1Scroll, ClickOnTheLastRowInViewSelectsItAndSendsTheFocusBack) {
    TurnWheel(Grid, -LastRow * WheelNotch);
    const QRect Cell = Grid.CellRect(1, LastRow);
    // The click is given in the grid's own coordinates, so the cell has to lie inside the widget
    // for it to land.
    ASSERT_TRUE(Grid.rect().contains(Cell));
    QTest::mouseClick(&Grid, Qt::LeftButton, {}, Cell.center());
    EXPECT_EQ(Grid.Row(), LastRow);
    EXPECT_EQ(Grid.Col(), 1);
    ExpectTypingStaysInTheNameBox();
}

} // namespace
