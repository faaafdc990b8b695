#include "TRzEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QValidator>
#include <algorithm>

namespace {

bool IsHighSurrogateAt(const QString& Text, qsizetype Index) {
    return Index >= 0 && Index < Text.size() && Text.at(Index).isHighSurrogate();
}

bool IsLowSurrogateAt(const QString& Text, qsizetype Index) {
    return Index >= 0 && Index < Text.size() && Text.at(Index).isLowSurrogate();
}

qsizetype CodePoints(const QString& Text) {
    qsizetype Count = 0;
    for (qsizetype Index = 0; Index < Text.size(); ++Index)
        if (!(IsLowSurrogateAt(Text, Index) && IsHighSurrogateAt(Text, Index - 1)))
            ++Count;
    return Count;
}

bool BreaksTheLine(char32_t CodePoint) {
    switch (QChar::category(CodePoint)) {
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

// The characters of Text that a single line takes, at most Room of them.
QString SingleLineCharacters(const QString& Text, qsizetype Room) {
    QString Kept;
    for (const char32_t CodePoint : Text.toUcs4()) {
        if (Room <= 0)
            break;
        if (BreaksTheLine(CodePoint))
            continue;
        Kept += QString::fromUcs4(&CodePoint, 1);
        --Room;
    }
    return Kept;
}

} // namespace

// Sees every edit of the box, however it was made, before it is shown.
class TRzEditFilter : public QValidator {
public:
    explicit TRzEditFilter(TRzEdit& Edit) : QValidator(&Edit), FEdit(Edit) {}

    State validate(QString& Input, int& Pos) const override {
        const QString Kept = FEdit.Filtered(Input);
        if (Kept != Input) {
            // The cursor stays behind what the edit put in, less what was dropped.
            Pos = static_cast<int>(
                std::clamp<qsizetype>(Pos - (Input.size() - Kept.size()), 0, Kept.size()));
            Input = Kept;
        }
        return Acceptable;
    }

private:
    TRzEdit& FEdit;
};

TRzEdit::TRzEdit(QWidget* Parent) : QLineEdit(Parent) {
    setFrame(false);
    setTextMargins(FrameWidth, FrameWidth, FrameWidth, FrameWidth);
    setFocusPolicy(Qt::StrongFocus);
    setValidator(new TRzEditFilter(*this));
    connect(this, &QLineEdit::textChanged, this, [this](const QString& Text) { FAccepted = Text; });
}

void TRzEdit::SetMaxLength(int Value) {
    // Like a typed limit, a lower one leaves the text already there alone.
    FMaxLength = std::max(0, Value);
}

// The edit changed the text between a common start and a common end with the
// text before it; only the characters put in there are filtered and counted.
QString TRzEdit::Filtered(const QString& Edited) const {
    const QString& Before = FAccepted;
    const qsizetype Shorter = std::min(Before.size(), Edited.size());
    qsizetype Start = 0;
    while (Start < Shorter && Before.at(Start) == Edited.at(Start))
        ++Start;
    if (IsHighSurrogateAt(Edited, Start - 1))
        --Start;
    qsizetype End = 0;
    while (End < Shorter - Start &&
           Before.at(Before.size() - 1 - End) == Edited.at(Edited.size() - 1 - End))
        ++End;
    if (End > 0 && IsLowSurrogateAt(Edited, Edited.size() - End))
        --End;
    const QString Head = Before.left(Start);
    const QString Tail = Before.right(End);
    const QString Inserted = Edited.mid(Start, Edited.size() - Start - End);
    const qsizetype Room =
        FMaxLength > 0 ? FMaxLength - CodePoints(Head) - CodePoints(Tail) : CodePoints(Inserted);
    return Head + SingleLineCharacters(Inserted, Room) + Tail;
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
        if (Key == 0)
            return false;
    }
    return true;
}

void TRzEdit::focusInEvent(QFocusEvent* Event) {
    // Selecting an empty text selects nothing, but still tells a screen reader
    // of a selection: arriving before the focus event, that makes Orca drop the
    // focus, and the box is never spoken. So an empty box selects nothing on
    // focus-in, not even by the line edit's own rule for Tab.
    if (text().isEmpty()) {
        QFocusEvent Unselecting(Event->type(), Qt::OtherFocusReason);
        QLineEdit::focusInEvent(&Unselecting);
        return;
    }
    QLineEdit::focusInEvent(Event);
    if (FAutoSelect && Event->reason() != Qt::MouseFocusReason)
        selectAll();
}

void TRzEdit::paintEvent(QPaintEvent* Event) {
    QLineEdit::paintEvent(Event);
    QPainter Painter(this);
    Painter.setPen(palette().color(QPalette::Dark));
    Painter.drawRect(rect().adjusted(0, 0, -FrameWidth, -FrameWidth));
}
