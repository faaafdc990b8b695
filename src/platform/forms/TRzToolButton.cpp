/*
 * Routes clicks to OnClick and paints the button, either through the base class or, when the close
 * glyph's font is absent, as a style-drawn panel with two crossing lines on top. The font check is
 * repeated at each paint, so a changed caption or font takes effect at once.
 */
#include "TRzToolButton.h"

#include <QFontInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace {

bool FontFamilyAvailable(const QFont& Font) {
    // QFontInfo tells the family really in use, which differs from the requested one when the
    // system substitutes a font.
    return QFontInfo(Font).family().compare(Font.family(), Qt::CaseInsensitive) == 0;
}

} // namespace

TRzToolButton::TRzToolButton(QWidget* Parent) : QToolButton(Parent) {
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QToolButton::clicked, this, &TRzToolButton::Click);
}

void TRzToolButton::SetFontColor(const QColor& Value) {
    QPalette Palette = palette();
    // ButtonText colours both the normal caption and the drawn cross.
    Palette.setColor(QPalette::ButtonText, Value);
    setPalette(Palette);
}

void TRzToolButton::Click() {
    if (OnClick)
        OnClick(*this);
}

bool TRzToolButton::DrawsCloseCross() const {
    return text() == CloseGlyphCaption &&
           font().family().compare(SymbolFontFamily, Qt::CaseInsensitive) == 0 &&
           !FontFamilyAvailable(font());
}

void TRzToolButton::mousePressEvent(QMouseEvent* Event) {
    QToolButton::mousePressEvent(Event);
    // Must follow the base call, which ignores buttons it does not handle, and an ignored event
    // goes on to the parent.
    Event->accept();
}

void TRzToolButton::mouseReleaseEvent(QMouseEvent* Event) {
    QToolButton::mouseReleaseEvent(Event);
    Event->accept();
}

void TRzToolButton::paintEvent(QPaintEvent* Event) {
    if (!DrawsCloseCross()) {
        QToolButton::paintEvent(Event);
        return;
    }
    QStylePainter Painter(this);
    DrawPanel(Painter);
    DrawCloseCross(Painter);
}

void TRzToolButton::DrawPanel(QPainter& Painter) {
    QStyleOptionToolButton Option;
    initStyleOption(&Option);
    // Without this the style would print the caption letter under the cross.
    Option.text.clear();
    style()->drawComplexControl(QStyle::CC_ToolButton, &Option, &Painter, this);
}

void TRzToolButton::DrawCloseCross(QPainter& Painter) {
    // The fraction is dropped: a 16-pixel font gives 9.6, so a side of 9.
    const int Side = static_cast<int>(fontInfo().pixelSize() * CloseGlyphScale);
    QRect Box(0, 0, Side, Side);
    Box.moveCenter(rect().center());
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.setPen(QPen(palette().color(QPalette::ButtonText), CloseGlyphPenWidth));
    Painter.drawLine(Box.topLeft(), Box.bottomRight());
    Painter.drawLine(Box.topRight(), Box.bottomLeft());
}
