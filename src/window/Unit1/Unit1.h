#pragma once

#include "core/BuildConfig.h"
#include "core/RSData/RSData.h"
#include "window/controls/TInputBlock.h"
#include "window/controls/TNotification.h"
#include "window/controls/TRzEdit.h"
#include "window/controls/TRzLabel.h"
#include "window/controls/TRzStringGrid.h"
#include "window/controls/TRzToolButton.h"
#include "window/controls/TRzURLLabel.h"

#include <QWidget>
#include <memory>

class QKeyEvent;

// The main window: a fixed-size, frameless, rounded blue panel moved by dragging
// its surface, its title or its grid. It looks a player up on the hiscore
// service and shows the skills found in the grid.
class TForm1 : public QWidget {
    Q_OBJECT

public:
    static constexpr int ClientWidth = 226;
    static constexpr int ClientHeight = 514;
    static constexpr QRgb BackgroundColor = 0x5496D7; // red 84, green 150, blue 215
    static constexpr const char* HiscoresURLPath = "/lang/en/aff/game/hiscorepersonal.ws?user1=";
    static constexpr const char* HomePage = TALLYBROOK_HOMEPAGE;
    static constexpr int UsernameMaxLength = 12;
    // getWidestText always measures these rows, whatever RowCount is.
    static constexpr int MeasuredRows = 24;
    static constexpr int ColumnPadding = 6;
    static constexpr int CellTextTop = 2;

    // The form's font, every control's unless it has one of its own. Where
    // its family is not installed, it is Arial, drawn in the family that
    // stands in for Arial as every other text is.
    static QFont FormFont(bool Underline = false);

    explicit TForm1(QWidget* Parent = nullptr);
    // A window whose lookups go to Endpoint in place of the hiscore service.
    explicit TForm1(THiscoresEndpoint Endpoint, QWidget* Parent = nullptr);
    ~TForm1() override;

    TRzStringGrid* gridHiscores = nullptr;
    TRzLabel* lblTitle = nullptr;
    std::unique_ptr<THiscores> hsLookup;
    TRzEdit* strUsername = nullptr;
    TRzToolButton* btnLookup = nullptr;
    TRzToolButton* cmdExit = nullptr;
    TRzURLLabel* RzURLLabel1 = nullptr;
    // Tells a screen reader what each lookup found; nothing on screen.
    TNotification* ntfLookup = nullptr;

    void FormCreate(QObject& Sender);
    void FormActivate(QObject& Sender);
    void FormMouseDown(QWidget& Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X,
                       int Y);
    void lblTitleMouseDown(QWidget& Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                           int X, int Y);
    void gridHiscoresMouseDown(QWidget& Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                               int X, int Y);
    void gridHiscoresSelectCell(QObject& Sender, int ACol, int ARow, bool& CanSelect);
    void gridHiscoresKeyPress(QObject& Sender, const QKeyEvent& Key);
    void cmdExitClick(QObject& Sender);
    void strUsernameKeyPress(QObject& Sender, char& Key);
    void btnLookupClick(QObject& Sender);
    void gridHiscoresDrawCell(TRzStringGrid& Sender, int ACol, int ARow, const QRect& Rect,
                              TGridDrawState State);
    void getWidestText(TRzStringGrid& Grid, int ACol);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;

private:
    void CreateControls(THiscoresEndpoint Endpoint);
    void CreateTitle();
    void CreateButtons();
    void CreateLink();
    void CreateGrid();
    void CreateNameBox();
    void CreateNotification();
    void CreateQuitShortcut();
    // The Lookup command's lookup, with the input made meanwhile held back.
    void LookUpWithInputWaiting();
    // Whether Stroke (nullptr: no key) is Enter repeating while held down.
    bool IsKeyRepeat(const QKeyEvent* Stroke) const;
    // Whether Event, on its way to Receiver, would run the Lookup command.
    bool IsLookupTrigger(const QObject& Receiver, const QInputEvent& Event) const;
    // Tells a screen reader what the lookup for Name came to: Found skills,
    // or no answer from the service at all.
    void AnnounceLookup(const QString& Name, bool Answered, int Found);
    void CentreOnScreen();

    bool FShown = false;
    // A lookup runs: the window answers the desktop meanwhile, and nothing
    // that reaches it that way starts another.
    bool FLookupRunning = false;
    // When Enter last went up in the name box, on the platform's input clock
    // (0: never, or no time given).
    quint64 FEnterReleasedAt = 0;
};

// The one main window, set by the entry point.
extern TForm1* Form1;
