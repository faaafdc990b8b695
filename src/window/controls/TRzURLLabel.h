#pragma once

#include "window/controls/TRzLabel.h"

// A link: black underlined caption, a pointing hand over it. A click (left press
// and release over the label) raises OnClick and opens URL, or the caption when
// URL is blank, in the desktop's handler for it.
class TRzURLLabel : public TRzLabel {
    Q_OBJECT

public:
    using TNotifyEvent = std::function<void(TRzURLLabel& Sender)>;

    explicit TRzURLLabel(QWidget* Parent = nullptr);

    QString URL() const { return FURL; }
    void SetURL(const QString& Value) { FURL = Value; }
    // Set after the first successful open.
    bool Visited() const { return FVisited; }

    void Click();

    TNotifyEvent OnClick;

protected:
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    QString Target() const;

    QString FURL;
    bool FVisited = false;
    bool FPressed = false;
};
