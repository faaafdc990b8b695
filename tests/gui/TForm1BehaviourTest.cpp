/*
 * Drives a shown TForm1 with made-up mouse, key, clipboard and queued events and checks the
 * visible results: window position, focus, text, grid rows, pointer shape, exit code and opened
 * links. Tests that look a name up first aim the form at a loopback server, then send the key or
 * click, and finally read back the request the server received. The lookup runs inside the
 * delivery of that event, so its outcome can be checked as soon as the sending call returns.
 * Focus, clipboard and link handlers belong to the whole process, so a test sets up what it needs
 * of them and the link fixture takes its handlers away again.
 */
#include "GuiTestSupport.h"
#include "support/TRefusedPort.h"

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

// The two parts differ and neither is zero, so a move that lost or swapped an axis would end at
// another position and fail.
constexpr QPoint DragDistance{30, 20};
// Has to contain the point (1, 1), where the link tests click.
constexpr QSize ClickableLinkSize{40, 13};

// --- Dragging -----------------------------------------------------------------

struct TDragPlace {
    const char* Name;
    QPoint At; // a null point stands for the control's centre
    // The same expectation holds for all three buttons.
    bool Moves;
};

// Name is both the object name to look for and the start of the test's name. A point of (0, 0)
// cannot be asked for, because it counts as null and turns into the centre.
const TDragPlace DragPlaces[] = {
    {"Form1", BareSurfacePoint, true}, {"lblTitle", {}, true},
    {"gridHiscores", {}, true},        {"cmdExit", {}, false},
    {"btnLookup", {}, false},          {"strUsername", {}, false},
    {"RzURLLabel1", {}, false},
};

// Seven places times three buttons give 21 tests.
class TForm1Drag : public testing::TestWithParam<std::tuple<TDragPlace, Qt::MouseButton>> {};

TEST_P(TForm1Drag, MovesTheWindowOnlyFromTheSurfaceTheTitleAndTheGrid) {
    const auto& [Place, Button] = GetParam();
    auto Form = ShowForm();
    // A search among children does not return the form itself, so the row that names the form is
    // matched by its object name first.
    QWidget* Target = Form->objectName() == QLatin1String(Place.Name)
                          ? Form.get()
                          : Form->findChild<QWidget*>(Place.Name);
    ASSERT_NE(Target, nullptr);
    const QPoint At = Place.At.isNull() ? Target->rect().center() : Place.At;
    // Read before the press, since the drag changes it.
    const QPoint Start = Form->pos();

    QTest::mousePress(Target, Button, {}, At);
    // Positions are local to Target. Once the window has followed this move, the same local point
    // lies another (30, 20) further on the screen, so a release that moved the window again would
    // end at twice the distance and fail below.
    QTest::mouseMove(Target, At + DragDistance);
    QTest::mouseRelease(Target, Button, {}, At + DragDistance);

    // From a start of (100, 50) a moving place must end at (130, 70), and any other place at (100,
    // 50).
    EXPECT_EQ(Form->pos(), Place.Moves ? Start + DragDistance : Start);
}

INSTANTIATE_TEST_SUITE_P(EveryPlaceAndButton, TForm1Drag,
                         testing::Combine(testing::ValuesIn(DragPlaces),
                                          testing::Values(Qt::LeftButton, Qt::RightButton,
                                                          Qt::MiddleButton)),
                         [](const auto& Info) {
                             // The suffix keeps the names apart, as googletest demands: cmdExit
                             // with the right button becomes "cmdExitRight".
                             const Qt::MouseButton Button = std::get<1>(Info.param);
                             return std::string(std::get<0>(Info.param).Name) +
                                    (Button == Qt::LeftButton    ? "Left"
                                     : Button == Qt::RightButton ? "Right"
                                                                 : "Middle");
                         });

// --- Focus and keys -----------------------------------------------------------

class TForm1Focus : public testing::Test {
protected:
    // Built anew for every test and already shown when the test body starts.
    std::unique_ptr<TForm1> Form = ShowForm();

    // Works only while the name box has the focus. The ASSERT leaves just this helper, not the
    // calling test, so after a failure the test carries on.
    void TabToGrid() {
        QTest::keyClick(Form->strUsername, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), Form->gridHiscores);
    }
    // Typing leaves nothing selected, so a selection equal to the whole name shows that it was
    // made when the focus came back.
    void ExpectNameBoxFocusedWithNameSelected(const QString& Name) {
        EXPECT_EQ(QApplication::focusWidget(), Form->strUsername);
        EXPECT_EQ(Form->strUsername->selectedText(), Name);
    }
};

TEST_F(TForm1Focus, NameBoxHasTheFocusOnceShown) {
    EXPECT_EQ(QApplication::focusWidget(), Form->strUsername);
}

TEST_F(TForm1Focus, TabFromTheNameBoxReachesTheGrid) {
    TabToGrid();
}

TEST_F(TForm1Focus, ReactivationPutsTheFocusBackInTheNameBox) {
    QTest::keyClicks(Form->strUsername, "Fenlow");
    TabToGrid();
    // A second top-level window takes the activation away while the grid has the focus. Qt by
    // itself would give the focus back to the grid, the widget that last had it, so only the
    // form's own handling can satisfy the check at the end.
    QWidget Other;
    Other.show();
    Other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Other, WindowWaitMs));
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get(), WindowWaitMs));
    ExpectNameBoxFocusedWithNameSelected("Fenlow");
}

TEST_F(TForm1Focus, PressOnTheGridWithAnyButtonSendsTheFocusBackWithTheNameSelected) {
    QTest::keyClicks(Form->strUsername, "Fenlow");
    // The rounds depend on one another: TabToGrid in the next round needs the focus that the click
    // in this one sent back to the name box.
    for (Qt::MouseButton Button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        SCOPED_TRACE(Button);
        TabToGrid();
        QTest::mouseClick(Form->gridHiscores, Button, {}, QPoint(20, 10));
        ExpectNameBoxFocusedWithNameSelected("Fenlow");
    }
}

TEST_F(TForm1Focus, MovingTheCurrentCellSendsTheFocusBackWithTheNameSelected) {
    // Fills the grid first, so that the Down key has a row to move to.
    LookupWithReply(*Form, HiscorePage(NumberedRows(3)));
    QTest::keyClicks(Form->strUsername, "Fenlow");
    TabToGrid();
    QTest::keyClick(Form->gridHiscores, Qt::Key_Down);
    EXPECT_EQ(Form->gridHiscores->Row(), 1);
    ExpectNameBoxFocusedWithNameSelected("Fenlow");
}

// Thirteen letters, A to M, are typed. The last one finds no room and is refused, and the first
// twelve stay as they are.
TEST_F(TForm1Focus, NameBoxKeepsTwelveOfThirteenTypedCharacters) {
    QTest::keyClicks(Form->strUsername, "ABCDEFGHIJKLM");
    EXPECT_EQ(Form->strUsername->text(), QStringLiteral("ABCDEFGHIJKL"));
}

TEST_F(TForm1Focus, EnterRunsTheLookupToTheEndBeforeTheBoxGetsTheKey) {
    TScriptedServer Server(HiscorePage(NumberedRows(3)), TScriptedServer::TAfterScript::Close);
    PointLookupAt(*Form, Server);
    QTest::keyClicks(Form->strUsername, "Fenlow");
    // Stays at -1 if the box never reports Enter, which no row count could be mistaken for.
    int RowsWhenBoxGotEnter = -1;
    QObject::connect(Form->strUsername, &QLineEdit::returnPressed, Form.get(),
                     [&] { RowsWhenBoxGotEnter = Form->gridHiscores->RowCount(); });

    QTest::keyClick(Form->strUsername, Qt::Key_Return);

    EXPECT_EQ(Server.Connections(), 1);
    // The text after the name is part of the match, so a longer name or a further parameter behind
    // it would fail.
    EXPECT_NE(Server.Request().find("user1=Fenlow HTTP/1.1"), std::string::npos);
    // Three rows of data plus row 0, which is why the first skill is expected in row 1. Finding 4
    // when the box reports Enter proves that the grid was filled before the key got there.
    EXPECT_EQ(RowsWhenBoxGotEnter, 4);
    EXPECT_EQ(Form->gridHiscores->Cells(0, 1), QStringLiteral("Skill 1"));
}

// Also covers Key_Enter, the keypad's key, where the test before it uses Key_Return.
TEST_F(TForm1Focus, EnterInAnEmptyBoxLooksUpTheEmptyName) {
    TScriptedServer Server(HiscorePage({}), TScriptedServer::TAfterScript::Close);
    PointLookupAt(*Form, Server);
    QTest::keyClick(Form->strUsername, Qt::Key_Enter);
    EXPECT_EQ(Server.Connections(), 1);
    EXPECT_NE(Server.Request().find("user1= HTTP/1.1"), std::string::npos);
}

TEST_F(TForm1Focus, OtherKeysDoNotLookUp) {
    TScriptedServer Server(HiscorePage({}), TScriptedServer::TAfterScript::Close);
    PointLookupAt(*Form, Server);
    QTest::keyClicks(Form->strUsername, "Fenlow");
    QTest::keyClick(Form->strUsername, Qt::Key_Tab);
    QTest::keyClick(Form->gridHiscores, Qt::Key_Escape);
    EXPECT_EQ(Server.Connections(), 0);
}

// --- Input made while a lookup blocks ----------------------------------------------

// Input that waits in the queue while a lookup blocks: events stamped, as the
// platform stamps them, with the time they were made, posted before the first
// of them runs a lookup of LookupPause against a loopback server.
class TForm1QueuedInput : public testing::Test {
protected:
    // Must stay longer than the span of the stamps made by During(). In the longest test they run
    // from 10010 to 10160, well inside the 300 ms that follow FirstStamp.
    static constexpr std::chrono::milliseconds LookupPause{300};
    // Stamps of the input clock (milliseconds): the first Enter, then input
    // made while its lookup blocks, then input made long after it ended.
    static constexpr quint64 FirstStamp = 10'000;
    // PostClick puts the release half a step after the press, so a click at 10150 ends at 10155,
    // still ahead of the next stamp, 10160.
    static constexpr quint64 StampStep = 10;
    static constexpr quint64 LongAfter = FirstStamp + 60'000;

    std::unique_ptr<TForm1> Form = ShowForm();
    TScriptedServer Server{{{HiscorePage(NumberedRows(3)), LookupPause}},
                           TScriptedServer::TAfterScript::Close};
    // The last stamp given out. During() moves it on, so the order of the calls is the order in
    // time.
    quint64 Stamp = FirstStamp;

    void SetUp() override {
        PointLookupAt(*Form, Server);
        // These keys are sent directly, not queued, so the box already holds "Fen" when the first
        // posted Enter is handled.
        QTest::keyClicks(Form->strUsername, "Fen");
    }
    // The next stamp while the lookup blocks.
    quint64 During() { return Stamp += StampStep; }

    void PostKey(Qt::Key Key, const QString& Text, quint64 When) {
        for (QEvent::Type Type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            // Allocated with new because postEvent takes ownership and deletes the event after
            // delivery. The stamp has to be set before posting, as the event must not be touched
            // afterwards.
            auto* Event = new QKeyEvent(Type, Key, Qt::NoModifier, Text);
            Event->setTimestamp(When);
            QCoreApplication::postEvent(Form->strUsername, Event);
        }
    }
    void PostEnter(quint64 When) { PostKey(Qt::Key_Return, QStringLiteral("\r"), When); }
    void PostClick(QWidget* Button, quint64 When) {
        const QPointF Centre = QRectF(Button->rect()).center();
        for (QEvent::Type Type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // The held buttons are those after the event: left for the press, none for the
            // release. The global position is worked out now, so it fits only as long as the
            // window stays where it is.
            auto* Event = new QMouseEvent(
                Type, Centre, Button->mapToGlobal(Centre), Qt::LeftButton,
                Type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            Event->setTimestamp(When);
            QCoreApplication::postEvent(Button, Event);
            When += StampStep / 2;
        }
    }
    // Handles the posted events in the order they were posted and returns when they are done,
    // including lookups they start. It does not run the message loop, so a test can still start
    // that afterwards.
    void Deliver() { QCoreApplication::sendPostedEvents(); }
};

TEST_F(TForm1QueuedInput, EntersAndLookupClicksRunNoLookupAndTypedKeysKeepTheirOrder) {
    PostEnter(Stamp);
    PostKey(Qt::Key_L, QStringLiteral("l"), During());
    // Like a held-down Enter key: twelve more presses, stamped 10020 to 10130, none of which may
    // reach the server.
    for (int Repeat = 0; Repeat < 12; ++Repeat)
        PostEnter(During());
    PostKey(Qt::Key_O, QStringLiteral("o"), During());
    PostClick(Form->btnLookup, During());
    PostKey(Qt::Key_W, QStringLiteral("w"), During());
    Deliver();
    EXPECT_EQ(Server.Connections(), 1);
    // The lookup takes the name as it was at the first Enter. The letters l, o and w wait behind
    // it and complete "Fenlow" only after the request has gone out.
    EXPECT_NE(Server.Request().find("user1=Fen HTTP/1.1"), std::string::npos);
    EXPECT_EQ(Form->strUsername->text(), QStringLiteral("Fenlow"));
    EXPECT_EQ(Form->gridHiscores->RowCount(), 4);

    // Input made after the lookup ended runs one, with the name as it is then.
    PostEnter(LongAfter);
    Deliver();
    // The server has to be through with the second connection before its count and request are
    // read.
    ASSERT_TRUE(Server.WaitUntilIdle(TScriptedServer::RequestWaitTimeout));
    EXPECT_EQ(Server.Connections(), 2);
    EXPECT_NE(Server.Request().find("user1=Fenlow HTTP/1.1"), std::string::npos);
}

TEST_F(TForm1QueuedInput, ExitClickEndsTheProgramBeforeAnyOtherLookup) {
    PostEnter(Stamp);
    PostEnter(During());
    PostClick(Form->cmdExit, During());
    PostEnter(During());
    // Made after the lookup ended, but behind the exit in the queue.
    PostEnter(LongAfter);
    // The Enter stamped LongAfter would run a lookup on its time alone, as the test above shows,
    // so here it must be the exit click ahead of it that prevents that.
    Deliver();
    EXPECT_EQ(Server.Connections(), 1);
    EXPECT_EQ(RunMessageLoop(), 0);
    // Counted again because the message loop could still have delivered something left in the
    // queue.
    EXPECT_EQ(Server.Connections(), 1);
}

// Events that carry no time (made up by a test or another program) are taken
// as they come, each Enter a lookup.
TEST_F(TForm1QueuedInput, EntersWithoutATimeEachRunALookup) {
    // A stamp of 0 means no time is known, so the second Enter cannot be told to have been made
    // during the first lookup and counts as a new one.
    for (int Enter = 0; Enter < 2; ++Enter)
        PostEnter(0);
    Deliver();
    ASSERT_TRUE(Server.WaitUntilIdle(TScriptedServer::RequestWaitTimeout));
    EXPECT_EQ(Server.Connections(), 2);
}

// --- What the name box takes ----------------------------------------------------

// Each character arrives as one key stroke, as a keyboard or input method
// delivers it: an astral character is one event carrying a surrogate pair.
void TypeCharacters(QWidget* Box, const QString& Text) {
    for (const char32_t CodePoint : Text.toUcs4()) {
        // Going through code points, not QChars, keeps a surrogate pair in one event. The length
        // is given because a single code point has no terminator.
        const QString Character = QString::fromUcs4(&CodePoint, 1);
        // Can live on the stack, unlike the events of PostKey, because sendEvent returns only
        // after it has been handled.
        QKeyEvent Press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, Character);
        QApplication::sendEvent(Box, &Press);
        QKeyEvent Release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, Character);
        QApplication::sendEvent(Box, &Release);
    }
}

// Takes the user's route through the clipboard and Ctrl+V, so the box's own paste handling is what
// gets tested. It replaces whatever the clipboard held.
void Paste(QWidget* Box, const QString& Text) {
    QApplication::clipboard()->setText(Text);
    QTest::keyClick(Box, Qt::Key_V, Qt::ControlModifier);
}

QString FromUcs4(std::u32string_view Text) {
    // The size is passed on so that a U+0000 inside the text does not end it early.
    return QString::fromUcs4(Text.data(), static_cast<qsizetype>(Text.size()));
}

using namespace std::string_view_literals;

enum class TEntry { Typed, Pasted };

struct TNameCase {
    const char* Name;
    std::u32string_view Already; // typed before the entry
    TEntry Entry;
    std::u32string_view Entered;
    // The whole text of the box afterwards, with Already included, not just what the entry added.
    std::u32string_view Kept;
    const char* Sent; // the name as the request line carries it
};

// Macros rather than constants, because only literals standing side by side are joined by the
// compiler. The character is one code point, two UTF-16 units and four UTF-8 bytes, and YARN_SENT
// holds those four bytes percent-encoded.
#define YARN U"\U0001F9F6"
#define AMPHORA U"\U0001F3FA"
#define YARN_SENT "%F0%9F%A7%B6"
#define AMPHORA_SENT "%F0%9F%8F%BA"
// Twelve characters but 24 UTF-16 units, so a limit counted in units would stop after six of them.
#define YARN_12 YARN YARN YARN YARN YARN YARN YARN YARN YARN YARN YARN YARN
#define YARN_12_SENT                                                                               \
    YARN_SENT YARN_SENT YARN_SENT YARN_SENT YARN_SENT YARN_SENT YARN_SENT YARN_SENT YARN_SENT      \
        YARN_SENT YARN_SENT YARN_SENT

// The limit of twelve counts characters that are kept. "Brook" leaves room for seven, so the long
// paste adds "fell" and three of its five symbols. Dropped characters use no room: the line breaks
// before "Potterywheels" go first, then its thirteenth letter is cut. The row with U+0000 needs
// the sv suffix, since a view made from a plain literal would end after "Ta".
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

// googletest finds this by argument type and prints the case's name in its reports; otherwise it
// would dump the bytes of the struct.
void PrintTo(const TNameCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class TForm1NameBox : public testing::TestWithParam<TNameCase> {
protected:
    std::unique_ptr<TForm1> Form = ShowForm();
};

TEST_P(TForm1NameBox, KeepsWholeCharactersOfOneLineUpToTwelveAndSendsThem) {
    const TNameCase& Case = GetParam();
    TypeCharacters(Form->strUsername, FromUcs4(Case.Already));
    if (Case.Entry == TEntry::Typed)
        TypeCharacters(Form->strUsername, FromUcs4(Case.Entered));
    else
        Paste(Form->strUsername, FromUcs4(Case.Entered));

    const QString Kept = FromUcs4(Case.Kept);
    EXPECT_EQ(Form->strUsername->text(), Kept);
    // Counted in UTF-16 units like size(), so after twelve astral characters the cursor stands at
    // 24.
    EXPECT_EQ(Form->strUsername->cursorPosition(), Kept.size());
    EXPECT_FALSE(Form->strUsername->text().contains(QChar::ReplacementCharacter));

    TScriptedServer Server(HiscorePage({}), TScriptedServer::TAfterScript::Close);
    PointLookupAt(*Form, Server);
    QTest::keyClick(Form->strUsername, Qt::Key_Return);
    EXPECT_EQ(Server.Connections(), 1);
    // Matched through the line break, so the request line must end right after the version.
    const std::string Expected = std::string("user1=") + Case.Sent + " HTTP/1.1\r\n";
    EXPECT_NE(Server.Request().find(Expected), std::string::npos) << Server.Request();
}

INSTANTIATE_TEST_SUITE_P(Entries, TForm1NameBox, testing::ValuesIn(NameCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(TForm1FullNameBox, RefusesACharacterTypedAtItsStartInsteadOfDroppingItsEnd) {
    auto Form = ShowForm();
    // Six letters and six symbols, twelve characters in all: the box is full although the cursor
    // will stand at its start. Neither the typed X nor the pasted YZ may push out a symbol at the
    // end.
    const QString Full = FromUcs4(U"Weaver" YARN YARN YARN YARN YARN YARN);
    TypeCharacters(Form->strUsername, Full);
    QTest::keyClick(Form->strUsername, Qt::Key_Home);
    TypeCharacters(Form->strUsername, QStringLiteral("X"));
    Paste(Form->strUsername, QStringLiteral("YZ"));
    EXPECT_EQ(Form->strUsername->text(), Full);
    // Replacing a selection frees its room.
    Form->strUsername->setSelection(0, 6);
    // The selected "Weaver" frees six places. With the line break dropped, "Dyerof" fills exactly
    // those, so the symbol and "silk" are left out and the six symbols already there stay.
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
    // Asks the native window, whose cursor is what the platform shows. windowHandle() is null
    // until that window exists, so Widget's window must have been shown before.
    return Widget.window()->windowHandle()->cursor().shape();
}

// The ways a lookup ends here: with rows, with an empty page, without a connection, or by an
// exception thrown while the reply is handled.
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
    // If the pointer were busy from the start, finding the same shape at the end would prove
    // nothing.
    ASSERT_NE(Before, Qt::WaitCursor);
    TScriptedServer Server(
        HiscorePage(Outcome == TOutcome::NoRows ? std::vector<RawHSDat>{} : NumberedRows(3)),
        TScriptedServer::TAfterScript::Close);
    // Created for all outcomes, but its port replaces the server's only in the case without a
    // connection.
    TRefusedPort Refused;
    THiscoresEndpoint Endpoint = Server.Endpoint(TestLimits());
    if (Outcome == TOutcome::NoConnection)
        Endpoint.Port = Refused.Port();
    int Replies = 0;
    // Stays empty if no reply comes, and an empty value never equals WaitCursor, so a sample that
    // was not taken cannot pass as a good one.
    std::optional<Qt::CursorShape> DuringLookup;
    // Runs in the middle of the lookup, which is the one moment the test can see the pointer while
    // keyClick is still blocked. It has to be set before the endpoint is moved into the new
    // THiscores.
    Endpoint.OnReply = [&](const std::string&) {
        ++Replies;
        DuringLookup = PointerShape(*Form);
        if (Outcome == TOutcome::Exception)
            throw std::runtime_error("Lookup failed");
    };
    // The lookup object is replaced as a whole to bring in the prepared endpoint, so the new one
    // has to be given its URL path again.
    Form->hsLookup = std::make_unique<THiscores>(std::move(Endpoint));
    Form->hsLookup->SetHiscoresURL(TForm1::HiscoresURLPath);
    {
        // Must exist before the key is sent: a modal box opened by the lookup would otherwise keep
        // keyClick from returning.
        TModalBoxCloser Boxes;
        QTest::keyClick(Form->strUsername, Qt::Key_Return);
        // Only the exception is reported in a box. An empty page and a refused connection both end
        // without one.
        EXPECT_EQ(Boxes.Seen().size(), Outcome == TOutcome::Exception ? 1u : 0u);
    }
    if (Outcome == TOutcome::NoConnection) {
        // No reply means no sample of the pointer, so for this outcome only the state afterwards
        // is checked.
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
    // The click is handled before the loop starts, so the wish to end must still hold when
    // RunMessageLoop begins; if it were lost, the loop would go on running.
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
        // Handlers are registered for the whole process and call the slot by its name, "Open".
        // Recorder already exists here, as members are built before the constructor's body runs.
        for (const char* Scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(Scheme, &Recorder, "Open");
    }
    ~TForm1Link() override {
        // Done in the destructor's body, before the members go, so no handler is left pointing at
        // a destroyed Recorder. Removing https again after a test has already done so has no
        // effect.
        for (const char* Scheme : {"http", "https"})
            QDesktopServices::unsetUrlHandler(Scheme);
    }

    // The addresses handed on to the platform, which (offscreen, without a
    // browser) logs each one it cannot open.
    QStringList PlatformOpens() const {
        return QtMessages.Messages().filter(QStringLiteral("QPlatformServices::openUrl"));
    }

    // Declared ahead of the form, so it is in place when the form is built and outlives it.
    TQtMessageRecorder QtMessages;
    TUrlRecorder Recorder;
    std::unique_ptr<TForm1> Form = ShowForm();
};

// Adds the parameter to the fixture by a second base, which leaves TForm1Link itself usable for
// plain TEST_F tests.
class TForm1LinkTarget : public TForm1Link, public testing::WithParamInterface<TLinkCase> {};

TEST_P(TForm1LinkTarget, LeftClickOpensTheURLOrElseTheCaption) {
    const TLinkCase& Case = GetParam();
    TRzURLLabel& Link = *Form->RzURLLabel1;
    Link.SetURL(Case.URL);
    Link.SetCaption(Case.Caption);
    // A blank caption would size the label to nothing, leaving no place to click.
    Link.SetAutoSize(false);
    Link.resize(ClickableLinkSize);
    int Clicks = 0;
    // Counts clicks apart from openings: a link with nothing to open still reports its click.
    Link.OnClick = [&](TRzURLLabel&) { ++Clicks; };

    QTest::mouseClick(&Link, Qt::LeftButton, {}, QPoint(1, 1));

    EXPECT_EQ(Clicks, 1);
    const bool Opens = *Case.Opens != '\0';
    // ASSERT rather than EXPECT, because front() below must not be called on an empty list.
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
    // Five pixels past the right edge. The press inside the label alone must not open the link.
    QTest::mouseRelease(&Link, Qt::LeftButton, {}, QPoint(Link.width() + 5, 1));
    EXPECT_TRUE(Recorder.Opened.isEmpty());
    EXPECT_EQ(PlatformOpens(), QStringList());
    EXPECT_FALSE(Link.Visited());
}

// Without a handler the address goes to the platform, which cannot open it.
TEST_F(TForm1Link, FailedOpenShowsNothingAndLeavesTheLinkUnvisited) {
    // Only https is taken out, the scheme of the address used below.
    QDesktopServices::unsetUrlHandler("https");
    TModalBoxCloser Boxes;
    TRzURLLabel& Link = *Form->RzURLLabel1;
    Link.SetURL("https://tallybrook.example.org/");
    QTest::mouseClick(&Link, Qt::LeftButton, {}, QPoint(1, 1));
    // Leaves time for three looks by the box closer, so a message box that opened only after the
    // click returned would be noticed too.
    QTest::qWait(3 * TModalBoxCloser::PollInterval.count());
    const QStringList Tried = PlatformOpens();
    // The attempt must have been made exactly once; without this check, the unvisited link below
    // could simply mean that nothing was tried.
    ASSERT_EQ(Tried.size(), 1) << Tried.join('\n').toStdString();
    EXPECT_TRUE(Tried.front().contains(QStringLiteral("'https://tallybrook.example.org/'")))
        << Tried.front().toStdString();
    EXPECT_TRUE(Recorder.Opened.isEmpty());
    EXPECT_TRUE(Boxes.Seen().empty());
    EXPECT_FALSE(Link.Visited());
}

} // namespace
