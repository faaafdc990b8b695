#pragma once

#include <QLineEdit>
#include <functional>

// A one-line edit box with a flat frame. OnKeyPress sees every typed character
// (Enter as character 13) before the box does; setting Key to 0 swallows it.
// With AutoSelect on, the whole text, if any, is selected when the focus
// arrives other than by a mouse press in the box.
//
// MaxLength counts characters (code points), not UTF-16 units, and whatever
// way text arrives (typed, pasted, dropped, composed) the box keeps only what
// fits, in whole characters. Being one line, it takes no control characters
// and no line or paragraph separators: they are dropped from pasted text.
class TRzEdit : public QLineEdit {
    Q_OBJECT

public:
    using TKeyPressEvent = std::function<void(TRzEdit& Sender, char& Key)>;

    static constexpr char EnterKey = 13;
    static constexpr int FrameWidth = 1;

    explicit TRzEdit(QWidget* Parent = nullptr);

    // 0 means no limit.
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int Value);
    bool AutoSelect() const { return FAutoSelect; }

    TKeyPressEvent OnKeyPress;

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;

private:
    // Passes the event's characters to OnKeyPress; false if one was swallowed.
    bool DeliverKeyPress(const QKeyEvent& Event);

    // Keeps of an edit only the characters the box takes, as many as fit.
    friend class TRzEditFilter;
    QString Filtered(const QString& Edited) const;

    bool FAutoSelect = true;
    int FMaxLength = 0;
    // The text before the edit under way, against which an edit is measured.
    QString FAccepted;
};
