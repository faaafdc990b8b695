#pragma once

#include <QLineEdit>
#include <functional>

// A one-line edit box with a flat frame. OnKeyPress sees every typed character
// (Enter as character 13) before the box does; setting Key to 0 swallows it.
// With AutoSelect on, the whole text is selected when the focus arrives other
// than by a mouse press in the box.
class TRzEdit : public QLineEdit {
    Q_OBJECT

public:
    using TKeyPressEvent = std::function<void(TRzEdit& Sender, char& Key)>;

    static constexpr char EnterKey = 13;
    static constexpr int FrameWidth = 1;

    explicit TRzEdit(QWidget* Parent = nullptr);

    int MaxLength() const { return maxLength(); }
    void SetMaxLength(int Value) { setMaxLength(Value); }
    bool AutoSelect() const { return FAutoSelect; }

    TKeyPressEvent OnKeyPress;

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;

private:
    // Passes the event's characters to OnKeyPress; false if one was swallowed.
    bool DeliverKeyPress(const QKeyEvent& Event);

    bool FAutoSelect = true;
};
