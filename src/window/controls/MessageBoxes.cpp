/*
 * Shows a message in a box that blocks the caller until it is closed; the two public functions
 * differ only in the icon.
 */
#include "MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

namespace {

void ShowMessageBox(QMessageBox::Icon Icon, const std::string& Msg) {
    QMessageBox Box(Icon, QApplication::applicationDisplayName(), QString::fromLocal8Bit(Msg),
                    QMessageBox::NoButton, QApplication::activeWindow());
    // Qt would otherwise guess the format and could render tags in a message.
    Box.setTextFormat(Qt::PlainText);
    Box.addButton(MessageBoxOkCaption, QMessageBox::AcceptRole);
    Box.exec();
}

} // namespace

void ShowPlainMessageBox(const std::string& Msg) {
    ShowMessageBox(QMessageBox::NoIcon, Msg);
}

void ShowErrorMessageBox(const std::string& Msg) {
    ShowMessageBox(QMessageBox::Critical, Msg);
}
