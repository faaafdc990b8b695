#pragma once

#include <QToolButton>
#include <functional>

// A flat, transparent tool button that shows its caption. It never takes the
// keyboard focus. A caption "r" in the "Marlett" symbol font is the close glyph;
// where that font is missing the button draws the cross itself.
class TRzToolButton : public QToolButton {
    Q_OBJECT

public:
    using TNotifyEvent = std::function<void(TRzToolButton& Sender)>;

    static constexpr const char* SymbolFontFamily = "Marlett";
    static constexpr const char* CloseGlyphCaption = "r";
    // Side of the drawn cross relative to the font's pixel size, about the
    // symbol font's own glyph.
    static constexpr double CloseGlyphScale = 0.6;
    static constexpr double CloseGlyphPenWidth = 1.5;

    explicit TRzToolButton(QWidget* Parent = nullptr);

    QString Caption() const { return text(); }
    void SetCaption(const QString& Value) { setText(Value); }
    void SetFontColor(const QColor& Value);

    // Runs the click action at once, as a mouse click would.
    void Click();
    // True when the close glyph is drawn as a cross because the font is missing.
    bool DrawsCloseCross() const;

    TNotifyEvent OnClick;

protected:
    // Presses of other buttons than the left one end here as well: they must
    // not reach the window beneath.
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;

private:
    void DrawPanel(QPainter& Painter);
    void DrawCloseCross(QPainter& Painter);
};
