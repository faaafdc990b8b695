/*
 * Checks how TApplication words an error and shows it in a box. A table covers the full stop; the
 * box tests then throw from a button's handler, inside Guard() and from an event that no guard
 * surrounds. Each creates its TModalBoxCloser before causing the box, because the box blocks until
 * it is closed, and reads Seen() afterwards.
 */
#include "window/controls/TApplication.h"

#include "GuiTestSupport.h"

#include <QTest>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// --- The full stop of the error box ----------------------------------------------

struct TFullStopCase {
    const char* Message;
    const char* Shown;
};

// The last character decides by its code against the full stop's 0x2E: the slash, 0x2F, gets a
// stop, while the hyphen, 0x2D, the exclamation mark and the blank do not. The byte 0xE9 must
// compare as 233; as a signed char it would be negative and get none. An empty message stays
// empty.
const TFullStopCase FullStopCases[] = {
    {"Lookup failed", "Lookup failed."},
    {"Error 7", "Error 7."},
    {"Stop!", "Stop!"},
    {"Done.", "Done."},
    {"Count, ", "Count, "},
    {"Range -", "Range -"},
    {"Path /", "Path /."},
    {"Caf\xE9", "Caf\xE9."},
    {"", ""},
};

class TApplicationFullStop : public testing::TestWithParam<TFullStopCase> {};

TEST_P(TApplicationFullStop, IsAppendedOnlyAfterACharacterThatSortsAfterTheFullStop) {
    EXPECT_EQ(TApplication::WithFullStop(GetParam().Message), GetParam().Shown);
}

INSTANTIATE_TEST_SUITE_P(Messages, TApplicationFullStop, testing::ValuesIn(FullStopCases));

// --- The error box ------------------------------------------------------------------

TEST(TApplicationErrorBox, ExceptionFromAHandlerIsShownAndTheProgramGoesOn) {
    auto Form = ShowForm();
    // Replaces the button's own handler, so no lookup runs; the Return key below has to reach it
    // from the name box.
    Form->btnLookup->OnClick = [](TRzToolButton&) { throw std::runtime_error("Lookup failed"); };
    bool BoxGotEnter = false;
    QObject::connect(Form->strUsername, &QLineEdit::returnPressed, Form.get(),
                     [&] { BoxGotEnter = true; });
    TModalBoxCloser Boxes;

    QTest::keyClick(Form->strUsername, Qt::Key_Return);

    ASSERT_EQ(Boxes.Seen().size(), 1u);
    ExpectBox(Boxes.Seen().front(), QMessageBox::Critical, QStringLiteral("Lookup failed."));
    EXPECT_TRUE(BoxGotEnter);
    QTest::keyClicks(Form->strUsername, "Fenlow");
    // The exact match shows that the window takes keys again after the box and that the name box
    // was empty before.
    EXPECT_EQ(Form->strUsername->text(), QStringLiteral("Fenlow"));
}

TEST(TApplicationErrorBox, MessageEndingInAnExclamationMarkIsShownUnchanged) {
    TModalBoxCloser Boxes;
    TApplication::Guard([] { throw std::runtime_error("Server gone!"); });
    ASSERT_EQ(Boxes.Seen().size(), 1u);
    ExpectBox(Boxes.Seen().front(), QMessageBox::Critical, QStringLiteral("Server gone!"));
}

TEST(TApplicationErrorBox, ExceptionOfNoKnownTypeIsShownWithAGeneralMessage) {
    TModalBoxCloser Boxes;
    // An int is not a std::exception and has no what() to show.
    TApplication::Guard([] { throw 42; });
    ASSERT_EQ(Boxes.Seen().size(), 1u);
    ExpectBox(
        Boxes.Seen().front(), QMessageBox::Critical,
        QString::fromStdString(TApplication::WithFullStop(TApplication::UnknownErrorMessage)));
}

// An object whose event handling fails outside any guard.
class TFailingReceiver : public QObject {
public:
    // Throws for the User event alone; the others keep QObject's handling.
    bool event(QEvent* Event) override {
        if (Event->type() == QEvent::User)
            throw std::runtime_error("Unguarded failure");
        return QObject::event(Event);
    }
};

TEST(TApplicationErrorBox, ExceptionEscapingAnEventIsShownByTheLastResort) {
    TFailingReceiver Receiver;
    TModalBoxCloser Boxes;
    // Qt takes ownership of a posted event and delivers it during processEvents(), so the
    // exception starts inside Qt's dispatch, not in a call made by the test.
    QCoreApplication::postEvent(&Receiver, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    ASSERT_EQ(Boxes.Seen().size(), 1u);
    ExpectBox(Boxes.Seen().front(), QMessageBox::Critical, QStringLiteral("Unguarded failure."));
}

// --- The plain message box ------------------------------------------------------------

TEST(TApplicationShowMessage, EmptyHiscoresURLIsRefusedInAPlainBox) {
    auto Form = ShowForm();
    TModalBoxCloser Boxes;
    Form->hsLookup->SetHiscoresURL("");
    ASSERT_EQ(Boxes.Seen().size(), 1u);
    ExpectBox(Boxes.Seen().front(), QMessageBox::NoIcon,
              QStringLiteral("Hiscores URL must be a valid string!"));
    // The refused value must leave the URL set earlier in place.
    EXPECT_EQ(Form->hsLookup->HiscoresURL(), TForm1::HiscoresURLPath);
}

} // namespace
