/*
 * Lets a screen reader read and edit a TRzEdit through Qt's accessibility interfaces. It holds no
 * text, caret or selection of its own: each query reads the box at that moment and each change
 * goes through the box's own methods, so the two cannot drift apart. Offsets are those of
 * QLineEdit, counted in UTF-16 units, with the end offset just past the last character. Deleting
 * and inserting are both cases of replaceText.
 */
#include "TRzEditAccessible.h"

#include "TRzEdit.h"

#include <QFontMetrics>

TRzEditAccessible::TRzEditAccessible(TRzEdit* Edit)
    : QAccessibleWidget(Edit, QAccessible::EditableText) {}

// The constructor takes nothing but a TRzEdit, so the cast needs no check of the type.
TRzEdit* TRzEditAccessible::Edit() const {
    return static_cast<TRzEdit*>(widget());
}

QString TRzEditAccessible::text(QAccessible::Text T) const {
    if (T == QAccessible::Value)
        return Edit()->text();
    return QAccessibleWidget::text(T);
}

// A text of another kind, such as the name, is left as it was.
void TRzEditAccessible::setText(QAccessible::Text T, const QString& Text) {
    if (T == QAccessible::Value)
        Edit()->setText(Text);
}

QAccessible::State TRzEditAccessible::state() const {
    QAccessible::State State = QAccessibleWidget::state();
    State.editable = !Edit()->isReadOnly();
    State.readOnly = Edit()->isReadOnly();
    State.selectableText = true;
    return State;
}

// Each interface is a base of its own, at its own address within the object. The cast to that base
// must come before the pointer turns into void*, or the caller would use the wrong address.
void* TRzEditAccessible::interface_cast(QAccessible::InterfaceType Type) {
    if (Type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (Type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(Type);
}

// Both offsets are set before the test, so a wrong index or an empty selection yields the range 0
// to 0 rather than leaving the caller's variables unset.
void TRzEditAccessible::selection(int SelectionIndex, int* StartOffset, int* EndOffset) const {
    *StartOffset = *EndOffset = 0;
    if (SelectionIndex != 0 || !Edit()->hasSelectedText())
        return;
    *StartOffset = Edit()->selectionStart();
    *EndOffset = Edit()->selectionEnd();
}

int TRzEditAccessible::selectionCount() const {
    return Edit()->hasSelectedText() ? 1 : 0;
}

// A line edit has one selection at most, so adding one replaces the one there.
void TRzEditAccessible::addSelection(int StartOffset, int EndOffset) {
    setSelection(0, StartOffset, EndOffset);
}

void TRzEditAccessible::removeSelection(int SelectionIndex) {
    if (SelectionIndex == 0)
        Edit()->deselect();
}

void TRzEditAccessible::setSelection(int SelectionIndex, int StartOffset, int EndOffset) {
    // QLineEdit takes a start and a length: offsets 2 and 5 become start 2, length 3.
    if (SelectionIndex == 0)
        Edit()->setSelection(StartOffset, EndOffset - StartOffset);
}

int TRzEditAccessible::cursorPosition() const {
    return Edit()->cursorPosition();
}

void TRzEditAccessible::setCursorPosition(int Position) {
    Edit()->setCursorPosition(Position);
}

QString TRzEditAccessible::text(int StartOffset, int EndOffset) const {
    // Reversed offsets such as 3 and 2 would give mid the length -1, which means the rest of the
    // text.
    if (StartOffset > EndOffset)
        return {};
    return Edit()->text().mid(StartOffset, EndOffset - StartOffset);
}

// Unlike MaxLength, which counts code points, this counts UTF-16 units as the offsets do: a
// character outside the basic plane counts as 2.
int TRzEditAccessible::characterCount() const {
    return static_cast<int>(Edit()->text().size());
}

// Where the box draws the character, as far as its text is not scrolled: a
// box of a few characters shows its whole text.
QRect TRzEditAccessible::characterRect(int Offset) const {
    const QString Text = Edit()->text();
    // The offset just past the last character is a valid caret place but has no character, so it
    // gets an empty rectangle too.
    if (Offset < 0 || Offset >= Text.size())
        return {};
    const QFontMetrics Metrics(Edit()->font());
    const QRect Inside = Edit()->contentsRect().marginsRemoved(Edit()->textMargins());
    const int Left = Inside.left() + Metrics.horizontalAdvance(Text.left(Offset));
    const QRect Local(Left, Inside.top(), Metrics.horizontalAdvance(Text.at(Offset)),
                      Inside.height());
    // Accessibility works in screen coordinates, the box in its own.
    return {Edit()->mapToGlobal(Local.topLeft()), Local.size()};
}

int TRzEditAccessible::offsetAtPoint(const QPoint& Point) const {
    return Edit()->cursorPositionAt(Edit()->mapFromGlobal(Point));
}

// The line edit scrolls to keep its cursor visible, so moving the cursor there shows the end of
// the range. The caret really moves, and a selection is lost.
void TRzEditAccessible::scrollToSubstring(int, int EndIndex) {
    Edit()->setCursorPosition(EndIndex);
}

QString TRzEditAccessible::attributes(int Offset, int* StartOffset, int* EndOffset) const {
    Q_UNUSED(Offset);
    *StartOffset = 0;
    *EndOffset = characterCount();
    return {};
}

void TRzEditAccessible::deleteText(int StartOffset, int EndOffset) {
    replaceText(StartOffset, EndOffset, {});
}

void TRzEditAccessible::insertText(int Offset, const QString& Text) {
    replaceText(Offset, Offset, Text);
}

// As typing would: the box's own filter keeps what fits.
void TRzEditAccessible::replaceText(int StartOffset, int EndOffset, const QString& Text) {
    // Inserting replaces what is selected. When both offsets are equal, nothing is selected and
    // the cursor just goes there, which is how insertText works; an empty Text only removes, which
    // is how deleteText works.
    Edit()->setSelection(StartOffset, EndOffset - StartOffset);
    Edit()->insert(Text);
}
