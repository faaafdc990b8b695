#pragma once

#include <QLabel>
#include <functional>

// A label drawn on its parent's background. With AutoSize on it takes the width
// of its caption and the height of its font.
class TRzLabel : public QLabel {
    Q_OBJECT

public:
    using TMouseEvent = std::function<void(TRzLabel& Sender, Qt::MouseButton Button,
                                           Qt::KeyboardModifiers Shift, int X, int Y)>;

    explicit TRzLabel(QWidget* Parent = nullptr);

    QString Caption() const { return text(); }
    void SetCaption(const QString& Value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    void SetFontColor(const QColor& Value);

    // A press of any button; the press never reaches the parent.
    TMouseEvent OnMouseDown;

protected:
    void mousePressEvent(QMouseEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    void AdjustToCaption();

    bool FAutoSize = true;
};
