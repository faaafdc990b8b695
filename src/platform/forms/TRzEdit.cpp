/*
 * Extends the line edit with a key hook that runs before the base class handles a key, selection
 * on focus and a painted frame. The text margins keep the text off that frame.
 */
#include "TRzEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

TRzEdit::TRzEdit(QWidget* Parent) : QLineEdit(Parent) {
    setFrame(false);
    setTextMargins(FrameWidth, FrameWidth, FrameWidth, FrameWidth);
    setFocusPolicy(Qt::StrongFocus);
}

void TRzEdit::keyPressEvent(QKeyEvent* Event) {
    if (DeliverKeyPress(*Event))
        QLineEdit::keyPressEvent(Event);
}

bool TRzEdit::DeliverKeyPress(const QKeyEvent& Event) {
    if (!OnKeyPress)
        return true;
    const bool IsEnter = Event.key() == Qt::Key_Return || Event.key() == Qt::Key_Enter;
    const QByteArray Characters = IsEnter ? QByteArray(1, EnterKey) : Event.text().toLocal8Bit();
    for (char Character : Characters) {
        char Key = Character;
        OnKeyPress(*this, Key);
        // One swallowed character drops the whole event, and the characters after it are not
        // offered.
        if (Key == 0)
            return false;
    }
    return true;
}

void TRzEdit::focusInEvent(QFocusEvent* Event) {
    QLineEdit::focusInEvent(Event);
    if (FAutoSelect && Event->reason() != Qt::MouseFocusReason)
        selectAll();
}

void TRzEdit::paintEvent(QPaintEvent* Event) {
    QLineEdit::paintEvent(Event);
    QPainter Painter(this);
    Painter.setPen(palette().color(QPalette::Dark));
    // A thin pen's outline covers one pixel more than the rectangle's size, so an edit 100 wide
    // needs 99.
    Painter.drawRect(rect().adjusted(0, 0, -FrameWidth, -FrameWidth));
}
