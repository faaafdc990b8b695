#include "Unit1.h"

#include "window/controls/TApplication.h"
#include "window/controls/TBusyPointer.h"
#include "window/controls/TWindowMove.h"

#include <QAccessible>
#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QShortcut>
#include <algorithm>
#include <iterator>
#include <utility>

TForm1* Form1 = nullptr;

namespace {

// How far the first scanlines of each corner are inset, from the outermost in:
// the shape of a 6 x 6 corner ellipse on a Windows rounded-rectangle region.
constexpr int CornerInsets[] = {2, 1};

constexpr QLatin1StringView SchemeSeparator("://");

constexpr const char* FormFontFamily = "MS Sans Serif";
constexpr int FormFontPixels = 11;
constexpr const char* TitleFontFamily = "Arial";
constexpr int TitleFontPixels = 16;
constexpr const char* ControlFontFamily = "Arial";
constexpr int ControlFontPixels = 13;
constexpr int SymbolFontPixels = 11;
constexpr int GridColCount = 3;
constexpr int GridRowCount = 1;
constexpr int GridDefaultColWidth = 90;
constexpr int GridRowHeight = 18;
// The grid's headings (the first row, the skills' column) and its figures.
const QColor HeadingTextColor{Qt::black};
const QColor FigureTextColor{Qt::white};

QFont PixelFont(const char* Family, int Pixels, bool Bold = false, bool Underline = false) {
    QFont Font{QString::fromLatin1(Family)};
    Font.setPixelSize(Pixels);
    Font.setBold(Bold);
    Font.setUnderline(Underline);
    return Font;
}

// The region of a Windows rounded rectangle (0, 0, Width, Height) with a 6 x 6
// corner ellipse: it leaves out the right column and the bottom row.
QRegion RoundRectRegion(int Width, int Height) {
    const int Right = Width - 1;
    const int Bottom = Height - 1;
    const int Rounded = static_cast<int>(std::size(CornerInsets));
    QRegion Region(0, Rounded, Right, Bottom - 2 * Rounded);
    for (int Line = 0; Line < Rounded; ++Line) {
        const int Inset = CornerInsets[Line];
        Region += QRect(Inset, Line, Right - 2 * Inset, 1);
        Region += QRect(Inset, Bottom - 1 - Line, Right - 2 * Inset, 1);
    }
    return Region;
}

// The home page as text: without its scheme and trailing slash.
QString HomePageCaption() {
    QString Caption = QString::fromUtf8(TForm1::HomePage);
    const qsizetype SchemeEnd = Caption.indexOf(SchemeSeparator);
    if (SchemeEnd >= 0)
        Caption.remove(0, SchemeEnd + SchemeSeparator.size());
    while (Caption.endsWith(QLatin1Char('/')))
        Caption.chop(1);
    return Caption;
}

// Where the press at X, Y of Sender was on the screen: as the platform told it
// with the press, which holds even where Qt's idea of the window's position
// is stale; mapped through that idea only when no press is being delivered.
QPoint PressOnScreen(const QWidget& Sender, int X, int Y) {
    const auto* Press = dynamic_cast<const QMouseEvent*>(TApplication::CurrentInput());
    if (Press != nullptr && Press->type() == QEvent::MouseButtonPress)
        return Press->globalPosition().toPoint();
    return Sender.mapToGlobal(QPoint(X, Y));
}

void StartMove(QWidget& Sender, int X, int Y) {
    QWidget& Window = *Sender.window();
    TWindowMove::Start(Window, PressOnScreen(Sender, X, Y), Sender.mapTo(&Window, QPoint(X, Y)));
}

} // namespace

// Qt's matching of a family list would not reach Arial: where the first family
// is missing, fontconfig's stand-ins for it come before the next family. The
// font database's own list tells whether the family is installed.
QFont TForm1::FormFont(bool Underline) {
    const bool Installed = QFontDatabase::families().contains(QString::fromLatin1(FormFontFamily),
                                                              Qt::CaseInsensitive);
    return PixelFont(Installed ? FormFontFamily : ControlFontFamily, FormFontPixels, false,
                     Underline);
}

TForm1::TForm1(QWidget* Parent) : TForm1(THiscoresEndpoint::Production(), Parent) {}

TForm1::TForm1(THiscoresEndpoint Endpoint, QWidget* Parent) : QWidget(Parent, Qt::Window) {
    setWindowFlag(Qt::FramelessWindowHint);
    setObjectName(QStringLiteral("Form1"));
    // Without a title bar the caption shows only where the desktop names the
    // window (taskbar, window switcher): there it names the application.
    setWindowTitle(TApplication::Title());
    setFixedSize(ClientWidth, ClientHeight);
    setFont(FormFont());
    QPalette Palette = palette();
    Palette.setColor(QPalette::Window, QColor(BackgroundColor));
    Palette.setColor(QPalette::WindowText, Qt::white);
    setPalette(Palette);
    // Where a window's mask only limits where it takes input (Wayland), the
    // window itself leaves the outside of its region transparent.
    if (QGuiApplication::platformName() == QLatin1StringView("wayland"))
        setAttribute(Qt::WA_TranslucentBackground);
    else
        setAutoFillBackground(true);
    CreateControls(std::move(Endpoint));
    FormCreate(*this);
}

TForm1::~TForm1() = default;

void TForm1::CreateControls(THiscoresEndpoint Endpoint) {
    CreateTitle();
    CreateButtons();
    CreateLink();
    CreateGrid();
    CreateNameBox();
    CreateNotification();
    CreateQuitShortcut();
    setTabOrder(gridHiscores, strUsername);
    hsLookup = std::make_unique<THiscores>(std::move(Endpoint));
    hsLookup->SetHiscoresURL(HiscoresURLPath);
}

void TForm1::CreateTitle() {
    lblTitle = new TRzLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setFont(PixelFont(TitleFontFamily, TitleFontPixels, true));
    lblTitle->SetFontColor(Qt::white);
    lblTitle->move(8, 8);
    lblTitle->SetCaption(QStringLiteral("Tallybrook"));
    lblTitle->OnMouseDown = [this](TRzLabel& Sender, Qt::MouseButton Button,
                                   Qt::KeyboardModifiers Shift, int X,
                                   int Y) { lblTitleMouseDown(Sender, Button, Shift, X, Y); };
}

void TForm1::CreateButtons() {
    btnLookup = new TRzToolButton(this);
    btnLookup->setObjectName(QStringLiteral("btnLookup"));
    btnLookup->setGeometry(144, 464, 73, 25);
    btnLookup->SetCaption(QStringLiteral("Lookup"));
    btnLookup->setAccessibleDescription(QStringLiteral("Shows the player's skills"));
    btnLookup->setFont(PixelFont(ControlFontFamily, ControlFontPixels));
    btnLookup->SetFontColor(Qt::white);
    btnLookup->OnClick = [this](TRzToolButton& Sender) { btnLookupClick(Sender); };

    cmdExit = new TRzToolButton(this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    cmdExit->setGeometry(199, 10, 20, 20);
    cmdExit->SetCaption(QString::fromLatin1(TRzToolButton::CloseGlyphCaption));
    // The caption is a symbol-font glyph: read aloud it would say "r".
    cmdExit->setAccessibleName(QStringLiteral("Close"));
    cmdExit->setFont(PixelFont(TRzToolButton::SymbolFontFamily, SymbolFontPixels));
    cmdExit->SetFontColor(Qt::white);
    cmdExit->OnClick = [this](TRzToolButton& Sender) { cmdExitClick(Sender); };
}

void TForm1::CreateLink() {
    RzURLLabel1 = new TRzURLLabel(this);
    RzURLLabel1->setObjectName(QStringLiteral("RzURLLabel1"));
    RzURLLabel1->setFont(FormFont(true));
    RzURLLabel1->move(136, 496);
    RzURLLabel1->SetCaption(HomePageCaption());
    RzURLLabel1->SetURL(QString::fromUtf8(HomePage));
}

void TForm1::CreateGrid() {
    gridHiscores = new TRzStringGrid(this);
    gridHiscores->setObjectName(QStringLiteral("gridHiscores"));
    gridHiscores->setGeometry(8, 32, 209, 425);
    gridHiscores->setAccessibleName(QStringLiteral("Hiscores"));
    // Row 0 holds "Skill", "Level" and "Exp" once a lookup succeeded.
    gridHiscores->SetTitleRow(true);
    gridHiscores->SetColor(QColor(BackgroundColor));
    gridHiscores->SetFixedColor(QColor(BackgroundColor));
    gridHiscores->SetColCount(GridColCount);
    gridHiscores->SetRowCount(GridRowCount);
    gridHiscores->SetDefaultColWidth(GridDefaultColWidth);
    gridHiscores->SetRowHeights(0, GridRowHeight);
    gridHiscores->setFont(PixelFont(ControlFontFamily, ControlFontPixels));
    gridHiscores->SetFontColor(Qt::white);
    // gridHiscoresDrawCell fills every cell and draws its text: the grid's own
    // text would be painted over unseen.
    gridHiscores->SetDefaultDrawing(false);
    gridHiscores->OnMouseDown = [this](TRzStringGrid& Sender, Qt::MouseButton Button,
                                       Qt::KeyboardModifiers Shift, int X, int Y) {
        gridHiscoresMouseDown(Sender, Button, Shift, X, Y);
    };
    gridHiscores->OnSelectCell = [this](TRzStringGrid& Sender, int ACol, int ARow,
                                        bool& CanSelect) {
        gridHiscoresSelectCell(Sender, ACol, ARow, CanSelect);
    };
    gridHiscores->OnKeyPress = [this](TRzStringGrid& Sender, const QKeyEvent& Key) {
        gridHiscoresKeyPress(Sender, Key);
    };
    gridHiscores->OnDrawCell = [this](TRzStringGrid& Sender, int ACol, int ARow, const QRect& Rect,
                                      TGridDrawState State) {
        gridHiscoresDrawCell(Sender, ACol, ARow, Rect, State);
    };
}

void TForm1::CreateNameBox() {
    strUsername = new TRzEdit(this);
    strUsername->setObjectName(QStringLiteral("strUsername"));
    strUsername->setGeometry(8, 464, 129, 24);
    strUsername->setAccessibleName(QStringLiteral("Player name"));
    strUsername->setFont(PixelFont(ControlFontFamily, ControlFontPixels));
    strUsername->SetMaxLength(UsernameMaxLength);
    strUsername->OnKeyPress = [this](TRzEdit& Sender, char& Key) {
        strUsernameKeyPress(Sender, Key);
    };
    strUsername->installEventFilter(this);
}

void TForm1::CreateNotification() {
    ntfLookup = new TNotification(this);
    ntfLookup->setObjectName(QStringLiteral("ntfLookup"));
}

// The desktop's key to quit ends the program as the exit button does: where
// the window manager offers no key to close a window, it is the only one. A
// platform that names no such key (Windows conventions, the offscreen
// platform) gets Ctrl+Q, the key of the desktops that do.
void TForm1::CreateQuitShortcut() {
    QList<QKeySequence> Keys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (Keys.isEmpty())
        Keys << QKeySequence(Qt::CTRL | Qt::Key_Q);
    for (const QKeySequence& Key : Keys) {
        auto* Quit = new QShortcut(Key, this);
        connect(Quit, &QShortcut::activated, this, [this] { cmdExitClick(*cmdExit); });
    }
}

// Centred on the screen, and moved only as far as it takes to lie in the part
// that panels leave free. On a screen too small for it, the window's top and
// left edges, with the title to drag it by and the exit button, stay inside
// that part: centred, they would lie beyond the top, out of reach, and a
// window manager may keep a window from being dragged down from there.
void TForm1::CentreOnScreen() {
    const QScreen* Screen = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (Screen == nullptr)
        return;
    const QRect Whole = Screen->geometry();
    const QRect Free = Screen->availableGeometry();
    // The start of Size within [Start, Start + Length), as near Wanted as it
    // fits, its start inside where it does not.
    const auto Within = [](int Wanted, int Start, int Length, int Size) {
        return std::max(Start, std::min(Wanted, Start + Length - Size));
    };
    move(
        Within(Whole.left() + (Whole.width() - width()) / 2, Free.left(), Free.width(), width()),
        Within(Whole.top() + (Whole.height() - height()) / 2, Free.top(), Free.height(), height()));
}

void TForm1::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    if (FShown)
        return;
    FShown = true;
    CentreOnScreen();
    FormActivate(*this);
}

void TForm1::changeEvent(QEvent* Event) {
    QWidget::changeEvent(Event);
    if (Event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate(*this);
}

void TForm1::paintEvent(QPaintEvent*) {
    if (!testAttribute(Qt::WA_TranslucentBackground))
        return;
    QPainter Painter(this);
    Painter.setClipRegion(mask());
    Painter.fillRect(rect(), QColor(BackgroundColor));
}

void TForm1::mousePressEvent(QMouseEvent* Event) {
    const QPoint Pos = Event->position().toPoint();
    FormMouseDown(*this, Event->button(), Event->modifiers(), Pos.x(), Pos.y());
}

void TForm1::FormCreate(QObject&) {
    TApplication::Guard([&] { setMask(RoundRectRegion(width(), height())); });
}

void TForm1::FormActivate(QObject&) {
    TApplication::Guard([&] { strUsername->setFocus(); });
}

void TForm1::FormMouseDown(QWidget& Sender, Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y) {
    TApplication::Guard([&] { StartMove(Sender, X, Y); });
}

void TForm1::lblTitleMouseDown(QWidget& Sender, Qt::MouseButton, Qt::KeyboardModifiers, int X,
                               int Y) {
    TApplication::Guard([&] { StartMove(Sender, X, Y); });
}

void TForm1::gridHiscoresMouseDown(QWidget& Sender, Qt::MouseButton, Qt::KeyboardModifiers, int X,
                                   int Y) {
    TApplication::Guard([&] {
        strUsername->setFocus();
        StartMove(Sender, X, Y);
    });
}

void TForm1::gridHiscoresSelectCell(QObject&, int, int, bool&) {
    TApplication::Guard([&] {
        // A screen reader reads the row that a key moved to only while the grid
        // keeps the focus; Tab then takes it back to the name box.
        const bool KeyMove =
            dynamic_cast<const QKeyEvent*>(TApplication::CurrentInput()) != nullptr;
        if (QAccessible::isActive() && KeyMove && gridHiscores->hasFocus())
            return;
        strUsername->setFocus();
    });
}

// Typing is for the name box, wherever the focus was left: the key goes there
// and is typed as the box takes keys, into its text selected on arrival.
void TForm1::gridHiscoresKeyPress(QObject&, const QKeyEvent& Key) {
    TApplication::Guard([&] {
        strUsername->setFocus();
        const std::unique_ptr<QKeyEvent> Typed(Key.clone());
        QCoreApplication::sendEvent(strUsername, Typed.get());
    });
}

void TForm1::cmdExitClick(QObject&) {
    TApplication::Guard([] { TApplication::Terminate(); });
}

void TForm1::strUsernameKeyPress(QObject&, char& Key) {
    TApplication::Guard([&] {
        // A held Enter repeats, but a person pressed it once.
        const auto* Stroke = dynamic_cast<const QKeyEvent*>(TApplication::CurrentInput());
        if (Key == TRzEdit::EnterKey && !IsKeyRepeat(Stroke))
            btnLookup->Click();
    });
}

// On X11 a repeat is a release and a press of the same moment, and Qt flags
// it only when it finds both queued together: the press that comes at the
// very time of the release before it is the key repeating too.
bool TForm1::IsKeyRepeat(const QKeyEvent* Stroke) const {
    return Stroke != nullptr &&
           (Stroke->isAutoRepeat() ||
            (Stroke->timestamp() != 0 && Stroke->timestamp() == FEnterReleasedAt));
}

bool TForm1::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == strUsername && Event->type() == QEvent::KeyRelease) {
        const auto* Release = static_cast<const QKeyEvent*>(Event);
        if (Release->key() == Qt::Key_Return || Release->key() == Qt::Key_Enter)
            FEnterReleasedAt = Release->timestamp();
    }
    return QWidget::eventFilter(Watched, Event);
}

bool TForm1::IsLookupTrigger(const QObject& Receiver, const QInputEvent& Event) const {
    switch (Event.type()) {
    case QEvent::KeyPress: {
        // Enter runs the command from the name box, and does nothing elsewhere.
        const int Key = static_cast<const QKeyEvent&>(Event).key();
        return Key == Qt::Key_Return || Key == Qt::Key_Enter;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return &Receiver == btnLookup;
    default:
        return false;
    }
}

void TForm1::btnLookupClick(QObject&) {
    // One lookup at a time: while one waits the window answers the desktop and
    // a screen reader, and a press that reaches it that way runs none. Once
    // the end is asked for, none runs either.
    if (FLookupRunning || TApplication::Terminating())
        return;
    FLookupRunning = true;
    TApplication::Guard([this] { LookUpWithInputWaiting(); });
    FLookupRunning = false;
}

void TForm1::LookUpWithInputWaiting() {
    // Enters, key repeats and Lookup presses made while the lookup runs wait
    // with the rest of the input and then run no lookup: each would block the
    // window again for a result its user has not yet seen, without bound, and
    // hold up the exit button behind it. The user sees the result and the
    // name box, with what was typed meanwhile, and asks again.
    TInputBlock Block([this](const QObject& Receiver, const QInputEvent& Event) {
        return IsLookupTrigger(Receiver, Event);
    });
    const QString Name = strUsername->text();
    ntfLookup->Announce(Name.isEmpty() ? QStringLiteral("Looking up")
                                       : QStringLiteral("Looking up %1").arg(Name));
    bool Answered = false;
    int Found = 0;
    TApplication::Guard([&] {
        // The lookup blocks the window: the pointer says so until it ends.
        const TBusyPointer Busy(*this);
        gridHiscores->SetRowCount(1);
        // Rows past the measured ones are hidden now and are written anew
        // before any of them shows again: their texts can go.
        gridHiscores->ForgetTextsFrom(MeasuredRows);
        // Between its own looks at the connection, the lookup's wait serves the desktop.
        hsLookup->OnWait = [] { TInputBlock::ServeWindowSystem(TNetLimits::WaitHookInterval); };
        if (!hsLookup->FetchHiscores(Name.toLocal8Bit().toStdString()))
            return;
        gridHiscores->SetCells(0, 0, QStringLiteral("Skill"));
        gridHiscores->SetCells(1, 0, QStringLiteral("Level"));
        gridHiscores->SetCells(2, 0, QStringLiteral("Exp"));
        const int Count = hsLookup->Data.Count;
        for (int I = 1; I <= Count; ++I) {
            gridHiscores->SetRowCount(gridHiscores->RowCount() + 1);
            const RawHSDat& Row = hsLookup->Data.Rows[static_cast<std::size_t>(I - 1)];
            gridHiscores->SetCellsLocal8Bit(0, I, Row.Skill);
            gridHiscores->SetCellsLocal8Bit(1, I, Row.Level);
            gridHiscores->SetCellsLocal8Bit(2, I, Row.Exp);
        }
        Found = std::max(Count, 0);
        Answered = Found > 0 || !hsLookup->ReplyEndedAtLimit();
        getWidestText(*gridHiscores, 0);
        getWidestText(*gridHiscores, 1);
        getWidestText(*gridHiscores, 2);
    });
    // Only now are the earlier results' texts gone from the grid too: the
    // rows measured for the widths kept them until they were written over.
    THiscores::HandBackFreedMemory();
    // However the command ended, it changed the table: a screen reader hears
    // that new results (or none) are there, and what they are.
    gridHiscores->AnnounceNewContents();
    AnnounceLookup(Name, Answered, Found);
    Block.End();
}

// The screen shows nothing of a lookup that got no answer; only a screen
// reader is told, so that its user does not wait for rows that will not come.
void TForm1::AnnounceLookup(const QString& Name, bool Answered, int Found) {
    QString Message;
    if (!Answered)
        Message = QStringLiteral("No answer from the hiscore service");
    else if (Found == 1)
        Message = QStringLiteral("1 skill for %1").arg(Name);
    else if (Found > 1)
        Message = QStringLiteral("%1 skills for %2").arg(Found).arg(Name);
    else if (Name.isEmpty())
        Message = QStringLiteral("No skills found");
    else
        Message = QStringLiteral("No skills found for %1").arg(Name);
    ntfLookup->Announce(Message);
}

void TForm1::gridHiscoresDrawCell(TRzStringGrid& Sender, int ACol, int ARow, const QRect& Rect,
                                  TGridDrawState) {
    TApplication::Guard([&] {
        TCanvas& Canvas = Sender.Canvas();
        Canvas.BrushColor = Sender.Color();
        Canvas.FillRect(Rect);
        Canvas.FontColor = (ARow == 0 || ACol == 0) ? HeadingTextColor : FigureTextColor;
        const QString Text = Sender.Cells(ACol, ARow);
        const int TextWidth = Canvas.TextWidth(Text);
        const int X = Rect.left() + Sender.ColWidths(ACol) / 2 - TextWidth / 2;
        Canvas.TextOut(X, Rect.top() + CellTextTop, Text);
    });
}

// Not a handler: it runs inside the Lookup command, whose guard reports an error
// once and ends the command there.
void TForm1::getWidestText(TRzStringGrid& Grid, int ACol) {
    int Widest = 0;
    for (int Row = 0; Row < MeasuredRows; ++Row)
        Widest = std::max(Widest, Grid.Canvas().TextWidth(Grid.Cells(ACol, Row)));
    Grid.SetColWidths(ACol, Widest + ColumnPadding);
}
