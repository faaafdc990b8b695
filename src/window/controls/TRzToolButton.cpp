#include "TRzToolButton.h"

#include "TApplication.h"

#include <QFontDatabase>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>

TRzToolButton::TRzToolButton(QWidget* Parent) : QToolButton(Parent) {
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QToolButton::clicked, this, &TRzToolButton::ClickedAsked);
}

// A click with no input under way is a screen reader's press action, whose
// caller waits for the answer to its call: the click runs once the call has
// returned, and the screen reader is free to hear what the click brings about.
void TRzToolButton::ClickedAsked() {
    if (TApplication::CurrentInput() != nullptr)
        Click();
    else
        QMetaObject::invokeMethod(this, &TRzToolButton::Click, Qt::QueuedConnection);
}

void TRzToolButton::SetFontColor(const QColor& Value) {
    QPalette Palette = palette();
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
           // Asked of the font database: resolving the font itself would load
           // a stand-in for a missing family, searching every font installed.
           !QFontDatabase::families().contains(font().family(), Qt::CaseInsensitive);
}

void TRzToolButton::mousePressEvent(QMouseEvent* Event) {
    QToolButton::mousePressEvent(Event);
    Event->accept();
}

void TRzToolButton::mouseReleaseEvent(QMouseEvent* Event) {
    QToolButton::mouseReleaseEvent(Event);
    Event->accept();
}

void TRzToolButton::paintEvent(QPaintEvent*) {
    QPainter Painter(this);
    DrawPanel(Painter, CurrentLook());
    if (DrawsCloseCross())
        DrawCloseCross(Painter);
    else
        DrawCaption(Painter);
}

TRzToolButton::TLook TRzToolButton::CurrentLook() const {
    if (!isEnabled())
        return TLook::Rest;
    if (isDown() || isChecked())
        return TLook::Pressed;
    return underMouse() ? TLook::Hovered : TLook::Rest;
}

void TRzToolButton::DrawPanel(QPainter& Painter, TLook Look) {
    if (Look == TLook::Rest)
        return;
    const QColor Base = palette().color(QPalette::Window);
    const bool Pressed = Look == TLook::Pressed;
    Painter.fillRect(rect(), Base.darker(Pressed ? PressedTintFactor : HoverTintFactor));
    const QColor Light = Base.lighter(LightFrameFactor);
    const QColor Dark = Base.darker(DarkFrameFactor);
    const QRect Edge = rect().adjusted(0, 0, -PanelFrameWidth, -PanelFrameWidth);
    // Raised when hovered: light top and left; sunken when pressed: dark ones.
    Painter.setPen(Pressed ? Dark : Light);
    Painter.drawLine(Edge.topLeft(), Edge.topRight());
    Painter.drawLine(Edge.topLeft(), Edge.bottomLeft());
    Painter.setPen(Pressed ? Light : Dark);
    Painter.drawLine(Edge.bottomLeft(), Edge.bottomRight());
    Painter.drawLine(Edge.topRight(), Edge.bottomRight());
}

void TRzToolButton::DrawCaption(QPainter& Painter) {
    Painter.setFont(font());
    Painter.setPen(palette().color(QPalette::ButtonText));
    Painter.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, text());
}

// The cross is drawn, not taken from the symbol font: a font given in pixels
// needs no resolving (which, where the symbol font is missing, searches every
// font installed for a stand-in).
void TRzToolButton::DrawCloseCross(QPainter& Painter) {
    const int Pixels = font().pixelSize() > 0 ? font().pixelSize() : fontInfo().pixelSize();
    const int Side = static_cast<int>(Pixels * CloseGlyphScale);
    QRect Box(0, 0, Side, Side);
    Box.moveCenter(rect().center());
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.setPen(QPen(palette().color(QPalette::ButtonText), CloseGlyphPenWidth));
    Painter.drawLine(Box.topLeft(), Box.bottomRight());
    Painter.drawLine(Box.topRight(), Box.bottomLeft());
}
