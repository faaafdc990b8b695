/*
 * Keeps a plain-text label as large as its caption: new text, a change of auto-size and a change
 * of font all end in the same measuring step, which does nothing while auto-size is off.
 */
#include "TRzLabel.h"

#include <QEvent>
#include <QMouseEvent>

TRzLabel::TRzLabel(QWidget* Parent) : QLabel(Parent) {
    setTextFormat(Qt::PlainText);
    setFocusPolicy(Qt::NoFocus);
}

void TRzLabel::SetCaption(const QString& Value) {
    setText(Value);
    AdjustToCaption();
}

void TRzLabel::SetAutoSize(bool Value) {
    FAutoSize = Value;
    AdjustToCaption();
}

void TRzLabel::SetFontColor(const QColor& Value) {
    QPalette Palette = palette();
    Palette.setColor(QPalette::WindowText, Value);
    setPalette(Palette);
}

void TRzLabel::mousePressEvent(QMouseEvent* Event) {
    Event->accept();
    if (OnMouseDown) {
        const QPoint Pos = Event->position().toPoint();
        OnMouseDown(*this, Event->button(), Event->modifiers(), Pos.x(), Pos.y());
    }
}

void TRzLabel::changeEvent(QEvent* Event) {
    QLabel::changeEvent(Event);
    // The same caption measures differently in another font, so the size is taken again.
    if (Event->type() == QEvent::FontChange)
        AdjustToCaption();
}

void TRzLabel::AdjustToCaption() {
    if (!FAutoSize)
        return;
    const QFontMetrics Metrics = fontMetrics();
    resize(Metrics.horizontalAdvance(text()), Metrics.height());
}
