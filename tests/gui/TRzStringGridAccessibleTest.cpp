#include "window/controls/TRzStringGrid.h"

#include <QAccessible>
#include <QTest>
#include <gtest/gtest.h>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <string>
#include <vector>

namespace {

// What a screen reader is told: the focus events, by the name and role of the
// object they name.
struct TFocusEvent {
    std::string Name;
    QAccessible::Role Role;
};

// Global because Qt takes a plain function as its update handler, which has no fixture to write
// to. SetUp empties it, so entries do not carry over between tests.
std::vector<TFocusEvent> FocusEvents;

void RecordFocusEvent(QAccessibleEvent* Event) {
    if (Event->type() != QAccessible::Focus)
        return;
    QAccessibleInterface* Interface = Event->accessibleInterface();
    // An event without an interface is still recorded, under a placeholder name, so that it counts
    // and fails the comparison instead of vanishing.
    if (Interface != nullptr)
        FocusEvents.push_back(
            {Interface->text(QAccessible::Name).toStdString(), Interface->role()});
    else
        FocusEvents.push_back({"<no interface>", QAccessible::NoRole});
}

// Qt tells the update handler only while a screen reader listens; the platform
// is told that one does, as an accessibility bridge would.
void ListenAsAScreenReader() {
    QAccessible::installUpdateHandler(RecordFocusEvent);
    QPlatformAccessibility* Platform =
        QGuiApplicationPrivate::platformIntegration()->accessibility();
    ASSERT_NE(Platform, nullptr);
    Platform->setActive(true);
    ASSERT_TRUE(QAccessible::isActive());
}

constexpr int Cols = 3;
constexpr int Rows = 4;

// Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict) of a false
// overlap in "r" + std::string.
std::string CellText(int ACol, int ARow) {
    // Column 1 of row 2 gives r2c1; each cell has its own text, so a name identifies one cell.
    std::string Text = "r";
    Text += std::to_string(ARow);
    Text += 'c';
    Text += std::to_string(ACol);
    return Text;
}

struct TCurrentCellCase {
    const char* Name;
    // With a title row, row 0 must be announced as a column header; without one it is an ordinary
    // cell.
    bool TitleRow;
    int Col;
    int Row;
    QAccessible::Role Role;
};

const TCurrentCellCase CurrentCellCases[] = {
    {"DataRow", true, 1, 2, QAccessible::Cell},
    {"FirstDataRow", true, 2, 1, QAccessible::Cell},
    {"LastRow", true, 2, Rows - 1, QAccessible::Cell},
    {"TitleRowIsTheHeader", true, 0, 0, QAccessible::ColumnHeader},
    {"TitleRowOtherColumn", true, 2, 0, QAccessible::ColumnHeader},
    {"WithoutTitleRowRowZero", false, 1, 0, QAccessible::Cell},
    {"WithoutTitleRowLastRow", false, 0, Rows - 1, QAccessible::Cell},
};

class TGridFocusEventTest : public testing::TestWithParam<TCurrentCellCase> {
protected:
    TGridFocusEventTest() : Grid(new TRzStringGrid(&Window)) {
        if (GetParam().TitleRow)
            Grid->SetTitleRow(true);
        Window.resize(300, 140);
        Grid->setGeometry(0, 0, 280, 120);
        Grid->SetColCount(Cols);
        Grid->SetRowCount(Rows);
        for (int ARow = 0; ARow < Rows; ++ARow)
            for (int ACol = 0; ACol < Cols; ++ACol)
                Grid->SetCells(ACol, ARow, QString::fromStdString(CellText(ACol, ARow)));
    }

    static void SetUpTestSuite() { ListenAsAScreenReader(); }

    void SetUp() override {
        Window.show();
        Window.activateWindow();
        // Activation may come later than the call, and the grid can hold the focus only in an
        // active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
        Grid->setFocus();
        ASSERT_TRUE(Grid->hasFocus());
        // Start away from the cell under test, so that reaching it is a move.
        const int StartRow = GetParam().Row == 1 ? 2 : 1;
        // Cases on row 1 start from row 2, the others from row 1, both in column 0.
        QTest::mouseClick(Grid, Qt::LeftButton, {}, CellCentre(0, StartRow));
        ASSERT_EQ(Grid->Row(), StartRow);
        // Drops the events from gaining the focus and from the starting click, leaving those of
        // the move under test.
        FocusEvents.clear();
    }

    QPoint CellCentre(int ACol, int ARow) const { return Grid->CellRect(ACol, ARow).center(); }

    // Declared before Grid, as the constructor passes its address to the new grid.
    QWidget Window;
    // Owned by Window as its child and deleted with it, so the fixture must not delete it.
    TRzStringGrid* Grid;
};

TEST_P(TGridFocusEventTest, MovingTheCurrentCellNamesExactlyThatCell) {
    const TCurrentCellCase& Case = GetParam();
    QTest::mouseClick(Grid, Qt::LeftButton, {}, CellCentre(Case.Col, Case.Row));
    ASSERT_EQ(Grid->Col(), Case.Col);
    ASSERT_EQ(Grid->Row(), Case.Row);
    // Column and row may both change, as from r1c0 to r2c1, yet one event is expected. ASSERT also
    // guards the index 0 below.
    ASSERT_EQ(FocusEvents.size(), 1u);
    EXPECT_EQ(FocusEvents[0].Name, CellText(Case.Col, Case.Row));
    EXPECT_EQ(FocusEvents[0].Role, Case.Role);
}

INSTANTIATE_TEST_SUITE_P(Cells, TGridFocusEventTest, testing::ValuesIn(CurrentCellCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A screen reader is given a cell's text without the blanks and line breaks
// around it (Orca drops a name that ends with a line break, and speaks
// nothing of the cell); the grid keeps and draws the text as it came.
struct TSpokenCellCase {
    const char* Name;
    const char* Text; // UTF-8
    const char* Spoken;
};

const TSpokenCellCase SpokenCellCases[] = {
    {"Plain", "1,744,323", "1,744,323"},
    {"TrailingLineBreak", "1,744,323\n", "1,744,323"},
    {"LineBreaksAround", "\r\n1,744,323\r\n", "1,744,323"},
    {"BlanksAndTabs", "  Pottery \t", "Pottery"},
    {"NoBreakSpaces", "\u00A042\u00A0", "42"},
    {"InnerBreaksAndBlanksStay", " Salt  Marsh\nWading\n", "Salt  Marsh\nWading"},
    {"NothingButBlanks", " \n ", ""},
};

class TGridSpokenCellTest : public testing::TestWithParam<TSpokenCellCase> {};

TEST_P(TGridSpokenCellTest, NameIsTheTextWithoutTheBlanksAroundIt) {
    const TSpokenCellCase& Case = GetParam();
    const QString Text = QString::fromUtf8(Case.Text);
    TRzStringGrid Grid;
    Grid.SetTitleRow(true);
    Grid.SetColCount(Cols);
    Grid.SetRowCount(2);
    Grid.SetCells(0, 0, Text);
    Grid.SetCells(2, 1, Text);
    QAccessibleInterface* Table = QAccessible::queryAccessibleInterface(&Grid);
    ASSERT_NE(Table, nullptr);
    for (const QPoint Cell : {QPoint(0, 0), QPoint(2, 1)}) {
        QAccessibleInterface* Accessible =
            Table->child(Grid.AccessibleChildIndex(Cell.x(), Cell.y()));
        ASSERT_NE(Accessible, nullptr);
        EXPECT_EQ(Accessible->text(QAccessible::Name), QString::fromUtf8(Case.Spoken))
            << "cell " << Cell.x() << ", " << Cell.y();
        EXPECT_EQ(Grid.Cells(Cell.x(), Cell.y()), Text);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, TGridSpokenCellTest, testing::ValuesIn(SpokenCellCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
