/*
 * Pins down how TGridCells stores texts, clamps its counts and moves its current cell. The fixture
 * holds one TGridCells and a shared Log into which its two hooks write, so a test can check which
 * hooks ran as well as the order they ran in. AllowSelection is the answer the selection hook
 * gives, and tests change it before the call they examine. The table-driven suites derive from the
 * same fixture, so each case starts from a fresh grid of three columns and one row with an empty
 * Log. Steps that log something while preparing a case have to be followed by clearing Log.
 */
#include "window/controls/TGridCells.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The cells of the results grid as the window sets them up: three columns,
// one row. Every question to OnSelectCell and every move is logged.
class TGridCellsTest : public testing::Test {
protected:
    // The counts are set before the hooks are installed, so nothing this set-up does can show up
    // in Log.
    TGridCellsTest() {
        Cells.SetColCount(3);
        Cells.SetRowCount(1);
        Cells.OnSelectCell = [this](int ACol, int ARow, bool& CanSelect) {
            Log.push_back("select " + std::to_string(ACol) + " " + std::to_string(ARow));
            // CanSelect carries the answer back to the grid. AllowSelection is read at the moment
            // of the question, so a test may change it after the fixture is built.
            CanSelect = AllowSelection;
        };
        // The position is read back from Cells instead of being handed over, so an entry such as
        // "moved 2 3" also proves that Col and Row already hold the new place when the hook runs.
        Cells.OnCurrentCellMoved = [this] {
            Log.push_back("moved " + std::to_string(Cells.Col()) + " " +
                          std::to_string(Cells.Row()));
        };
    }

    // Sets the row count as well as the texts, and leaves it at Rows. All columns of a row get the
    // same text, which names the row: after FillRows(24) row 23 reads "W23" in columns 0 to 2.
    void FillRows(int Rows) {
        Cells.SetRowCount(Rows);
        for (int ARow = 0; ARow < Rows; ++ARow)
            for (int ACol = 0; ACol < Cells.ColCount(); ++ACol)
                Cells.SetCells(ACol, ARow, QString("W%1").arg(ARow));
    }

    TGridCells Cells;
    std::vector<std::string> Log;
    bool AllowSelection = true;
};

// ---- Texts

TEST_F(TGridCellsTest, LoweringRowCountKeepsTextsThatRaisingShowsAgain) {
    // Rows 0 to 23 get texts, then the count drops to 1. Row 23 must still be readable, since
    // reading is not limited by the row count.
    FillRows(24);
    Cells.SetRowCount(1);
    EXPECT_EQ(Cells.RowCount(), 1);
    EXPECT_EQ(Cells.Cells(2, 23), "W23");
    // With 11 rows, row 10 is the last visible one, while row 20 is still hidden and must have
    // kept its text too.
    Cells.SetRowCount(11);
    EXPECT_EQ(Cells.Cells(0, 10), "W10");
    EXPECT_EQ(Cells.Cells(1, 20), "W20");
}

TEST_F(TGridCellsTest, UnwrittenCellsReadEmptyAnywhere) {
    // Row 3 lies beyond the single visible row: a write does not need its row to be within the
    // count.
    Cells.SetCells(1, 3, "Level");
    // The direct neighbours of the written cell come first, to catch a text landing one cell off,
    // then a far row, a column beyond the count and negative indexes. Reading a negative index
    // gives an empty text, while writing to one throws.
    const std::vector<std::pair<int, int>> Unwritten = {{0, 0},   {1, 2}, {1, 4},  {2, 3},
                                                        {0, 100}, {7, 0}, {-1, 0}, {0, -1}};
    for (const auto& [ACol, ARow] : Unwritten) {
        SCOPED_TRACE(testing::Message() << "cell " << ACol << "," << ARow);
        // Qt compares a null and an empty QString as equal, so this asks for an empty text and
        // does not tell the two apart.
        EXPECT_EQ(Cells.Cells(ACol, ARow), QString());
    }
    EXPECT_EQ(Cells.Cells(1, 3), "Level");
}

TEST_F(TGridCellsTest, RewritingACellReplacesItsText) {
    Cells.SetCells(0, 0, "Skill");
    Cells.SetCells(0, 0, "Exp");
    EXPECT_EQ(Cells.Cells(0, 0), "Exp");
    Cells.SetCells(0, 0, "");
    EXPECT_EQ(Cells.Cells(0, 0), "");
}

// Whether a write stored anything: the grid repaints and tells screen readers
// only then.
TEST_F(TGridCellsTest, OnlyAnEmptyTextForACellThatHoldsNoneStoresNothing) {
    // Cell 2,5 has never been written, so an empty text changes nothing and both ways of writing
    // return false.
    EXPECT_FALSE(Cells.SetCells(2, 5, ""));
    EXPECT_FALSE(Cells.SetCellsLocal8Bit(2, 5, ""));
    EXPECT_TRUE(Cells.SetCells(2, 5, "Exp"));
    // Writing the same text again still returns true: the result says that a text was stored, not
    // that it differs from the one before.
    EXPECT_TRUE(Cells.SetCells(2, 5, "Exp"));
    // An empty text counts as a store here because it replaces "Exp"; the cell then reads as empty
    // again.
    EXPECT_TRUE(Cells.SetCellsLocal8Bit(2, 5, ""));
    EXPECT_EQ(Cells.Cells(2, 5), QString());
    EXPECT_TRUE(Cells.SetCellsLocal8Bit(2, 6, "7"));
}

TEST_F(TGridCellsTest, EightBitTextsReadBackInTheLocalCodePage) {
    struct TCase {
        std::string Bytes;
        QString Read;
    };
    // The UTF-8 bytes are turned into the local code page first, and the expected text is decoded
    // from those same bytes, so the case holds whichever code page the test runs under.
    const std::string Accented = QString::fromUtf8("Pott\xc3\xa9ry").toLocal8Bit().toStdString();
    // Expected texts with bytes beyond ASCII go through fromLocal8Bit, as their decoding depends
    // on the code page. The text with a NUL needs its length of 3 spelled out, or it would end
    // after "a".
    const std::vector<TCase> Cases = {
        {"Weaving", "Weaving"},
        {Accented, QString::fromLocal8Bit(Accented.c_str())},
        {"12,345\n\t ", "12,345\n\t "},
        {std::string("a\0b", 3), QString::fromLocal8Bit(QByteArray("a\0b", 3))},
        // Longer than a text kept within the cell, and one whose last byte
        // alone is not ASCII.
        {"Deep-water basket weaving", "Deep-water basket weaving"},
        {"Weaving\xff", QString::fromLocal8Bit("Weaving\xff")},
        {"", ""},
    };
    for (std::size_t Index = 0; Index < Cases.size(); ++Index) {
        SCOPED_TRACE(testing::Message() << "case " << Index);
        // The seven cases use rows 0, 1000 and so on up to 6000, so no case sees a cell of another
        // one.
        const int ARow = static_cast<int>(Index) * 1'000;
        // An earlier text makes the 8-bit write replace something; for the last, empty case it
        // must clear the cell.
        Cells.SetCells(1, ARow, "earlier");
        Cells.SetCellsLocal8Bit(1, ARow, Cases[Index].Bytes);
        EXPECT_EQ(Cells.Cells(1, ARow), Cases[Index].Read);
        // The second read must agree with the first: reading an 8-bit text may not alter what the
        // cell gives afterwards.
        EXPECT_EQ(Cells.Cells(1, ARow), Cases[Index].Read);
        // The opposite order: an 8-bit text that was never read is replaced by a QString, and
        // nothing of the bytes may remain.
        Cells.SetCellsLocal8Bit(0, ARow + 1, Cases[Index].Bytes);
        Cells.SetCells(0, ARow + 1, "later");
        EXPECT_EQ(Cells.Cells(0, ARow + 1), "later");
    }
}

TEST_F(TGridCellsTest, HundredThousandRowsKeepTheirTexts) {
    constexpr int Rows = 100'000;
    FillRows(Rows);
    EXPECT_EQ(Cells.RowCount(), Rows);
    EXPECT_EQ(Cells.Cells(0, 0), "W0");
    // The far corner, row 99999 in the last column, must read "W99999".
    EXPECT_EQ(Cells.Cells(2, Rows - 1), QString("W%1").arg(Rows - 1));
}

// --- The rows as tab-separated lines -------------------------------------------------

TEST_F(TGridCellsTest, TabSeparatedRowsAreTheVisibleRowsOfEveryColumn) {
    // Clearing the middle cell of row 1 must leave an empty field between two tabs, not shift the
    // third text to the left. Each row ends with a line feed, the last one included.
    FillRows(4);
    Cells.SetCells(1, 1, "");
    Cells.SetRowCount(3); // row 3 stays stored, hidden
    EXPECT_EQ(Cells.TabSeparatedRows(), "W0\tW0\tW0\nW1\t\tW1\nW2\tW2\tW2\n");
    Cells.SetColCount(2);
    Cells.SetRowCount(1);
    EXPECT_EQ(Cells.TabSeparatedRows(), "W0\tW0\n");
    // Never written, and beyond the columns written: empty fields.
    Cells.SetColCount(4);
    Cells.SetRowCount(2);
    // Drops the stored rows 2 and 3, which are hidden at a count of 2, so the visible rows 0 and 1
    // must come out untouched.
    Cells.ForgetTextsFrom(2);
    // Column 2 was cut away and comes back with its texts, so lowering the column count keeps
    // texts just as lowering the row count does. Column 3 was never written and gives the empty
    // field after the last tab.
    EXPECT_EQ(Cells.TabSeparatedRows(), "W0\tW0\tW0\t\nW1\t\tW1\t\n");
}

TEST_F(TGridCellsTest, TabSeparatedRowsKeepEachTextOneField) {
    struct TCase {
        QString Text;
        QString Field;
    };
    // A field is quoted only when its text holds a tab, a line break or a double quote, and inner
    // quotes are doubled: 5" rope becomes "5"" rope". Blanks, commas and apostrophes alone leave
    // the text as it is.
    const std::vector<TCase> Cases = {
        {"Weaving", "Weaving"},
        {" 12,345  ", " 12,345  "},
        {"", ""},
        {"it's", "it's"},
        {"1,744,323\n", "\"1,744,323\n\""},
        {"\r\n9", "\"\r\n9\""},
        {"Tab\tbed", "\"Tab\tbed\""},
        {"\"Quoted\"", "\"\"\"Quoted\"\"\""},
        {"5\" rope", "\"5\"\" rope\""},
    };
    Cells.SetColCount(2);
    Cells.SetRowCount(1);
    Cells.SetCells(0, 0, "first");
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Text.toStdString());
        Cells.SetCells(1, 0, Case.Text);
        EXPECT_EQ(Cells.TabSeparatedRows(), "first\t" + Case.Field + "\n");
    }
}

// 8-bit texts read as Cells reads them, also the ones not read before.
TEST_F(TGridCellsTest, TabSeparatedRowsReadEightBitTextsInTheLocalCodePage) {
    const QString Accented = QString::fromUtf8("Pott\xc3\xa9ry");
    Cells.SetRowCount(2);
    Cells.SetCellsLocal8Bit(0, 0, Accented.toLocal8Bit().toStdString());
    // The tab inside this 8-bit text forces quotes, so quoting has to work on such texts as well.
    Cells.SetCellsLocal8Bit(2, 1, "Weaving\t\xff");
    const QString Expected = QString::fromLocal8Bit(Accented.toLocal8Bit()) + "\t\t\n\t\t\"" +
                             QString::fromLocal8Bit("Weaving\t\xff") + "\"\n";
    // The rows are exported before any cell is read, then again after Cells has read one of them.
    // Both exports must be the same, whichever call decodes the bytes first.
    EXPECT_EQ(Cells.TabSeparatedRows(), Expected);
    EXPECT_EQ(Cells.Cells(2, 1), QString::fromLocal8Bit("Weaving\t\xff"));
    EXPECT_EQ(Cells.TabSeparatedRows(), Expected);
}

TEST_F(TGridCellsTest, ForgettingDropsOnlyHiddenRowsFromTheGivenOne) {
    FillRows(40);
    Cells.SetRowCount(10);
    // With ten rows, row 9 is the last visible one, so forgetting from there is refused. The next
    // check shows that the refused call dropped nothing, not even the hidden rows.
    EXPECT_THROW(Cells.ForgetTextsFrom(9), std::out_of_range);
    EXPECT_EQ(Cells.Cells(0, 39), QStringLiteral("W39"));
    // Row 23 is hidden too but lies before the given row, so it keeps its text; rows 24 to 39 lose
    // theirs in each column.
    Cells.ForgetTextsFrom(24);
    for (int ACol = 0; ACol < 3; ++ACol) {
        EXPECT_EQ(Cells.Cells(ACol, 23), QStringLiteral("W23"));
        EXPECT_EQ(Cells.Cells(ACol, 24), QString());
        EXPECT_EQ(Cells.Cells(ACol, 39), QString());
    }
    // Forgotten rows can be shown and written again like rows that were never used.
    Cells.SetRowCount(40);
    Cells.SetCells(2, 30, "again");
    EXPECT_EQ(Cells.Cells(2, 30), QStringLiteral("again"));
}

// Both axes of the text store are bounded alike: a cell beyond the bound of
// either throws and stores nothing; the last column can be written.
struct TCellIndexCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique within its table.
    const char* Name;
    int Col;
    int Row;
    // True where the write must be kept, false where it must throw std::out_of_range.
    bool Stored;
};

// GoogleTest finds this through the argument's namespace, so it has to stay in the same one as the
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const TCellIndexCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

// The bound itself is the first index refused. The largest int is included because adding one to
// it would overflow, so a check has to refuse it before any such sum.
const TCellIndexCase CellIndexCases[] = {
    {"LastColumn", TGridCells::MaxColCount - 1, 0, true},
    {"ColumnAtTheBound", TGridCells::MaxColCount, 0, false},
    {"RowAtTheBound", 0, TGridCells::MaxRowCount, false},
    {"ColumnTwoBillion", 2'000'000'000, 0, false},
    {"RowTwoBillion", 0, 2'000'000'000, false},
    {"LargestColumn", std::numeric_limits<int>::max(), 0, false},
    {"LargestRow", 0, std::numeric_limits<int>::max(), false},
    {"NegativeColumn", -1, 0, false},
    {"NegativeRow", 0, -1, false},
};

class TGridCellIndexTest : public TGridCellsTest,
                           public testing::WithParamInterface<TCellIndexCase> {};

TEST_P(TGridCellIndexTest, WritesUpToTheBoundOfEitherAxisAndThrowsBeyond) {
    const TCellIndexCase& Case = GetParam();
    const QString Text = QStringLiteral("Tanning");
    if (Case.Stored) {
        // The last column lies far beyond the three columns set, which shows that a write is held
        // to the fixed bound and not to the current count.
        EXPECT_NO_THROW(Cells.SetCells(Case.Col, Case.Row, Text));
    } else {
        EXPECT_THROW(Cells.SetCells(Case.Col, Case.Row, Text), std::out_of_range);
    }
    // Reading the refused cell must give an empty text without throwing, even for indexes that no
    // write accepts.
    EXPECT_EQ(Cells.Cells(Case.Col, Case.Row), Case.Stored ? Text : QString());
    if (!Case.Stored) {
        EXPECT_THROW(Cells.SetCellsLocal8Bit(Case.Col, Case.Row, "Tanning"), std::out_of_range);
    }
}

INSTANTIATE_TEST_SUITE_P(Cells, TGridCellIndexTest, testing::ValuesIn(CellIndexCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// ---- Counts

// Counts are held between one and the bound of their axis.
struct TCountCase {
    const char* Name;
    // Given to both axes in turn; the two fields below are the counts each axis should end up
    // with.
    int Value;
    int ColCount;
    int RowCount;
};

void PrintTo(const TCountCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

// One value can be too large for the columns and still fit the rows: MaxColCount + 1 is cut to
// MaxColCount for columns and kept for rows. That case needs MaxRowCount to be greater than
// MaxColCount.
const TCountCase CountCases[] = {
    {"Zero", 0, TGridCells::MinColCount, TGridCells::MinRowCount},
    {"Negative", -5, TGridCells::MinColCount, TGridCells::MinRowCount},
    {"Ordinary", 7, 7, 7},
    {"BeyondTheColumns", TGridCells::MaxColCount + 1, TGridCells::MaxColCount,
     TGridCells::MaxColCount + 1},
    {"Largest", std::numeric_limits<int>::max(), TGridCells::MaxColCount, TGridCells::MaxRowCount},
};

class TGridCellsCountTest : public TGridCellsTest,
                            public testing::WithParamInterface<TCountCase> {};

TEST_P(TGridCellsCountTest, CountsStayWithinTheirBounds) {
    const TCountCase& Case = GetParam();
    Cells.SetColCount(Case.Value);
    Cells.SetRowCount(Case.Value);
    EXPECT_EQ(Cells.ColCount(), Case.ColCount);
    EXPECT_EQ(Cells.RowCount(), Case.RowCount);
}

INSTANTIATE_TEST_SUITE_P(Counts, TGridCellsCountTest, testing::ValuesIn(CountCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// ---- The current cell

TEST_F(TGridCellsTest, StartsAtTheFirstCell) {
    // A grid of its own, without the fixture's counts and hooks; being const, it also requires
    // these getters to be const.
    const TGridCells Fresh;
    EXPECT_EQ(Fresh.Col(), 0);
    EXPECT_EQ(Fresh.Row(), 0);
    EXPECT_TRUE(Fresh.IsCurrentCell(0, 0));
    EXPECT_FALSE(Fresh.IsCurrentCell(1, 0));
}

// SelectCell asks OnSelectCell, also for the current cell, and moves only
// with its leave.
struct TSelectCase {
    const char* Name;
    int Col;
    int Row;
    bool Allow;
    // The exact entries in order: the question has to come before the move.
    std::vector<std::string> Log;
    int ColAfter;
    int RowAfter;
};

void PrintTo(const TSelectCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

// Selecting the current cell again is still asked and still reported as a move, unlike MoveTo,
// which stays silent there.
const TSelectCase SelectCases[] = {
    {"Allowed", 2, 3, true, {"select 2 3", "moved 2 3"}, 2, 3},
    {"Refused", 2, 3, false, {"select 2 3"}, 0, 0},
    {"TheCurrentCellAgain", 0, 0, true, {"select 0 0", "moved 0 0"}, 0, 0},
};

class TGridCellsSelectTest : public TGridCellsTest,
                             public testing::WithParamInterface<TSelectCase> {};

TEST_P(TGridCellsSelectTest, AsksOnSelectCellAndMovesOnlyWithItsLeave) {
    const TSelectCase& Case = GetParam();
    Cells.SetRowCount(5);
    AllowSelection = Case.Allow;
    EXPECT_EQ(Cells.SelectCell(Case.Col, Case.Row), Case.Allow);
    EXPECT_EQ(Log, Case.Log);
    EXPECT_EQ(Cells.Col(), Case.ColAfter);
    EXPECT_EQ(Cells.Row(), Case.RowAfter);
}

INSTANTIATE_TEST_SUITE_P(Cells, TGridCellsSelectTest, testing::ValuesIn(SelectCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// MoveTo brings its target inside the counts and asks nothing when that is
// the current cell already: keys and the wheel stop at the edges.
struct TMoveCase {
    const char* Name;
    int Col;
    int Row;
    bool Allow;
    // The expected result of MoveTo. False stands both for nothing to do and for a refusal; only
    // Log tells them apart.
    bool Moved;
    std::vector<std::string> Log;
};

void PrintTo(const TMoveCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

// With three columns and five rows, column 9 becomes 2 and row 50 becomes 4. The target -3,-1
// becomes 0,0, which is the current cell, so not even a question is logged.
const TMoveCase MoveCases[] = {
    {"Inside", 1, 2, true, true, {"select 1 2", "moved 1 2"}},
    {"PastTheRightEdge", 9, 1, true, true, {"select 2 1", "moved 2 1"}},
    {"PastTheLastRow", 1, 50, true, true, {"select 1 4", "moved 1 4"}},
    {"AboveAndLeft", -3, -1, true, false, {}},
    {"TheCurrentCell", 0, 0, true, false, {}},
    {"Refused", 1, 2, false, false, {"select 1 2"}},
};

class TGridCellsMoveTest : public TGridCellsTest, public testing::WithParamInterface<TMoveCase> {};

TEST_P(TGridCellsMoveTest, MovesWithinTheCountsUnlessAlreadyThere) {
    const TMoveCase& Case = GetParam();
    Cells.SetRowCount(5);
    AllowSelection = Case.Allow;
    EXPECT_EQ(Cells.MoveTo(Case.Col, Case.Row), Case.Moved);
    EXPECT_EQ(Log, Case.Log);
}

INSTANTIATE_TEST_SUITE_P(Targets, TGridCellsMoveTest, testing::ValuesIn(MoveCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A cut that takes the current cell's row or column away moves it to row 0 or
// column 0, asking OnSelectCell but whatever it answers; a cut that leaves the
// current cell in place asks nothing.
struct TCutCase {
    const char* Name;
    // Chooses the axis that Count is applied to; the other axis keeps its size.
    bool CutColumns;
    int Count;
    std::vector<std::string> Log;
    int ColAfter;
    int RowAfter;
};

void PrintTo(const TCutCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

// The current cell is 2,5 in a grid of 3 columns and 10 rows. Six rows still hold row 5 and three
// columns still hold column 2, so those cuts log nothing. Where a cut takes the place away, only
// the lost axis returns to 0 and the other keeps its value.
const TCutCase CutCases[] = {
    {"RowsBelowTheCurrentCell", false, 1, {"select 2 0", "moved 2 0"}, 2, 0},
    {"RowsAboveTheCurrentCell", false, 6, {}, 2, 5},
    {"ColumnsLeftOfTheCurrentCell", true, 2, {"select 0 5", "moved 0 5"}, 0, 5},
    {"ColumnsRightOfTheCurrentCell", true, 3, {}, 2, 5},
};

class TGridCellsCutTest : public TGridCellsTest, public testing::WithParamInterface<TCutCase> {};

TEST_P(TGridCellsCutTest, MovesTheCurrentCellOnlyWhenItsPlaceIsGone) {
    const TCutCase& Case = GetParam();
    Cells.SetRowCount(10);
    ASSERT_TRUE(Cells.SelectCell(2, 5));
    // SelectCell has logged its own question and move, which do not belong to the cut.
    Log.clear();
    // Refusing may start only after the cell was placed. From here on a logged move proves that
    // the cut does not wait for leave.
    AllowSelection = false;
    if (Case.CutColumns)
        Cells.SetColCount(Case.Count);
    else
        Cells.SetRowCount(Case.Count);
    EXPECT_EQ(Log, Case.Log);
    EXPECT_EQ(Cells.Col(), Case.ColAfter);
    EXPECT_EQ(Cells.Row(), Case.RowAfter);
}

INSTANTIATE_TEST_SUITE_P(Cuts, TGridCellsCutTest, testing::ValuesIn(CutCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
