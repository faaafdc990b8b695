#pragma once

#include <QToolButton>
#include <functional>

// A flat, transparent tool button that shows its caption. It never takes the
// keyboard focus. A caption "r" in the "Marlett" symbol font is the close glyph;
// where that font is missing the button draws the cross itself.
//
// It paints itself in every state, so its caption stays readable whatever the
// style would do: at rest only the caption shows on what lies beneath; under
// the pointer a thin light frame and a slightly darker tint of the window's
// colour; pressed a sunken frame and a darker tint. The tints only darken, so
// a light caption on the window's colour never loses contrast.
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
    // How much the hovered and the pressed panel darken the window's colour,
    // as QColor::darker factors, and how the frames lighten or darken it.
    static constexpr int HoverTintFactor = 112;
    static constexpr int PressedTintFactor = 128;
    static constexpr int LightFrameFactor = 150;
    static constexpr int DarkFrameFactor = 175;
    static constexpr int PanelFrameWidth = 1;

    explicit TRzToolButton(QWidget* Parent = nullptr);

    QString Caption() const { return text(); }
    void SetCaption(const QString& Value) { setText(Value); }
    void SetFontColor(const QColor& Value);

    // Runs the click action at once, as a mouse click does. A screen
    // reader's press action runs it once its call has been answered.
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
    enum class TLook { Rest, Hovered, Pressed };

    // The button's own click: by the mouse, or asked for by a screen reader.
    void ClickedAsked();

    TLook CurrentLook() const;
    void DrawPanel(QPainter& Painter, TLook Look);
    void DrawCaption(QPainter& Painter);
    void DrawCloseCross(QPainter& Painter);
};
