/*
 * Drives a shown TForm1 with synthetic mouse, key, clipboard and accessibility input, and checks
 * the outcome: window position, focus, name box text, grid rows, pointer shape, opened links and
 * exit code. Each test gets its own window from ShowForm. Tests that look something up first aim
 * the form at a loopback TScriptedServer, then judge the lookup by the server's connection count
 * and request text and by the grid's row count, which includes the header row. The queued-input
 * tests post events and dispatch them together, so that later input is already waiting when the
 * first event starts a lookup. Parameterised tests take their cases from tables whose names become
 * part of the test names.
 */
#include "GuiTestSupport.h"
#include "support/TRefusedPort.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QWindow>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>

namespace {

// The two axes differ, so a window that moved along one axis only, or with the axes swapped, would
// fail.
constexpr QPoint DragDistance{30, 20};
constexpr QSize ClickableLinkSize{40, 13};

// --- Dragging -----------------------------------------------------------------

struct TDragPlace {
    // Both the object name used to find the control and the start of the test's name, so it may
    // hold only letters, digits and underscores.
    const char* Name;
    // QPoint(0, 0) is the null point, so a case cannot ask for the control's top left corner.
    QPoint At; // a null point stands for the control's centre
    bool Moves;
};

const TDragPlace DragPlaces[] = {
    {"Form1", BareSurfacePoint, true}, {"lblTitle", {}, true},
    {"gridHiscores", {}, true},        {"cmdExit", {}, false},
    {"btnLookup", {}, false},          {"strUsername", {}, false},
    {"RzURLLabel1", {}, false},
};

class TForm1Drag : public testing::TestWithParam<std::tuple<TDragPlace, Qt::MouseButton>> {};

// Presses, moves and releases on one control, then compares the window's position with the one
// read before the press. A window that starts at (100, 100) must end at (130, 120) if the place
// drags and stay at (100, 100) if not. The release adds no distance of its own.
TEST_P(TForm1Drag, MovesTheWindowOnlyFromTheSurfaceTheTitleAndTheGrid) {
    const auto& [Place, Button] = GetParam();
    auto Form = ShowForm();
    // findChild searches descendants only, so the form itself has to be matched by its own name
    // first.
    QWidget* Target = Form->objectName() == QLatin1String(Place.Name)
                          ? Form.get()
                          : Form->findChild<QWidget*>(Place.Name);
    ASSERT_NE(Target, nullptr);
    const QPoint At = Place.At.isNull() ? Target->rect().center() : Place.At;
    const QPoint Start = Form->pos();

    QTest::mousePress(Target, Button, {}, At);
    QTest::mouseMove(Target, At + DragDistance);
    QTest::mouseRelease(Target, Button, {}, At + DragDistance);

    EXPECT_EQ(Form->pos(), Place.Moves ? Start + DragDistance : Start);
}

// Seven places with three buttons each give 21 tests.
INSTANTIATE_TEST_SUITE_P(EveryPlaceAndButton, TForm1Drag,
                         testing::Combine(testing::ValuesIn(DragPlaces),
                                          testing::Values(Qt::LeftButton, Qt::RightButton,
                                                          Qt::MiddleButton)),
                         [](const auto& Info) {
                             // GoogleTest needs unique names: "cmdExit" with the right button
                             // becomes "cmdExitRight". A button other than left or right is
                             // labelled "Middle", so a fourth one needs its own branch here or its
                             // names would clash.
                             const Qt::MouseButton Button = std::get<1>(Info.param);
                             return std::string(std::get<0>(Info.param).Name) +
                                    (Button == Qt::LeftButton    ? "Left"
                                     : Button == Qt::RightButton ? "Right"
                                                                 : "Middle");
                         });

// --- Focus and keys -----------------------------------------------------------

class TForm1Focus : public testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so no focus or typed text carries over from
    // one test to the next.
    std::unique_ptr<TForm1> Form = ShowForm();

    // The selection must equal the whole name, not just part of it, so that the next key typed
    // replaces it.
    void ExpectNameBoxFocusedWithNameSelected(const QString& Name) {
        EXPECT_EQ(QApplication::focusWidget(), Form->strUsername);
        EXPECT_EQ(Form->strUsername->selectedText(), Name);
    }
};

TEST_F(TForm1Focus, NameBoxHasTheFocusOnceShown) {
    EXPECT_EQ(QApplication::focusWidget(), Form->strUsername);
}

TEST_F(TForm1Focus, TabFromTheNameBoxReachesTheGrid) {
    // The test has no expectation of its own and relies on TabToGrid to report a focus that does
    // not arrive.
    TabToGrid(*Form);
}

TEST_F(TForm1Focus, ReactivationPutsTheFocusBackInTheNameBox) {
    QTest::keyClicks(Form->strUsername, "Fenlow");
    // The focus has to leave the name box first; otherwise finding it there at the end would prove
    // nothing about reactivation.
    TabToGrid(*Form);
    QWidget Other;
    Other.show();
    Other.activateWindow();
    // Activation is asynchronous. Without this wait the form might never have lost its active
    // state, and activating it again would change nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Other, WindowWaitMs));
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get(), WindowWaitMs));
    ExpectNameBoxFocusedWithNameSelected("Fenlow");
}

TEST_F(TForm1Focus, PressOnTheGridWithAnyButtonSendsTheFocusBackWithTheNameSelected) {
    QTest::keyClicks(Form->strUsername, "Fenlow");
    for (Qt::MouseButton Button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        SCOPED_TRACE(Button);
        // Each pass ends with the focus in the name box, so it has to be moved to the grid again
        // before the next button is tried.
        TabToGrid(*Form);
        QTest::mouseClick(Form->gridHiscores, Button, {}, QPoint(20, 10));
        ExpectNameBoxFocusedWithNameSelected("Fenlow");
    }
}

TEST_F(TForm1Focus, MovingTheCurrentCellSendsTheFocusBackWithTheNameSelected) {
    // The lookup supplies rows to move through: three results and the header make four, and Down
    // then takes the current cell from row 0 to row 1.
    LookupWithReply(*Form, HiscorePage(NumberedRows(3)));
    QTest::keyClicks(Form->strUsername, "Fenlow");
    TabToGrid(*Form);
    QTest::keyClick(Form->gridHiscores, Qt::Key_Down);
    EXPECT_EQ(Form->gridHiscores->Row(), 1);
    ExpectNameBoxFocusedWithNameSelected("Fenlow");
}

TEST_F(TForm1Focus, NameBoxKeepsTwelveOfThirteenTypedCharacters) {
    // The thirteenth character, M, is the one refused; the twelve before it stay as typed.
    QTest::keyClicks(Form->strUsername, "ABCDEFGHIJKLM");
    EXPECT_EQ(Form->strUsername->text(), QStringLiteral("ABCDEFGHIJKL"));
}

TEST_F(TForm1Focus, EnterRunsTheLookupToTheEndBeforeTheBoxGetsTheKey) {
    // The server has to be listening and the form aimed at it before Enter is pressed, since the
    // key starts the lookup.
    TScriptedServer Server(HiscorePage(NumberedRows(3)), TScriptedServer::TAfterScript::Close);
    PointLookupAt(*Form, Server);
    QTest::keyClicks(Form->strUsername, "Fenlow");
    // Stays at -1 if the box never reports Enter, which tells that failure apart from a grid that
    // is not yet filled.
    int RowsWhenBoxGotEnter = -1;
    QObject::connect(Form->strUsername, &QLineEdit::returnPressed, Form.get(),
                     [&] { RowsWhenBoxGotEnter = Form->gridHiscores->RowCount(); });

    QTest::keyClick(Form->strUsername, Qt::Key_Return);

    EXPECT_EQ(Server.Connections(), 1);
    EXPECT_NE(Server.Request().find("user1=Fenlow HTTP/1.1"), std::string::npos);
    // Four rows, the header and three results, were already there when the box emitted
    // returnPressed, so the lookup had finished before the key reached the box.
    EXPECT_EQ(RowsWhenBoxGotEnter, 4);
    EXPECT_EQ(Form->gridHiscores->Cells(0, 1), QStringLiteral("Skill 1"));
}

TEST_F(TForm1Focus, EnterInAnEmptyBoxLooksUpTheEmptyName) {
    TScriptedServer Server(HiscorePage({}), TScriptedServer::TAfterScript::Close);
    PointLookupAt(*Form, Server);
    // Key_Enter is the keypad's key, while the other tests press Key_Return; both have to start a
    // lookup.
    QTest::keyClick(Form->strUsername, Qt::Key_Enter);
    EXPECT_EQ(Server.Connections(), 1);
    EXPECT_NE(Server.Request().find("user1= HTTP/1.1"), std::string::npos);
}

TEST_F(TForm1Focus, OtherKeysDoNotLookUp) {
    TScriptedServer Server(HiscorePage({}), TScriptedServer::TAfterScript::Close);
    PointLookupAt(*Form, Server);
    QTest::keyClicks(Form->strUsername, "Fenlow");
    // Tab moves the focus on to the grid, which is why the Escape after it is sent there.
    QTest::keyClick(Form->strUsername, Qt::Key_Tab);
    QTest::keyClick(Form->gridHiscores, Qt::Key_Escape);
    EXPECT_EQ(Server.Connections(), 0);
}

// --- Input made while a lookup waits ----------------------------------------------

// Input stamps, in milliseconds of the platform's clock: the trigger's, and
// the step between two events made one after the other.
constexpr quint64 TriggerStamp = 10'000;
// Five steps either side of the trigger give stamps from 9'950 to 10'050. They must stay above 0,
// because 0 stands for an event without a time.
constexpr quint64 StampStep = 10;

// A lookup of LookupPause against a loopback server, begun by the first of the
// input events posted; the rest waits in the queue behind it, as input made
// while the lookup runs does, and reaches the application during the lookup
// as posted events (Qt's accessibility bridge hands keys on that way).
class TForm1QueuedInput : public testing::Test {
protected:
    // Long enough for the timers set at a quarter and a half of it, 75 and 150 ms, to fire while
    // the lookup still waits.
    static constexpr std::chrono::milliseconds LookupPause{300};

    std::unique_ptr<TForm1> Form = ShowForm();
    TScriptedServer Server{{{HiscorePage(NumberedRows(3)), LookupPause}},
                           TScriptedServer::TAfterScript::Close};

    void SetUp() override {
        PointLookupAt(*Form, Server);
        // The name at the time of the trigger is "Fen"; letters queued behind the trigger extend
        // it later, so the request shows which of the two was sent.
        QTest::keyClicks(Form->strUsername, "Fen");
    }

public:
    // Stamp 0: no time, as on the copies the accessibility bridge hands on.
    void PostKey(Qt::Key Key, const QString& Text, quint64 Stamp = 0, bool Repeat = false) {
        // Posts a press and its release, always to the name box, whatever has the focus.
        for (QEvent::Type Type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            auto* Event = new QKeyEvent(Type, Key, Qt::NoModifier, Text, Repeat);
            Event->setTimestamp(Stamp);
            // postEvent takes ownership and deletes the event after delivery, so it must be on the
            // heap and must not be touched after this call.
            QCoreApplication::postEvent(Form->strUsername, Event);
        }
    }
    void PostEnter(quint64 Stamp = 0, bool Repeat = false) {
        PostKey(Qt::Key_Return, QStringLiteral("\r"), Stamp, Repeat);
    }
    void PostMouse(QWidget* Widget, QEvent::Type Type) {
        const QPointF Centre = QRectF(Widget->rect()).center();
        // By Qt's convention the last but one argument lists the buttons still held after the
        // event, so a release carries none while a press carries the left one.
        QCoreApplication::postEvent(
            Widget,
            new QMouseEvent(Type, Centre, Widget->mapToGlobal(Centre), Qt::LeftButton,
                            Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                            Qt::NoModifier));
    }
    void PostClick(QWidget* Widget) {
        PostMouse(Widget, QEvent::MouseButtonPress);
        PostMouse(Widget, QEvent::MouseButtonRelease);
    }
    // Dispatches whatever is queued, in posting order. The first trigger runs its lookup inside
    // this call, with the remaining events still waiting behind it.
    void Deliver() { QCoreApplication::sendPostedEvents(); }
    // The functions in the case table are not members of the fixture, so they cannot reach the
    // protected form except through here.
    TForm1& Window() { return *Form; }
};

// Triggers that wait behind the lookup: each would run one more, however it
// reaches the window, and none may. Keys typed among them still arrive, in
// order, as text in the name box.
struct TQueuedTriggerCase {
    const char* Name;
    // Called twice per test, once after "l" and once after "o", so a case that queues three Enters
    // contributes six. Being a plain function pointer, it accepts only lambdas without captures.
    void (*Queue)(TForm1QueuedInput& Test);
    // Sent once the lookup has ended (or nullptr).
    void (*After)(TForm1QueuedInput& Test);
};

// Enter held down: the platform's repeats of it, as they come.
void PostEnterRepeats(TForm1QueuedInput& Test) {
    // Each round posts a press and a release, both flagged as repeats and without a time. The same
    // function serves as Queue and After, since a key still held when the lookup ends must not
    // start another one.
    for (int Repeat = 0; Repeat < 12; ++Repeat)
        Test.PostEnter(0, true);
}

const TQueuedTriggerCase QueuedTriggerCases[] = {
    // As Qt's accessibility bridge hands keys on: copies without a time.
    {"EntersHandedOnWithoutATime",
     [](TForm1QueuedInput& Test) {
         for (int Enter = 0; Enter < 3; ++Enter)
             Test.PostEnter();
     },
     nullptr},
    {"EntersMadeWhileItRan",
     [](TForm1QueuedInput& Test) {
         // Stamps run from 10'010 to 10'050, all later than the trigger's 10'000.
         for (quint64 Enter = 1; Enter <= 5; ++Enter)
             Test.PostEnter(TriggerStamp + Enter * StampStep);
     },
     nullptr},
    // The trigger handled late (the process stalled): Enters made before its
    // handling carry stamps long before the lookup's end.
    {"EntersMadeBeforeALateTrigger",
     [](TForm1QueuedInput& Test) {
         // Stamps run from 9'990 down to 9'950, so these Enters are older than the trigger
         // although they are queued behind it.
         for (quint64 Enter = 1; Enter <= 5; ++Enter)
             Test.PostEnter(TriggerStamp - Enter * StampStep);
     },
     nullptr},
    {"KeyRepeatsOfAHeldEnter", PostEnterRepeats, PostEnterRepeats},
    {"LookupClicks",
     [](TForm1QueuedInput& Test) {
         Test.PostClick(Test.Window().btnLookup);
         Test.PostClick(Test.Window().btnLookup);
     },
     nullptr},
    {"LookupPressedWhileItRanAndReleasedAfter",
     [](TForm1QueuedInput& Test) {
         // Only half a click is queued during the lookup. The release sent by After must not
         // complete it into a click that runs a lookup.
         Test.PostMouse(Test.Window().btnLookup, QEvent::MouseButtonPress);
     },
     [](TForm1QueuedInput& Test) {
         Test.PostMouse(Test.Window().btnLookup, QEvent::MouseButtonRelease);
     }},
};

class TForm1QueuedTrigger : public TForm1QueuedInput,
                            public testing::WithParamInterface<TQueuedTriggerCase> {};

// Queues trigger, l, case, o, case, w and delivers them in one go. One connection asking for "Fen"
// shows that the first Enter ran before the letters arrived and that the others ran nothing; the
// text "Fenlow" shows that no letter was lost or moved.
TEST_P(TForm1QueuedTrigger, RunsNoLookupAndTypedKeysKeepTheirOrder) {
    const TQueuedTriggerCase& Case = GetParam();
    PostEnter(TriggerStamp);
    PostKey(Qt::Key_L, QStringLiteral("l"));
    Case.Queue(*this);
    PostKey(Qt::Key_O, QStringLiteral("o"));
    Case.Queue(*this);
    PostKey(Qt::Key_W, QStringLiteral("w"));
    Deliver();
    if (Case.After != nullptr) {
        Case.After(*this);
        // The first Deliver has returned by now, so these events meet a window whose lookup is
        // over.
        Deliver();
    }
    // The server has to be idle before its counters are read; a further connection could otherwise
    // go uncounted.
    ASSERT_TRUE(Server.WaitUntilIdle(TScriptedServer::RequestWaitTimeout));
    EXPECT_EQ(Server.Connections(), 1);
    EXPECT_NE(Server.Request().find("user1=Fen HTTP/1.1"), std::string::npos);
    EXPECT_EQ(Form->strUsername->text(), QStringLiteral("Fenlow"));
    EXPECT_EQ(Form->gridHiscores->RowCount(), 4);

    // A trigger made after the lookup ended runs one, with the name as it is then.
    PostEnter(TriggerStamp + 60'000);
    Deliver();
    ASSERT_TRUE(Server.WaitUntilIdle(TScriptedServer::RequestWaitTimeout));
    // The count is cumulative: the first lookup and this one. It also guards against a window that
    // goes on ignoring Enter after a lookup.
    EXPECT_EQ(Server.Connections(), 2);
    EXPECT_NE(Server.Request().find("user1=Fenlow HTTP/1.1"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(EveryPath, TForm1QueuedTrigger, testing::ValuesIn(QueuedTriggerCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// X11 repeats a held key as a release and a press of the same moment, which
// Qt flags as a repeat only when it finds both queued together.
struct TEnterAgainCase {
    const char* Name;
    quint64 ReleasedAt;
    quint64 PressedAt;
    int Lookups;
};

// Equal stamps mark a repeat, so 20'000 and 20'000 run nothing, while a press 90 ms after the
// release is a new one. Two zero stamps are equal as well but carry no time, so that press must
// count as new.
const TEnterAgainCase EnterAgainCases[] = {
    {"PressAtTheMomentOfTheRelease", 20'000, 20'000, 0},
    {"PressAfterTheRelease", 20'000, 20'090, 1},
    {"NeitherTimed", 0, 0, 1},
};

class TForm1EnterAgain : public TForm1QueuedInput,
                         public testing::WithParamInterface<TEnterAgainCase> {};

TEST_P(TForm1EnterAgain, RunsALookupOnlyWhenPressedAnew) {
    const TEnterAgainCase& Case = GetParam();
    // Neither event has the repeat flag, so the stamps are all that can tell a held key from a new
    // press.
    QKeyEvent Release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    Release.setTimestamp(Case.ReleasedAt);
    // sendEvent delivers before it returns and takes no ownership, so events on the stack will do
    // here, unlike those posted.
    QApplication::sendEvent(Form->strUsername, &Release);
    QKeyEvent Press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    Press.setTimestamp(Case.PressedAt);
    QApplication::sendEvent(Form->strUsername, &Press);
    ASSERT_TRUE(Server.WaitUntilIdle(TScriptedServer::RequestWaitTimeout));
    EXPECT_EQ(Server.Connections(), Case.Lookups);
}

INSTANTIATE_TEST_SUITE_P(Stamps, TForm1EnterAgain, testing::ValuesIn(EnterAgainCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Nothing is delivered by hand: the message loop hands out the queue. The first Enter's lookup
// runs to its end, as the four rows show, and the exit click then ends the loop with code 0,
// without the Enters before and behind it starting another lookup.
TEST_F(TForm1QueuedInput, ExitClickEndsTheProgramBeforeAnyOtherLookup) {
    PostEnter(TriggerStamp);
    PostEnter();
    PostClick(Form->cmdExit);
    PostEnter();
    EXPECT_EQ(RunMessageLoop(), 0);
    EXPECT_EQ(Server.Connections(), 1);
    EXPECT_EQ(Form->gridHiscores->RowCount(), 4);
}

// A screen reader's press action runs the command with no input event under
// way; the Enters queued behind it run none either.
TEST_F(TForm1QueuedInput, PressActionRunsOneLookupAndEntersQueuedBehindItNone) {
    // Qt keeps ownership of the interface, so it must not be deleted.
    QAccessibleInterface* Button = QAccessible::queryAccessibleInterface(Form->btnLookup);
    ASSERT_NE(Button, nullptr);
    ASSERT_NE(Button->actionInterface(), nullptr);
    Button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // These Enters carry no time, so they have to be dropped without comparing stamps.
    for (int Enter = 0; Enter < 3; ++Enter)
        PostEnter();
    Deliver();
    ASSERT_TRUE(Server.WaitUntilIdle(TScriptedServer::RequestWaitTimeout));
    EXPECT_EQ(Server.Connections(), 1);
    EXPECT_EQ(Form->gridHiscores->RowCount(), 4);
}

// What the window serves while the lookup waits (a timer, a repaint) and
// what reaches it in that time as a screen reader's press: the press runs no
// second lookup, and the repaint shows the grid as the command left it, cut
// to its first row. Input posted then arrives after the lookup, in order.
TEST_F(TForm1QueuedInput, ServesTimersAndRepaintsWhileItWaitsAndInputAfterItInOrder) {
    // This first lookup fills the grid to four rows. Only then can the second one be seen to cut
    // it to a single row while it waits.
    PostEnter();
    Deliver();
    ASSERT_EQ(Form->gridHiscores->RowCount(), 4);
    TRzStringGrid& Grid = *Form->gridHiscores;

    std::vector<std::string> Seen;
    // The row count added to each note dates it: 1 means during the second lookup, 4 means after
    // it.
    auto Note = [&](const std::string& What) {
        Seen.push_back(What + " at " + std::to_string(Grid.RowCount()) + " rows");
    };
    struct TInputRecorder : QObject {
        std::function<void(const std::string&)> Note;
        bool eventFilter(QObject*, QEvent* Event) override {
            if (Event->type() == QEvent::MouseButtonPress)
                Note("press");
            if (Event->type() != QEvent::KeyPress)
                return false;
            // The Enter that begins the lookup is not what waits.
            const auto* Key = static_cast<QKeyEvent*>(Event);
            if (Key->key() != Qt::Key_Return)
                Note("key " + Key->text().toStdString());
            // Returning false lets the event go on to the name box; the recorder only watches.
            return false;
        }
    } Recorder;
    Recorder.Note = Note;
    Form->strUsername->installEventFilter(&Recorder);
    std::set<int> RowsPainted;
    // Kept so that the wrapper below can still draw the cells, and so that the original handler
    // can be put back afterwards.
    const TRzStringGrid::TDrawCellEvent Draw = Grid.OnDrawCell;
    Grid.OnDrawCell = [&](TRzStringGrid& Sender, int ACol, int ARow, const QRect& Rect,
                          TGridDrawState State) {
        RowsPainted.insert(ARow);
        Draw(Sender, ACol, ARow, Rect, State);
    };
    // Fires at 75 ms, inside the 300 ms pause. The events posted here must wait until the lookup
    // ends, whereas Click() calls the command directly and must be turned away at once.
    QTimer::singleShot(LookupPause / 4, Form.get(), [&] {
        Note("timer");
        PostKey(Qt::Key_L, QStringLiteral("l"));
        PostMouse(Form->strUsername, QEvent::MouseButtonPress);
        PostMouse(Form->strUsername, QEvent::MouseButtonRelease);
        PostKey(Qt::Key_O, QStringLiteral("o"));
        Form->btnLookup->Click();
        // Forgets rows painted earlier, so the set holds only what is painted from here on.
        // update() merely schedules a repaint, which is why the result is read by a second timer.
        RowsPainted.clear();
        Grid.update();
    });
    // Fires at 150 ms, still within the pause. Row 0 alone is expected, since the grid is cut to
    // its header by then.
    QTimer::singleShot(LookupPause / 2, Form.get(), [&] {
        std::string Painted = "painted rows";
        for (int Row : RowsPainted)
            Painted += " " + std::to_string(Row);
        Note(Painted);
    });

    PostEnter();
    Deliver();
    // The wrapper refers to local variables while the form outlives this test body, so it has to
    // be removed before they go.
    Grid.OnDrawCell = Draw;
    Form->strUsername->removeEventFilter(&Recorder);

    const std::vector<std::string> Expected{"timer at 1 rows", "painted rows 0 at 1 rows",
                                            "key l at 4 rows", "press at 4 rows",
                                            "key o at 4 rows"};
    EXPECT_EQ(Seen, Expected);
    // One connection for the lookup that filled the grid and one for the lookup under test;
    // Click() added none.
    EXPECT_EQ(Server.Connections(), 2);
    EXPECT_EQ(Form->strUsername->text(), QStringLiteral("Fenlo"));
}

// --- What the name box takes ----------------------------------------------------

// Each character arrives as one key stroke, as a keyboard or input method
// delivers it: an astral character is one event carrying a surrogate pair.
void TypeCharacters(QWidget* Box, const QString& Text) {
    for (const char32_t CodePoint : Text.toUcs4()) {
        // One code point may take two UTF-16 units: U+1F9F6 becomes D83E DDF6, and both go into
        // the same event.
        const QString Character = QString::fromUcs4(&CodePoint, 1);
        QKeyEvent Press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, Character);
        QApplication::sendEvent(Box, &Press);
        QKeyEvent Release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, Character);
        QApplication::sendEvent(Box, &Release);
    }
}

void Paste(QWidget* Box, const QString& Text) {
    QApplication::clipboard()->setText(Text);
    QTest::keyClick(Box, Qt::Key_V, Qt::ControlModifier);
}

// Uses the view's own length instead of looking for a terminator, so text with an embedded U+0000
// comes through whole.
QString FromUcs4(std::u32string_view Text) {
    return QString::fromUcs4(Text.data(), static_cast<qsizetype>(Text.size()));
}

using namespace std::string_view_literals;

enum class TEntry { Typed, Pasted };

struct TNameCase {
    const char* Name;
    // A view made from a plain literal ends at the first null character; a case that contains
    // U+0000 needs the sv suffix to keep the rest.
    std::u32string_view Already; // typed before the entry
    TEntry Entry;
    std::u32string_view Entered;
    std::u32string_view Kept;
    const char* Sent; // the name as the request line carries it
};

// Macros rather than constants, because only literals can be joined to their neighbours by the
// compiler. The _SENT forms hold the same characters as percent-encoded UTF-8, four bytes each.
#define YARN U"\U0001F9F6"
#define AMPHORA U"\U0001F3FA"
#define YARN_SENT "%F0%9F%A7%B6"
#define AMPHORA_SENT "%F0%9F%8F%BA"
#define YARN_12 YARN YARN YARN YARN YARN YARN YARN YARN YARN YARN YARN YARN
#define YARN_12_SENT                                                                               \
    YARN_SENT YARN_SENT YARN_SENT YARN_SENT YARN_SENT YARN_SENT YARN_SENT YARN_SENT YARN_SENT      \
        YARN_SENT YARN_SENT YARN_SENT

// The limit counts characters, not UTF-16 units: twelve astral ones take 24 units and still fit.
// In the mixed case 3 + 1 + 3 + 1 + 4 makes twelve, so the "!" is refused. Control characters and
// line breaks are dropped before counting, so the six in front of "Potterywheels" use up no room
// and only its final "s" is lost.
const TNameCase NameCases[] = {
    {"TwelveAstralTypedThirteenthRefused", U"", TEntry::Typed, YARN_12 AMPHORA, YARN_12,
     YARN_12_SENT},
    {"TwelveAstralPastedThirteenthDropped", U"", TEntry::Pasted, YARN_12 AMPHORA, YARN_12,
     YARN_12_SENT},
    {"MixTypedUpToTheLimit", U"", TEntry::Typed, U"Tan" AMPHORA U"ner" YARN U"loom!",
     U"Tan" AMPHORA U"ner" YARN U"loom", "Tan" AMPHORA_SENT "ner" YARN_SENT "loom"},
    {"AstralTypedAsTheTwelfthCharacter", U"Glassblowe", TEntry::Typed, U"r" AMPHORA AMPHORA,
     U"Glassblower" AMPHORA, "Glassblower" AMPHORA_SENT},
    {"PasteStraddlingTheLimitKeepsWholeCharacters", U"", TEntry::Pasted,
     U"Glassblower" AMPHORA AMPHORA, U"Glassblower" AMPHORA, "Glassblower" AMPHORA_SENT},
    {"LongPasteIntoAPartlyFilledBox", U"Brook", TEntry::Pasted,
     U"fell" AMPHORA YARN AMPHORA YARN AMPHORA, U"Brookfell" AMPHORA YARN AMPHORA,
     "Brookfell" AMPHORA_SENT YARN_SENT AMPHORA_SENT},
    {"LineBreaksAndTabsDroppedFromAPaste", U"", TEntry::Pasted, U"Fen\r\nlow\tby\n", U"Fenlowby",
     "Fenlowby"},
    {"OtherControlsAndSeparatorsDroppedFromAPaste", U"", TEntry::Pasted,
     U"Ta\u0000l\u0007ly\u007F\u0085m\u2028a\u2029n"sv, U"Tallyman", "Tallyman"},
    {"DroppedControlsLeaveRoomForTheRest", U"", TEntry::Pasted, U"\r\n\r\n\r\nPotterywheels\t",
     U"Potterywheel", "Potterywheel"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failure would print the struct's raw bytes.
void PrintTo(const TNameCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class TForm1NameBox : public testing::TestWithParam<TNameCase> {
protected:
    std::unique_ptr<TForm1> Form = ShowForm();
};

// Enters the text as the case says, checks what the box kept, then presses Return to see that the
// same name goes out in the request.
TEST_P(TForm1NameBox, KeepsWholeCharactersOfOneLineUpToTwelveAndSendsThem) {
    const TNameCase& Case = GetParam();
    TypeCharacters(Form->strUsername, FromUcs4(Case.Already));
    if (Case.Entry == TEntry::Typed)
        TypeCharacters(Form->strUsername, FromUcs4(Case.Entered));
    else
        Paste(Form->strUsername, FromUcs4(Case.Entered));

    const QString Kept = FromUcs4(Case.Kept);
    EXPECT_EQ(Form->strUsername->text(), Kept);
    // Cursor positions count UTF-16 units, as size() does, so after twelve astral characters the
    // cursor stands at 24, not 12.
    EXPECT_EQ(Form->strUsername->cursorPosition(), Kept.size());
    EXPECT_FALSE(Form->strUsername->text().contains(QChar::ReplacementCharacter));

    TScriptedServer Server(HiscorePage({}), TScriptedServer::TAfterScript::Close);
    PointLookupAt(*Form, Server);
    QTest::keyClick(Form->strUsername, Qt::Key_Return);
    EXPECT_EQ(Server.Connections(), 1);
    // Including the text that follows the name pins its end; a longer name would not match.
    const std::string Expected = std::string("user1=") + Case.Sent + " HTTP/1.1\r\n";
    EXPECT_NE(Server.Request().find(Expected), std::string::npos) << Server.Request();
}

INSTANTIATE_TEST_SUITE_P(Entries, TForm1NameBox, testing::ValuesIn(NameCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(TForm1FullNameBox, RefusesACharacterTypedAtItsStartInsteadOfDroppingItsEnd) {
    auto Form = ShowForm();
    // Six letters and six astral characters fill the box exactly, so neither the typed X nor the
    // pasted YZ has room at the start.
    const QString Full = FromUcs4(U"Weaver" YARN YARN YARN YARN YARN YARN);
    TypeCharacters(Form->strUsername, Full);
    QTest::keyClick(Form->strUsername, Qt::Key_Home);
    TypeCharacters(Form->strUsername, QStringLiteral("X"));
    Paste(Form->strUsername, QStringLiteral("YZ"));
    EXPECT_EQ(Form->strUsername->text(), Full);
    // Replacing a selection frees its room.
    Form->strUsername->setSelection(0, 6);
    // Selecting "Weaver" frees six places. Without its line break the paste begins with "Dyerof",
    // which fills them, and the rest is dropped instead of pushing out the characters behind the
    // selection.
    Paste(Form->strUsername, FromUcs4(U"Dyer\nof" AMPHORA U"silk"));
    EXPECT_EQ(Form->strUsername->text(), FromUcs4(U"Dyerof" YARN YARN YARN YARN YARN YARN));
}

#undef YARN
#undef AMPHORA
#undef YARN_SENT
#undef AMPHORA_SENT
#undef YARN_12
#undef YARN_12_SENT

// --- The busy pointer --------------------------------------------------------------

// The shape the pointer has over the window of Widget.
Qt::CursorShape PointerShape(const QWidget& Widget) {
    // The shape is read from the native window, and windowHandle() is null until that exists, so
    // the widget's window must have been shown.
    return Widget.window()->windowHandle()->cursor().shape();
}

enum class TOutcome { Rows, NoRows, NoConnection, Exception };

struct TBusyCase {
    const char* Name;
    TOutcome Outcome;
};

const TBusyCase BusyCases[] = {
    {"Rows", TOutcome::Rows},
    {"NoRows", TOutcome::NoRows},
    {"NoConnection", TOutcome::NoConnection},
    {"Exception", TOutcome::Exception},
};

void PrintTo(const TBusyCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class TForm1BusyPointer : public testing::TestWithParam<TBusyCase> {
protected:
    std::unique_ptr<TForm1> Form = ShowForm();
};

TEST_P(TForm1BusyPointer, ShowsWhileTheLookupBlocksAndIsGoneAfterIt) {
    const TOutcome Outcome = GetParam().Outcome;
    const Qt::CursorShape Before = PointerShape(*Form);
    // If the pointer were already the busy one, finding it unchanged at the end would prove
    // nothing.
    ASSERT_NE(Before, Qt::WaitCursor);
    TScriptedServer Server(
        HiscorePage(Outcome == TOutcome::NoRows ? std::vector<RawHSDat>{} : NumberedRows(3)),
        TScriptedServer::TAfterScript::Close);
    TRefusedPort Refused;
    // The endpoint is moved into the lookup object below, so the port and the reply hook have to
    // be set before that.
    THiscoresEndpoint Endpoint = Server.Endpoint(TestLimits());
    if (Outcome == TOutcome::NoConnection)
        Endpoint.Port = Refused.Port();
    int Replies = 0;
    std::optional<Qt::CursorShape> DuringLookup;
    // Runs while the lookup is still under way, which makes it the place to sample the pointer. It
    // refers to local variables and stays with the form's lookup object, so no lookup may run once
    // the test body has returned.
    Endpoint.OnReply = [&](const std::string&) {
        ++Replies;
        DuringLookup = PointerShape(*Form);
        if (Outcome == TOutcome::Exception)
            throw std::runtime_error("Lookup failed");
    };
    Form->hsLookup = std::make_unique<THiscores>(std::move(Endpoint));
    Form->hsLookup->SetHiscoresURL(TForm1::HiscoresURLPath);
    {
        // Must be in place before the key is pressed, because in the exception case the message
        // box comes up while that key is being handled.
        TModalBoxCloser Boxes;
        QTest::keyClick(Form->strUsername, Qt::Key_Return);
        EXPECT_EQ(Boxes.Seen().size(), Outcome == TOutcome::Exception ? 1u : 0u);
    }
    if (Outcome == TOutcome::NoConnection) {
        // With a refused port the hook never runs and DuringLookup stays empty, so the pointer can
        // be checked only before and after.
        EXPECT_EQ(Replies, 0);
    } else {
        EXPECT_EQ(Replies, 1);
        EXPECT_EQ(DuringLookup, Qt::WaitCursor);
    }
    EXPECT_EQ(PointerShape(*Form), Before);
    // The application's pointer as a whole is left alone.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // The window takes keys as before.
    QTest::keyClicks(Form->strUsername, "ab");
    EXPECT_TRUE(Form->strUsername->text().endsWith(QStringLiteral("ab")));
}

INSTANTIATE_TEST_SUITE_P(Outcomes, TForm1BusyPointer, testing::ValuesIn(BusyCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// --- Ending -------------------------------------------------------------------

TEST(TForm1Exit, ExitButtonEndsTheMessageLoopWithCodeZero) {
    auto Form = ShowForm();
    // The click comes before the loop is running, so the request to end must still take effect
    // once it starts.
    QTest::mouseClick(Form->cmdExit, Qt::LeftButton);
    EXPECT_EQ(RunMessageLoop(), 0);
}

TEST(TForm1Exit, QuitKeyEndsTheMessageLoopWithCodeZero) {
    auto Form = ShowForm();
    QTest::keyClick(Form->strUsername, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(RunMessageLoop(), 0);
}

TEST(TForm1Exit, ClosingTheWindowEndsTheMessageLoopWithCodeZero) {
    auto Form = ShowForm();
    // The platform ends the application only for a window closed while the loop runs.
    QTimer::singleShot(0, Form.get(), &QWidget::close);
    EXPECT_EQ(RunMessageLoop(), 0);
}

// --- Link -----------------------------------------------------------------------

struct TLinkCase {
    const char* URL;
    const char* Caption;
    const char* Opens; // empty: nothing is opened
};

const TLinkCase LinkCases[] = {
    {"https://tallybrook.example.org/", "tallybrook.example.org",
     "https://tallybrook.example.org/"},
    {"   ", "tallybrook.example.org/about", "http://tallybrook.example.org/about"},
    {"", "https://example.org/caption", "https://example.org/caption"},
    {"", "", ""},
    {" ", "  ", ""},
};

class TForm1Link : public testing::Test {
protected:
    TForm1Link() {
        // Qt calls the handler's slot by its name, so "Open" has to match a slot of the recorder.
        // The destructor must list the same schemes.
        for (const char* Scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(Scheme, &Recorder, "Open");
    }
    // The body runs before the members are destroyed, so Qt lets go of the handlers while the
    // recorder still exists.
    ~TForm1Link() override {
        for (const char* Scheme : {"http", "https"})
            QDesktopServices::unsetUrlHandler(Scheme);
    }

    // The addresses handed on to the platform, which (offscreen, without a
    // browser) logs each one it cannot open.
    QStringList PlatformOpens() const {
        return QtMessages.Messages().filter(QStringLiteral("QPlatformServices::openUrl"));
    }

    // Declared first, so it is already recording when the form is built and goes on until the form
    // is gone.
    TQtMessageRecorder QtMessages;
    TUrlRecorder Recorder;
    std::unique_ptr<TForm1> Form = ShowForm();
};

class TForm1LinkTarget : public TForm1Link, public testing::WithParamInterface<TLinkCase> {};

TEST_P(TForm1LinkTarget, LeftClickOpensTheURLOrElseTheCaption) {
    const TLinkCase& Case = GetParam();
    TRzURLLabel& Link = *Form->RzURLLabel1;
    Link.SetURL(Case.URL);
    Link.SetCaption(Case.Caption);
    // A blank caption would size the label to nothing, leaving no place to click.
    Link.SetAutoSize(false);
    // With automatic sizing off, the label keeps this size and the click at (1, 1) lands inside it
    // whatever the caption.
    Link.resize(ClickableLinkSize);
    int Clicks = 0;
    Link.OnClick = [&](TRzURLLabel&) { ++Clicks; };

    QTest::mouseClick(&Link, Qt::LeftButton, {}, QPoint(1, 1));

    // The click is reported even when there is nothing to open.
    EXPECT_EQ(Clicks, 1);
    const bool Opens = *Case.Opens != '\0';
    // Has to stop the test on a mismatch, because front() below needs an entry. The link counts as
    // visited only if an address was opened.
    ASSERT_EQ(Recorder.Opened.size(), Opens ? 1 : 0);
    EXPECT_EQ(Link.Visited(), Opens);
    if (Opens) {
        EXPECT_EQ(Recorder.Opened.front(), QUrl(Case.Opens));
    }
    // Nor did a blank address go past the handlers to the platform.
    EXPECT_EQ(PlatformOpens(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Targets, TForm1LinkTarget, testing::ValuesIn(LinkCases));

TEST_F(TForm1Link, OtherButtonsAndAReleaseOutsideOpenNothing) {
    TRzURLLabel& Link = *Form->RzURLLabel1;
    QTest::mouseClick(&Link, Qt::RightButton, {}, QPoint(1, 1));
    QTest::mouseClick(&Link, Qt::MiddleButton, {}, QPoint(1, 1));
    QTest::mousePress(&Link, Qt::LeftButton, {}, QPoint(1, 1));
    // The point lies five pixels past the label's right edge, so a press that began on the link is
    // given up there.
    QTest::mouseRelease(&Link, Qt::LeftButton, {}, QPoint(Link.width() + 5, 1));
    EXPECT_TRUE(Recorder.Opened.isEmpty());
    EXPECT_EQ(PlatformOpens(), QStringList());
    EXPECT_FALSE(Link.Visited());
}

// Without a handler the address goes to the platform, which cannot open it.
TEST_F(TForm1Link, FailedOpenShowsNothingAndLeavesTheLinkUnvisited) {
    // The fixture's destructor removes this handler again, which does nothing the second time.
    QDesktopServices::unsetUrlHandler("https");
    TModalBoxCloser Boxes;
    TRzURLLabel& Link = *Form->RzURLLabel1;
    Link.SetURL("https://tallybrook.example.org/");
    QTest::mouseClick(&Link, Qt::LeftButton, {}, QPoint(1, 1));
    // Three polling rounds leave time for a message box that appears late to be noticed.
    QTest::qWait(3 * TModalBoxCloser::PollInterval.count());
    const QStringList Tried = PlatformOpens();
    ASSERT_EQ(Tried.size(), 1) << Tried.join('\n').toStdString();
    // The quotes mark both ends of the logged address, so one with something added would not
    // match.
    EXPECT_TRUE(Tried.front().contains(QStringLiteral("'https://tallybrook.example.org/'")))
        << Tried.front().toStdString();
    EXPECT_TRUE(Recorder.Opened.isEmpty());
    EXPECT_TRUE(Boxes.Seen().empty());
    EXPECT_FALSE(Link.Visited());
}

} // namespace
