/*
 * Turns a left press and release over the label into one Click, which first runs OnClick and then
 * hands the address to the desktop, noting a successful open.
 */
#include "TRzURLLabel.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

TRzURLLabel::TRzURLLabel(QWidget* Parent) : TRzLabel(Parent) {
    QFont Underlined = font();
    Underlined.setUnderline(true);
    setFont(Underlined);
    SetFontColor(Qt::black);
    setCursor(Qt::PointingHandCursor);
}

void TRzURLLabel::Click() {
    if (OnClick)
        OnClick(*this);
    // Read after OnClick has run, so a handler that changes URL or the caption decides what is
    // opened.
    const QString Address = Target();
    if (Address.isEmpty())
        return;
    // A failed open shows nothing: the desktop reports it if it wants to.
    if (QDesktopServices::openUrl(QUrl::fromUserInput(Address)))
        FVisited = true;
}

void TRzURLLabel::mousePressEvent(QMouseEvent* Event) {
    TRzLabel::mousePressEvent(Event);
    if (Event->button() == Qt::LeftButton)
        FPressed = true;
}

void TRzURLLabel::mouseReleaseEvent(QMouseEvent* Event) {
    Event->accept();
    if (Event->button() != Qt::LeftButton || !FPressed)
        return;
    // Cleared before the position test, so a release outside the label ends the press too.
    FPressed = false;
    if (rect().contains(Event->position().toPoint()))
        Click();
}

QString TRzURLLabel::Target() const {
    const QString Address = FURL.trimmed();
    return Address.isEmpty() ? text().trimmed() : Address;
}
