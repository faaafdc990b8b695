#include "GuiTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

// What sits on the clipboard before each case: a copy that does nothing shows.
const QString Untouched = QStringLiteral("left by another program");

QString Clipboard() {
    return QApplication::clipboard()->text();
}

class TForm1Copy : public TShownFormTest {
protected:
    void SetUp() override { QApplication::clipboard()->setText(Untouched); }

    void CopyFromGrid() {
        TabToGrid(*Form);
        QTest::keySequence(&Grid, QKeySequence::Copy);
    }
};

// --- Ctrl+C in the grid -----------------------------------------------------------------

struct TCopyCase {
    const char* Case;
    // The replies of the lookups made before the copy, in order; an empty
    // reply stands for a lookup that finds no server.
    std::vector<std::string> Replies;
    QString Copied;
};

const QString ThreeRows = QStringLiteral("Skill\tLevel\tExp\n"
                                         "Skill 1\t1\t100\n"
                                         "Skill 2\t2\t200\n"
                                         "Skill 3\t3\t300\n");

const TCopyCase CopyCases[] = {
    {"BeforeAnyLookup", {}, QStringLiteral("\t\t\n")},
    {"ThreeResults", {HiscorePage(NumberedRows(3))}, ThreeRows},
    {"HeadersAloneForNoRows", {HiscorePage({})}, QStringLiteral("Skill\tLevel\tExp\n")},
    // Five rows stay stored below the visible three: only what shows is copied.
    {"VisibleRowsOfAShorterSecondResult",
     {HiscorePage(NumberedRows(5)), HiscorePage(NumberedRows(3))},
     ThreeRows},
    // A failed lookup shows the header row of the last success alone.
    {"FailedLookupAfterResults",
     {HiscorePage(NumberedRows(3)), ""},
     QStringLiteral("Skill\tLevel\tExp\n")},
    // Texts come as the page held them, blanks and all, read as the grid
    // reads them; one holding a line break, a tab or a quote stays one cell.
    {"TextsAsStored",
     {HiscorePage({{" Fell running ", "1", "7 ", "1,744,323\n"},
                   {"Tab\tbed", "2", "\"9\"", "caf\xc3\xa9"}})},
     QStringLiteral("Skill\tLevel\tExp\n"
                    " Fell running \t7 \t\"1,744,323\n\"\n"
                    "\"Tab\tbed\"\t\"\"\"9\"\"\"\tcaf\u00e9\n")},
};

void PrintTo(const TCopyCase& Case, std::ostream* Out) {
    *Out << Case.Case;
}

class TForm1CopyRows : public TForm1Copy, public testing::WithParamInterface<TCopyCase> {};

TEST_P(TForm1CopyRows, PutsTheVisibleRowsOnTheClipboardHeaderFirst) {
    for (const std::string& Reply : GetParam().Replies) {
        if (Reply.empty())
            LookupRefused(*Form);
        else
            LookupWithReply(*Form, Reply);
    }
    const int Rows = Grid.RowCount();
    CopyFromGrid();
    EXPECT_EQ(Clipboard(), GetParam().Copied);
    // The copy leaves the grid as it was: the focus, the rows, the current cell.
    EXPECT_EQ(QApplication::focusWidget(), &Grid);
    EXPECT_EQ(Grid.RowCount(), Rows);
    EXPECT_EQ(Grid.Row(), 0);
}

INSTANTIATE_TEST_SUITE_P(Results, TForm1CopyRows, testing::ValuesIn(CopyCases),
                         [](const auto& Info) { return std::string(Info.param.Case); });

TEST_F(TForm1Copy, InTheNameBoxCopiesItsSelectionNotTheGrid) {
    LookupWithReply(*Form, HiscorePage(NumberedRows(3)));
    QTest::keyClicks(Form->strUsername, "Fenlow");
    Form->strUsername->setSelection(0, 3);
    QTest::keySequence(Form->strUsername, QKeySequence::Copy);
    EXPECT_EQ(Clipboard(), QStringLiteral("Fen"));
}

// --- Typing in the grid -----------------------------------------------------------------

struct TTypedCase {
    const char* Case;
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    QString Text; // what the key types
    // The name box's text afterwards, and whether the focus went there.
    QString Name;
    bool GoesToNameBox;
};

const QString Typed = QStringLiteral("Fenlow");

const TTypedCase TypedCases[] = {
    // The name arrives selected, so the key replaces it, as after Tab.
    {"Letter", Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), QStringLiteral("a"), true},
    {"ShiftedLetter", Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A"), QStringLiteral("A"), true},
    {"Digit", Qt::Key_7, Qt::NoModifier, QStringLiteral("7"), QStringLiteral("7"), true},
    {"Space", Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), QStringLiteral(" "), true},
    {"KeypadDigit", Qt::Key_4, Qt::KeypadModifier, QStringLiteral("4"), QStringLiteral("4"), true},
    {"AccentedLetter", Qt::Key_Eacute, Qt::NoModifier, QStringLiteral("\u00e9"),
     QStringLiteral("\u00e9"), true},
    {"CharacterBeyondTheBasicPlane", Qt::Key_unknown, Qt::NoModifier, QStringLiteral("\U0001F955"),
     QStringLiteral("\U0001F955"), true},
    // Text committed at once (an input method): the box keeps what fits.
    {"MoreThanFits", Qt::Key_unknown, Qt::NoModifier, QStringLiteral("Brookfell Odd Cells"),
     QStringLiteral("Brookfell Od"), true},
    // Keys that type no printable text leave the focus and the name alone.
    {"Escape", Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"), Typed, false},
    {"Backspace", Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"), Typed, false},
    {"Delete", Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"), Typed, false},
    {"ControlLetter", Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"), Typed, false},
    {"ControlShiftLetter", Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("B"),
     Typed, false},
    {"Function", Qt::Key_F2, Qt::NoModifier, QString(), Typed, false},
};

void PrintTo(const TTypedCase& Case, std::ostream* Out) {
    *Out << Case.Case;
}

class TForm1TypingInTheGrid : public TForm1Copy, public testing::WithParamInterface<TTypedCase> {};

TEST_P(TForm1TypingInTheGrid, PrintableKeysAreTypedIntoTheNameBox) {
    const TTypedCase& Case = GetParam();
    TScriptedServer Server(HiscorePage({}), TScriptedServer::TAfterScript::Close);
    PointLookupAt(*Form, Server);
    QTest::keyClicks(Form->strUsername, Typed);
    TabToGrid(*Form);
    QTest::sendKeyEvent(QTest::Press, &Grid, Case.Key, Case.Text, Case.Modifiers);
    QTest::sendKeyEvent(QTest::Release, QApplication::focusWidget(), Case.Key, Case.Text,
                        Case.Modifiers);
    EXPECT_EQ(Form->strUsername->text(), Case.Name);
    EXPECT_EQ(QApplication::focusWidget(),
              Case.GoesToNameBox ? static_cast<QWidget*>(Form->strUsername) : &Grid);
    EXPECT_EQ(Server.Connections(), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, TForm1TypingInTheGrid, testing::ValuesIn(TypedCases),
                         [](const auto& Info) { return std::string(Info.param.Case); });

// The keys after the first go on into the box, after what the first typed.
TEST_F(TForm1Copy, AWordTypedInTheGridEndsUpWholeInTheNameBox) {
    QTest::keyClicks(Form->strUsername, Typed);
    TabToGrid(*Form);
    QTest::keyClick(&Grid, 'T', Qt::ShiftModifier);
    QTest::keyClicks(QApplication::focusWidget(), "ally");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    EXPECT_EQ(Form->strUsername->text(), QStringLiteral("Tall"));
}

} // namespace
