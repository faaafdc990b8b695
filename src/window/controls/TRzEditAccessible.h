#pragma once

#include <QAccessibleWidget>

class TRzEdit;

// The name box as a screen reader sees it: an editable text named by its
// accessible name, whose text, caret and selection are the box's own. Its
// text has no attributes, told as one run over the whole text: told as an
// empty run at each offset, as Qt's own line edit does, Orca 43 joins the
// runs into one that stops before the last character and reads the name
// without it.
class TRzEditAccessible : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
public:
    explicit TRzEditAccessible(TRzEdit* Edit);

    QString text(QAccessible::Text T) const override;
    void setText(QAccessible::Text T, const QString& Text) override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType Type) override;

    void selection(int SelectionIndex, int* StartOffset, int* EndOffset) const override;
    int selectionCount() const override;
    void addSelection(int StartOffset, int EndOffset) override;
    void removeSelection(int SelectionIndex) override;
    void setSelection(int SelectionIndex, int StartOffset, int EndOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int Position) override;
    QString text(int StartOffset, int EndOffset) const override;
    int characterCount() const override;
    QRect characterRect(int Offset) const override;
    int offsetAtPoint(const QPoint& Point) const override;
    void scrollToSubstring(int StartIndex, int EndIndex) override;
    QString attributes(int Offset, int* StartOffset, int* EndOffset) const override;

    void deleteText(int StartOffset, int EndOffset) override;
    void insertText(int Offset, const QString& Text) override;
    void replaceText(int StartOffset, int EndOffset, const QString& Text) override;

private:
    TRzEdit* Edit() const;
};
