#include "GuiTestSupport.h"
#include "support/TTestLimits.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <vector>

namespace {

// Times three columns this gives 300,000 children, so any lookup that walked the cells one by one
// would show up as a slow test.
constexpr int ManyRows = 100'000;
constexpr int ResultColumns = 3;

// Returns null when Qt finds no interface for the object. The interface belongs to Qt's
// accessibility cache, so callers never delete it and may compare pointers for identity.
QAccessibleInterface* Accessible(QObject* Object) {
    return QAccessible::queryAccessibleInterface(Object);
}

// An interface without an action interface counts as not pressable, so static text and the grid
// can be asked without a null check by the caller.
bool HasPressAction(QAccessibleInterface& Interface) {
    QAccessibleActionInterface* Actions = Interface.actionInterface();
    return Actions != nullptr &&
           Actions->actionNames().contains(QAccessibleActionInterface::pressAction());
}

// The ASSERT macros return from this helper only: after a failure here the calling test still runs
// on to its own expectations.
void Press(QObject* Object) {
    QAccessibleInterface* Interface = Accessible(Object);
    ASSERT_NE(Interface, nullptr);
    ASSERT_NE(Interface->actionInterface(), nullptr);
    Interface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// --- Names and roles -------------------------------------------------------------

struct TControlCase {
    const char* Control;
    // A function rather than a pointer, because the table is built before any form exists; the
    // fixture passes in its own form when the test runs.
    QWidget* (*Widget)(TForm1& Form);
    QAccessible::Role Role;
    // Takes the form because a name may depend on it: the link is expected to be called whatever
    // its caption says at that moment.
    QString (*Name)(TForm1& Form);
    // Compared in both directions, so a label or box that gains a press action fails just as a
    // button that loses one.
    bool Pressable;
};

// These six controls and the lookup notification make up the seven children counted by the window
// test below, so adding a control to the form means changing that count as well as adding a row
// here.
const TControlCase ControlCases[] = {
    {"Title", [](TForm1& Form) -> QWidget* { return Form.lblTitle; }, QAccessible::StaticText,
     [](TForm1&) { return QStringLiteral("Tallybrook"); }, false},
    {"ExitButton", [](TForm1& Form) -> QWidget* { return Form.cmdExit; }, QAccessible::Button,
     [](TForm1&) { return QStringLiteral("Close"); }, true},
    {"NameBox", [](TForm1& Form) -> QWidget* { return Form.strUsername; },
     QAccessible::EditableText, [](TForm1&) { return QStringLiteral("Player name"); }, false},
    {"LookupButton", [](TForm1& Form) -> QWidget* { return Form.btnLookup; }, QAccessible::Button,
     [](TForm1&) { return QStringLiteral("Lookup"); }, true},
    {"Link", [](TForm1& Form) -> QWidget* { return Form.RzURLLabel1; }, QAccessible::Link,
     [](TForm1& Form) { return Form.RzURLLabel1->Caption(); }, true},
    {"Grid", [](TForm1& Form) -> QWidget* { return Form.gridHiscores; }, QAccessible::Table,
     [](TForm1&) { return QStringLiteral("Hiscores"); }, false},
};

// GoogleTest finds this by argument-dependent lookup and prints the short name in messages instead
// of the raw bytes of the struct.
void PrintTo(const TControlCase& Case, std::ostream* Out) {
    *Out << Case.Control;
}

class TForm1AccessibleControl : public testing::TestWithParam<TControlCase> {
protected:
    std::unique_ptr<TForm1> Form = ShowForm();
};

// Checks the link between window and control from both ends: the control names the window as its
// parent, and the window finds the control among its children.
TEST_P(TForm1AccessibleControl, HasItsRoleAndNameAndIsAChildOfTheWindow) {
    const TControlCase& Case = GetParam();
    QAccessibleInterface* Interface = Accessible(Case.Widget(*Form));
    ASSERT_NE(Interface, nullptr);
    EXPECT_TRUE(Interface->isValid());
    EXPECT_EQ(Interface->role(), Case.Role);
    const QString Name = Case.Name(*Form);
    // Guards the next comparison: a link with an empty caption would otherwise match an empty
    // accessible name and pass.
    EXPECT_FALSE(Name.isEmpty());
    EXPECT_EQ(Interface->text(QAccessible::Name), Name);
    EXPECT_EQ(HasPressAction(*Interface), Case.Pressable);
    QAccessibleInterface* Window = Accessible(Form.get());
    ASSERT_NE(Interface->parent(), nullptr);
    EXPECT_EQ(Interface->parent()->object(), Form.get());
    EXPECT_GE(Window->indexOfChild(Interface), 0);
}

INSTANTIATE_TEST_SUITE_P(Controls, TForm1AccessibleControl, testing::ValuesIn(ControlCases),
                         [](const auto& Info) { return std::string(Info.param.Control); });

TEST(TForm1AccessibleWindow, IsAFrameNamedAfterTheApplication) {
    auto Form = ShowForm();
    QAccessibleInterface* Window = Accessible(Form.get());
    ASSERT_NE(Window, nullptr);
    // A window role is what the bridges turn into a frame.
    EXPECT_EQ(Window->role(), QAccessible::Window);
    EXPECT_EQ(Window->text(QAccessible::Name), QStringLiteral("Tallybrook"));
    // The controls, and the notification that tells what a lookup found.
    EXPECT_EQ(Window->childCount(), 7);
}

// --- Press actions ---------------------------------------------------------------

TEST(TForm1AccessiblePress, ExitButtonEndsTheMessageLoopWithCodeZero) {
    // The press comes before the loop starts, so the request to end has to stay pending until the
    // loop picks it up and returns 0.
    auto Form = ShowForm();
    Press(Form->cmdExit);
    EXPECT_EQ(RunMessageLoop(), 0);
}

TEST(TForm1AccessiblePress, LookupButtonRunsALookup) {
    auto Form = ShowForm();
    TScriptedServer Server(HiscorePage(NumberedRows(2)), TScriptedServer::TAfterScript::Close);
    PointLookupAt(*Form, Server);
    // The press is answered before the lookup runs, which then tells the
    // screen reader what it does.
    Press(Form->btnLookup);
    EXPECT_EQ(Server.Connections(), 0);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(Server.Connections(), 1);
    EXPECT_EQ(Form->gridHiscores->RowCount(), 3);
    EXPECT_EQ(Form->gridHiscores->Cells(0, 2), QStringLiteral("Skill 2"));
}

TEST(TForm1AccessiblePress, LinkOpensItsAddressAsAClickDoes) {
    // Stands in for the browser: QDesktopServices hands addresses of the registered schemes to its
    // Open slot. Both schemes are taken over, so the page is caught whichever of the two its
    // address resolves to.
    TUrlRecorder Recorder;
    for (const char* Scheme : {"http", "https"})
        QDesktopServices::setUrlHandler(Scheme, &Recorder, "Open");
    auto Form = ShowForm();
    int Clicks = 0;
    Form->RzURLLabel1->OnClick = [&](TRzURLLabel&) { ++Clicks; };
    QAccessibleInterface* Link = Accessible(Form->RzURLLabel1);
    EXPECT_TRUE(Link->state().linked);
    EXPECT_FALSE(Link->state().traversed);

    Press(Form->RzURLLabel1);

    EXPECT_EQ(Clicks, 1);
    EXPECT_EQ(Recorder.Opened, QList<QUrl>{QUrl::fromUserInput(TForm1::HomePage)});
    // The link turned from not traversed to traversed through the press alone, since the state was
    // read as false just before it.
    EXPECT_TRUE(Link->state().traversed);
    // URL handlers are global to the process, so they are removed before the recorder goes out of
    // scope and before another test opens an address.
    for (const char* Scheme : {"http", "https"})
        QDesktopServices::unsetUrlHandler(Scheme);
}

// --- The results as a table -----------------------------------------------------

class TForm1AccessibleGrid : public testing::Test {
protected:
    // The three members are initialised in the order they are declared, and each one is made from
    // the one before it, so they must not be reordered.
    std::unique_ptr<TForm1> Form = ShowForm();
    QAccessibleInterface* Grid = Accessible(Form->gridHiscores);
    QAccessibleTableInterface* Table = Grid->tableInterface();

    // Each row of the page has four fields but the grid shows three columns: the second field is
    // left out, so Weaving reads 57 and 291,240 and its 17 appears nowhere.
    void LookUpThreeRows() {
        LookupWithReply(*Form, HiscorePage({{"Weaving", "17", "57", "291,240"},
                                            {"Brewing", "4,002", "7", "1,519"},
                                            {"Glassblowing", "9", "52", "84,302"}}));
    }
    QString CellText(int Row, int Col) {
        QAccessibleInterface* Cell = Table->cellAt(Row, Col);
        return Cell != nullptr ? Cell->text(QAccessible::Name) : QStringLiteral("<no cell>");
    }
    QList<QAccessibleInterface*> SelectedCells() { return Table->selectedCells(); }
};

TEST_F(TForm1AccessibleGrid, ThreeResultsReadAsThreeRowsUnderTheColumnHeaders) {
    LookUpThreeRows();
    ASSERT_NE(Table, nullptr);
    ASSERT_EQ(Table->rowCount(), 3);
    ASSERT_EQ(Table->columnCount(), ResultColumns);
    const char* const Headers[ResultColumns] = {"Skill", "Level", "Exp"};
    const char* const Expected[3][ResultColumns] = {
        {"Weaving", "57", "291,240"}, {"Brewing", "7", "1,519"}, {"Glassblowing", "52", "84,302"}};
    for (int Col = 0; Col < ResultColumns; ++Col) {
        SCOPED_TRACE(testing::Message() << "column " << Col);
        // The first children of the grid are its headers, so the child index equals the column
        // number here.
        QAccessibleInterface* Header = Grid->child(Col);
        ASSERT_NE(Header, nullptr);
        EXPECT_EQ(Header->role(), QAccessible::ColumnHeader);
        EXPECT_EQ(Header->text(QAccessible::Name), QString::fromLatin1(Headers[Col]));
        EXPECT_EQ(Header->parent(), Grid);
        // A header has no place among the rows.
        EXPECT_EQ(Header->tableCellInterface(), nullptr);
        // A header must not offer itself for selection, because only data cells are ever reported
        // as selected.
        EXPECT_FALSE(Header->state().selectable);
        for (int Row = 0; Row < 3; ++Row) {
            SCOPED_TRACE(testing::Message() << "row " << Row);
            QAccessibleInterface* Cell = Table->cellAt(Row, Col);
            ASSERT_NE(Cell, nullptr);
            EXPECT_TRUE(Cell->isValid());
            EXPECT_EQ(Cell->role(), QAccessible::Cell);
            EXPECT_EQ(Cell->text(QAccessible::Name), QString::fromLatin1(Expected[Row][Col]));
            QAccessibleTableCellInterface* Position = Cell->tableCellInterface();
            ASSERT_NE(Position, nullptr);
            EXPECT_EQ(Position->rowIndex(), Row);
            EXPECT_EQ(Position->columnIndex(), Col);
            EXPECT_EQ(Position->table(), Grid);
            // Compares pointers, not texts: the header reached from a cell has to be the very
            // interface the grid returns as its child.
            EXPECT_EQ(Position->columnHeaderCells(), QList<QAccessibleInterface*>{Header});
            EXPECT_TRUE(Position->rowHeaderCells().isEmpty());
            EXPECT_EQ(Cell->parent(), Grid);
            // Table row R is drawn as grid row R + 1.
            const QRect Drawn = Form->gridHiscores->CellRect(Col, Row + 1);
            EXPECT_EQ(Cell->rect().size(), Drawn.size());
            // CellRect is in the grid's own coordinates while an accessible rect is in screen
            // coordinates, so the corner is mapped before comparing.
            EXPECT_EQ(Cell->rect().topLeft(), Form->gridHiscores->mapToGlobal(Drawn.topLeft()));
        }
    }
}

TEST_F(TForm1AccessibleGrid, HasNoCellsOutsideItsRowsAndColumns) {
    LookUpThreeRows();
    // With three rows and three columns the valid indexes are 0 to 2, so these are the first index
    // past each end and the last one before each start.
    for (const auto& [Row, Col] :
         {std::pair{3, 0}, std::pair{0, 3}, std::pair{-1, 0}, std::pair{0, -1}}) {
        SCOPED_TRACE(testing::Message() << "cell " << Row << "," << Col);
        EXPECT_EQ(Table->cellAt(Row, Col), nullptr);
    }
}

TEST_F(TForm1AccessibleGrid, FirstFailedLookupLeavesNoRowsUnderBlankHeaders) {
    LookupRefused(*Form);
    ASSERT_EQ(Table->rowCount(), 0);
    ASSERT_EQ(Table->columnCount(), ResultColumns);
    EXPECT_EQ(Table->cellAt(0, 0), nullptr);
    // The header row stays even with no results: no data rows plus one row of three headers gives
    // three children.
    ASSERT_EQ(Grid->childCount(), ResultColumns);
    for (int Col = 0; Col < ResultColumns; ++Col) {
        EXPECT_EQ(Grid->child(Col)->role(), QAccessible::ColumnHeader);
        EXPECT_EQ(Grid->child(Col)->text(QAccessible::Name), QString());
    }
}

TEST_F(TForm1AccessibleGrid, FailedLookupAfterResultsLeavesTheHeadersAlone) {
    LookUpThreeRows();
    QAccessibleInterface* Result = Table->cellAt(1, 1);
    ASSERT_NE(Result, nullptr);
    LookupRefused(*Form);
    EXPECT_EQ(Table->rowCount(), 0);
    EXPECT_EQ(Grid->child(0)->text(QAccessible::Name), QStringLiteral("Skill"));
    EXPECT_EQ(Table->cellAt(0, 0), nullptr);
    // The interface taken before the failed lookup is still held, and it has to report itself
    // invalid now that its row is gone, so that a client holding it can tell.
    EXPECT_FALSE(Result->isValid());
}

// A cell stands for a position and not for a result: the interface at row 0, column 0 stays the
// same object and reads its text from the grid when asked, so Weaving becomes Skill 1.
TEST_F(TForm1AccessibleGrid, CellKeepsItsIdentityAndReadsTheNewTextOfALaterLookup) {
    LookUpThreeRows();
    QAccessibleInterface* Cell = Table->cellAt(0, 0);
    EXPECT_EQ(Table->cellAt(0, 0), Cell);
    LookupWithReply(*Form, HiscorePage(NumberedRows(3)));
    EXPECT_EQ(Table->cellAt(0, 0), Cell);
    EXPECT_EQ(Cell->text(QAccessible::Name), QStringLiteral("Skill 1"));
}

TEST_F(TForm1AccessibleGrid, ChildrenAreTheHeadersThenTheCellsRowByRowWhereTheyAreDrawn) {
    LookUpThreeRows();
    // One header row and three results, three columns each, make twelve children.
    ASSERT_EQ(Grid->childCount(), 4 * ResultColumns);
    for (int Index = 0; Index < Grid->childCount(); ++Index) {
        SCOPED_TRACE(testing::Message() << "child " << Index);
        // Children count along the rows, headers first. Child 7 gives grid row 7 / 3 = 2 and
        // column 7 % 3 = 1, which is table row 1: the level of Brewing.
        const int GridRow = Index / ResultColumns;
        const int Col = Index % ResultColumns;
        QAccessibleInterface* Cell = Grid->child(Index);
        ASSERT_NE(Cell, nullptr);
        // cellAt cannot reach a header, so the header is fetched through the data cell below it
        // and compared with the child.
        if (GridRow == 0)
            EXPECT_EQ(Table->cellAt(0, Col)->tableCellInterface()->columnHeaderCells(),
                      QList<QAccessibleInterface*>{Cell});
        else
            EXPECT_EQ(Cell, Table->cellAt(GridRow - 1, Col));
        EXPECT_EQ(Grid->indexOfChild(Cell), Index);
        const QRect Drawn = Form->gridHiscores->CellRect(Col, GridRow);
        const QRect OnScreen(Form->gridHiscores->mapToGlobal(Drawn.topLeft()), Drawn.size());
        EXPECT_EQ(Cell->rect(), OnScreen);
        // childAt takes screen coordinates. The centre is used because it lies clear of the edges
        // shared with neighbouring cells.
        EXPECT_EQ(Grid->childAt(OnScreen.center().x(), OnScreen.center().y()), Cell);
    }
    EXPECT_EQ(Grid->child(4 * ResultColumns), nullptr);
    // Moving the last row's rectangle down by two client heights puts it well below the grid,
    // where no child may be found.
    const QRect Below = Table->cellAt(2, 0)->rect().translated(0, 2 * TForm1::ClientHeight);
    EXPECT_EQ(Grid->childAt(Below.center().x(), Below.center().y()), nullptr);
}

TEST_F(TForm1AccessibleGrid, CurrentDataCellIsTheOneSelectedCell) {
    LookUpThreeRows();
    // The current cell starts in the header row, which holds no data to select.
    ASSERT_EQ(Form->gridHiscores->Row(), 0);
    EXPECT_TRUE(SelectedCells().isEmpty());
    EXPECT_EQ(Table->selectedCellCount(), 0);
    EXPECT_FALSE(Grid->child(0)->state().selected);

    QTest::keyClick(Form->strUsername, Qt::Key_Tab);
    // One step down goes from the header row to grid row 1, which is table row 0, so the selection
    // moves from nothing to the first result.
    QTest::keyClick(Form->gridHiscores, Qt::Key_Down);
    ASSERT_EQ(Form->gridHiscores->Row(), 1);

    EXPECT_EQ(SelectedCells(), QList<QAccessibleInterface*>{Table->cellAt(0, 0)});
    EXPECT_EQ(Table->selectedCellCount(), 1);
    EXPECT_TRUE(Table->cellAt(0, 0)->tableCellInterface()->isSelected());
    EXPECT_TRUE(Table->cellAt(0, 0)->state().selected);
    EXPECT_FALSE(Table->cellAt(1, 0)->tableCellInterface()->isSelected());
    EXPECT_FALSE(Table->cellAt(1, 0)->state().selected);
    // The selection is a single cell, so neither its row nor its column may count as selected as a
    // whole.
    EXPECT_TRUE(Table->selectedRows().isEmpty());
    EXPECT_TRUE(Table->selectedColumns().isEmpty());
}

// --- Announcing a lookup's results ------------------------------------------------

struct TAnnounceCase {
    const char* Name;
    // Chooses between a scripted reply and a refused connection. With a refusal no page is sent,
    // and Rows is then only the number of table rows expected afterwards.
    bool Connects;
    int Rows;
};

const TAnnounceCase AnnounceCases[] = {
    {"Rows", true, 3},
    {"NoRows", true, 0},
    {"NoConnection", false, 0},
};

void PrintTo(const TAnnounceCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class TForm1AccessibleAnnouncement : public testing::TestWithParam<TAnnounceCase> {
protected:
    std::unique_ptr<TForm1> Form = ShowForm();
    QAccessibleInterface* Grid = Accessible(Form->gridHiscores);

    void LookUpThreeRowsFirst() { LookupWithReply(*Form, HiscorePage(NumberedRows(3))); }
};

// The offscreen platform runs no accessibility bridge, so Qt passes the events
// the window posts after a lookup to no one (the AT-SPI test sees them arrive);
// here the events themselves are checked after each kind of lookup.
TEST_P(TForm1AccessibleAnnouncement, ResetsTheTableAndAddsItsFirstCell) {
    const TAnnounceCase& Case = GetParam();
    // Starts from a filled grid, so the cases without rows find the header texts already set and
    // expect Skill, not a blank, as the first header.
    LookUpThreeRowsFirst();
    if (Case.Connects)
        LookupWithReply(*Form, HiscorePage(NumberedRows(Case.Rows)));
    else
        LookupRefused(*Form);
    const auto Events = Form->gridHiscores->NewContentsEvents();
    // Stops here on a wrong count, because the lines below index both events.
    ASSERT_EQ(Events.size(), 2u);
    // The cast below is valid only for an event of this type, so a mismatch has to end the test
    // first.
    ASSERT_EQ(Events[0]->type(), QAccessible::TableModelChanged);
    EXPECT_EQ(static_cast<QAccessibleTableModelChangeEvent&>(*Events[0]).modelChangeType(),
              QAccessibleTableModelChangeEvent::ModelReset);
    EXPECT_EQ(Events[0]->accessibleInterface(), Grid);
    EXPECT_EQ(Events[1]->type(), QAccessible::ObjectCreated);
    // The first result, or the first header where there is none.
    QAccessibleTableInterface* Table = Grid->tableInterface();
    ASSERT_EQ(Table->rowCount(), Case.Rows);
    QAccessibleInterface* First = Case.Rows > 0 ? Table->cellAt(0, 0) : Grid->child(0);
    EXPECT_EQ(Events[1]->accessibleInterface(), First);
    EXPECT_EQ(First->text(QAccessible::Name),
              Case.Rows > 0 ? QStringLiteral("Skill 1") : QStringLiteral("Skill"));
}

INSTANTIATE_TEST_SUITE_P(Outcomes, TForm1AccessibleAnnouncement, testing::ValuesIn(AnnounceCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// --- Telling what a lookup found -----------------------------------------------------

// What the service does with the case's lookup.
enum class TService {
    Page,    // answers a page of the case's rows and closes
    Closes,  // closes the connection without a byte
    Silent,  // keeps the connection open and sends nothing
    Refuses, // refuses the connection
};

struct TNoticeCase {
    const char* Case;
    const char* Name;
    TService Service;
    int Rows;
    const char* Message;
};

const TNoticeCase NoticeCases[] = {
    {"Rows", "Brookfell", TService::Page, 24, "24 skills for Brookfell"},
    {"OneRow", "Tally", TService::Page, 1, "1 skill for Tally"},
    {"NoRows", "Nobody Here", TService::Page, 0, "No skills found for Nobody Here"},
    {"NoName", "", TService::Page, 0, "No skills found"},
    {"ClosedUnanswered", "Tally", TService::Closes, 0, "No skills found for Tally"},
    {"SilentUntilTheLimit", "Tally", TService::Silent, 0, "No answer from the hiscore service"},
    {"NoConnection", "Tally", TService::Refuses, 0, "No answer from the hiscore service"},
};

void PrintTo(const TNoticeCase& Case, std::ostream* Out) {
    *Out << Case.Case;
}

// Reaches into Qt's private and platform headers, which carry no compatibility promise between Qt
// versions, so a Qt upgrade may break this function.
QPlatformAccessibility* PlatformAccessibility() {
    return QGuiApplicationPrivate::platformIntegration()->accessibility();
}

// The platform is told that a screen reader listens, as the AT-SPI bridge
// would, while this lives.
class TScreenReaderListening {
public:
    TScreenReaderListening() { PlatformAccessibility()->setActive(true); }
    ~TScreenReaderListening() { PlatformAccessibility()->setActive(false); }
    // Not copyable, because the destructor of a copy would switch accessibility off while the
    // first object still lives.
    TScreenReaderListening(const TScreenReaderListening&) = delete;
    TScreenReaderListening& operator=(const TScreenReaderListening&) = delete;
};

// A silent server holds the lookup until the idle limit, kept short here.
TNetLimits ShortIdleLimits() {
    TNetLimits Limits = TestLimits();
    Limits.IdleTimeout = TTestLimits::ShortTimeout;
    return Limits;
}

class TForm1LookupNotice : public testing::TestWithParam<TNoticeCase> {
protected:
    std::unique_ptr<TForm1> Form = ShowForm();

    // The notification's message at each of its shows during a lookup of the
    // case, after one lookup before it.
    std::vector<QString> MessagesShownDuringLookup(bool ScreenReader) {
        const TNoticeCase& Case = GetParam();
        LookupWithReply(*Form, HiscorePage(NumberedRows(2)));
        std::vector<QString> Shown;
        struct TShowRecorder : QObject {
            std::vector<QString>& Messages;
            explicit TShowRecorder(std::vector<QString>& Shown) : Messages(Shown) {}
            bool eventFilter(QObject* Watched, QEvent* Event) override {
                if (Event->type() == QEvent::Show)
                    Messages.push_back(static_cast<TNotification*>(Watched)->Message());
                return false;
            }
        } Recorder(Shown);
        Form->ntfLookup->installEventFilter(&Recorder);
        Form->strUsername->setText(QString::fromUtf8(Case.Name));
        std::optional<TScreenReaderListening> Listening;
        if (ScreenReader)
            Listening.emplace();
        switch (Case.Service) {
        case TService::Page:
            LookupWithReply(*Form, HiscorePage(NumberedRows(Case.Rows)));
            break;
        case TService::Closes:
            LookupWithReply(*Form, "");
            break;
        case TService::Silent: {
            TScriptedServer Server(std::string{}, TScriptedServer::TAfterScript::KeepOpen);
            PointLookupAt(*Form, Server, ShortIdleLimits());
            Form->btnLookup->Click();
            break;
        }
        case TService::Refuses:
            LookupRefused(*Form);
            break;
        }
        Form->ntfLookup->removeEventFilter(&Recorder);
        return Shown;
    }
};

// Orca speaks a notification when it is shown: while a screen reader listens,
// each lookup shows it as it begins, naming the player, and anew when it
// ends, named by what came; it stays out of sight and out of the way. Where
// the service gave no answer at all, the user hears that rather than that
// the player has no skills.
TEST_P(TForm1LookupNotice, IsShownAtTheStartAndNamedByWhatCameAtTheEnd) {
    const TNoticeCase& Case = GetParam();
    const QString Name = QString::fromUtf8(Case.Name);
    const std::vector<QString> Expected{Name.isEmpty() ? QStringLiteral("Looking up")
                                                       : QStringLiteral("Looking up ") + Name,
                                        QString::fromUtf8(Case.Message)};
    EXPECT_EQ(MessagesShownDuringLookup(true), Expected);
    EXPECT_TRUE(Form->ntfLookup->isVisible());
    QAccessibleInterface* Notice = Accessible(Form->ntfLookup);
    ASSERT_NE(Notice, nullptr);
    EXPECT_EQ(Notice->role(), QAccessible::Notification);
    EXPECT_GE(Accessible(Form.get())->indexOfChild(Notice), 0);
    EXPECT_EQ(Notice->text(QAccessible::Name), QString::fromUtf8(Case.Message));
    EXPECT_TRUE(Form->ntfLookup->size().isEmpty());
    EXPECT_EQ(Form->ntfLookup->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(Form->ntfLookup->testAttribute(Qt::WA_TransparentForMouseEvents));
}

// With nobody listening, showing it anew would tell no one (and cost a round
// trip to the display server); it stays shown, named by what came, for a
// screen reader started later.
TEST_P(TForm1LookupNotice, WithoutAScreenReaderStaysShownNamedByWhatCame) {
    const TNoticeCase& Case = GetParam();
    EXPECT_TRUE(MessagesShownDuringLookup(false).empty());
    EXPECT_TRUE(Form->ntfLookup->isVisible());
    QAccessibleInterface* Notice = Accessible(Form->ntfLookup);
    ASSERT_NE(Notice, nullptr);
    EXPECT_EQ(Notice->text(QAccessible::Name), QString::fromUtf8(Case.Message));
}

INSTANTIATE_TEST_SUITE_P(Outcomes, TForm1LookupNotice, testing::ValuesIn(NoticeCases),
                         [](const auto& Info) { return std::string(Info.param.Case); });

// --- With a screen reader listening ----------------------------------------------------

std::vector<QAccessible::Event> SeenEvents;
// Qt's update handler is a plain function pointer that cannot capture a fixture, so the watched
// object and the event list live at file level. A test sets this to the widget it cares about, and
// TearDown resets both.
QObject* SeenFrom = nullptr;

void RecordEvent(QAccessibleEvent* Event) {
    if (Event->object() == SeenFrom)
        SeenEvents.push_back(Event->type());
}

// Qt tells the update handler only while a screen reader listens; the platform
// is told that one does, as the AT-SPI bridge would, for one test at a time.
class TForm1WithScreenReader : public testing::Test {
protected:
    std::unique_ptr<TForm1> Form = ShowForm();

    void SetUp() override {
        LookupWithReply(*Form, HiscorePage(NumberedRows(3)));
        QTest::keyClicks(Form->strUsername, "Fenlow");
        QAccessible::installUpdateHandler(RecordEvent);
        PlatformAccessibility()->setActive(true);
        ASSERT_TRUE(QAccessible::isActive());
    }
    void TearDown() override {
        PlatformAccessibility()->setActive(false);
        QAccessible::installUpdateHandler(nullptr);
        SeenFrom = nullptr;
        SeenEvents.clear();
    }
};

// The row a key moves to is read only while the grid keeps the focus.
TEST_F(TForm1WithScreenReader, KeysMoveThroughTheGridWhichKeepsTheFocusUntilTab) {
    TabToGrid(*Form);
    QTest::keyClick(Form->gridHiscores, Qt::Key_Down);
    QTest::keyClick(Form->gridHiscores, Qt::Key_Down);
    EXPECT_EQ(Form->gridHiscores->Row(), 2);
    EXPECT_EQ(QApplication::focusWidget(), Form->gridHiscores);
    QTest::keyClick(Form->gridHiscores, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Form->strUsername);
    EXPECT_EQ(Form->strUsername->selectedText(), QStringLiteral("Fenlow"));
}

// Where the grid keeps the focus for the screen reader, the copy key and
// typing still work as they do once Tab reached it.
TEST_F(TForm1WithScreenReader, KeptFocusStillCopiesTheRowsAndTypesIntoTheNameBox) {
    TabToGrid(*Form);
    QTest::keyClick(Form->gridHiscores, Qt::Key_Down);
    ASSERT_EQ(QApplication::focusWidget(), Form->gridHiscores);
    QApplication::clipboard()->clear();
    QTest::keySequence(Form->gridHiscores, QKeySequence::Copy);
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("Skill\tLevel\tExp\nSkill 1\t1\t100\nSkill 2\t2\t200\n"
                             "Skill 3\t3\t300\n"));
    QTest::keyClick(Form->gridHiscores, 'x');
    EXPECT_EQ(QApplication::focusWidget(), Form->strUsername);
    EXPECT_EQ(Form->strUsername->text(), QStringLiteral("x"));
}

TEST_F(TForm1WithScreenReader, PressOnTheGridStillSendsTheFocusBack) {
    TabToGrid(*Form);
    QTest::mouseClick(Form->gridHiscores, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(QApplication::focusWidget(), Form->strUsername);
    EXPECT_EQ(Form->strUsername->selectedText(), QStringLiteral("Fenlow"));
}

// A selection event before the focus event makes Orca drop the focus: an empty
// box tells of none, however the focus arrives; a box with a name selects it.
struct TArrivalCase {
    const char* Case;
    // Brings the focus to the name box in one particular way; the test puts it on the grid
    // beforehand.
    void (*Arrive)(TForm1& Form);
};

const TArrivalCase ArrivalCases[] = {
    {"TabFromTheGrid", [](TForm1& Form) { QTest::keyClick(Form.gridHiscores, Qt::Key_Tab); }},
    {"Activation", [](TForm1& Form) { Form.FormActivate(Form); }},
};

void PrintTo(const TArrivalCase& Case, std::ostream* Out) {
    *Out << Case.Case;
}

// The base fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class TForm1NameBoxArrival : public TForm1WithScreenReader,
                             public testing::WithParamInterface<TArrivalCase> {};

// The selection and the text it covers, as the box tells them, are the
// whole name, and so is the one run of its text attributes, wherever asked:
// Orca 43 reads the text as runs, and one empty at each offset (as Qt's own
// line edit tells them) loses the last character.
TEST_P(TForm1NameBoxArrival, TellsOfASelectionOnlyWhenTheBoxHoldsText) {
    for (const QString& Name : {QString(), QStringLiteral("Brookfell")}) {
        SCOPED_TRACE(Name.toStdString());
        Form->strUsername->setText(Name);
        Form->gridHiscores->setFocus();
        SeenFrom = Form->strUsername;
        SeenEvents.clear();
        GetParam().Arrive(*Form);
        ASSERT_EQ(QApplication::focusWidget(), Form->strUsername);
        const bool Selected = std::find(SeenEvents.begin(), SeenEvents.end(),
                                        QAccessible::TextSelectionChanged) != SeenEvents.end();
        EXPECT_EQ(Selected, !Name.isEmpty());
        EXPECT_EQ(Form->strUsername->selectedText(), Name);
        QAccessibleTextInterface* Text = Accessible(Form->strUsername)->textInterface();
        ASSERT_NE(Text, nullptr);
        ASSERT_EQ(Text->characterCount(), Name.size());
        ASSERT_EQ(Text->selectionCount(), Name.isEmpty() ? 0 : 1);
        if (Name.isEmpty())
            continue;
        int Start = -1;
        int End = -1;
        Text->selection(0, &Start, &End);
        EXPECT_EQ(Text->text(Start, End), Name);
        for (const int Offset : {0, static_cast<int>(Name.size()) - 1}) {
            Text->attributes(Offset, &Start, &End);
            EXPECT_EQ(Text->text(Start, End), Name) << "run at " << Offset;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, TForm1NameBoxArrival, testing::ValuesIn(ArrivalCases),
                         [](const auto& Info) { return std::string(Info.param.Case); });

// --- A grid of many rows ------------------------------------------------------------

class TAccessibleLargeGrid : public testing::Test {
protected:
    TAccessibleLargeGrid() {
        // Runs after the members below are initialised, so the interfaces exist before the grid
        // gets its size and have to read the counts afresh. No header row is set up here, so table
        // rows and grid rows have the same numbers, unlike in the form's grid.
        Grid.SetColCount(ResultColumns);
        Grid.SetRowCount(ManyRows);
        Grid.SetCells(2, ManyRows - 1, QStringLiteral("last"));
    }

    // Must stay ahead of the two members below, which are made from it.
    TRzStringGrid Grid;
    QAccessibleInterface* Interface = Accessible(&Grid);
    QAccessibleTableInterface* Table = Interface->tableInterface();
};

TEST_F(TAccessibleLargeGrid, ReachesItsLastCellByPositionAndAsAChild) {
    EXPECT_EQ(Table->rowCount(), ManyRows);
    ASSERT_EQ(Interface->childCount(), ManyRows * ResultColumns);
    QAccessibleInterface* Last = Table->cellAt(ManyRows - 1, 2);
    ASSERT_NE(Last, nullptr);
    EXPECT_EQ(Last->text(QAccessible::Name), QStringLiteral("last"));
    // The last child is number 299,999, and it has to be the same interface that cellAt returns
    // for that position.
    EXPECT_EQ(Interface->child(ManyRows * ResultColumns - 1), Last);
    EXPECT_EQ(Interface->indexOfChild(Last), ManyRows * ResultColumns - 1);
    EXPECT_TRUE(Last->state().offscreen);
    EXPECT_FALSE(Table->cellAt(0, 0)->state().offscreen);
    EXPECT_EQ(Table->cellAt(ManyRows, 0), nullptr);
}

// The offscreen platform runs no accessibility bridge, so Qt forwards no events
// to the table; the change is handed over as the bridge's dispatch would.
TEST_F(TAccessibleLargeGrid, ModelChangeDropsTheCellsLeftOutsideTheGrid) {
    // Ids are kept instead of pointers, because the cell that is cut is deleted by the model
    // change and its pointer could not be used afterwards. Looking up an id that is gone gives
    // null.
    const QAccessible::Id Kept = QAccessible::uniqueId(Table->cellAt(1, 2));
    const QAccessible::Id Cut = QAccessible::uniqueId(Table->cellAt(ManyRows - 1, 2));
    // Leaves rows 0 and 1, so the cell in row 1 is the last one kept and the one in row 99,999
    // falls outside.
    Grid.SetRowCount(2);
    QAccessibleTableModelChangeEvent Change(&Grid, QAccessibleTableModelChangeEvent::ModelReset);
    Table->modelChange(&Change);

    EXPECT_EQ(QAccessible::accessibleInterface(Cut), nullptr);
    EXPECT_EQ(QAccessible::accessibleInterface(Kept), Table->cellAt(1, 2));
    // Growing the grid again makes the position valid once more: a working interface has to be
    // returned, and the text stored there before the cut has to be readable still.
    Grid.SetRowCount(ManyRows);
    QAccessibleInterface* Again = Table->cellAt(ManyRows - 1, 2);
    ASSERT_NE(Again, nullptr);
    EXPECT_EQ(Again->text(QAccessible::Name), QStringLiteral("last"));
}

} // namespace
