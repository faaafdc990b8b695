/*
 * Compares the freshly shown window with a table of its controls and with fixed figures for its
 * size, colours and outline. The Layout table drives several tests: one looks up each control by
 * object name and compares its properties, another takes the row order as the order of creation,
 * and a third goes through it to check which controls accept the Tab key. The remaining tests look
 * at single parts such as the grid, the link, the exit button and the window's mask. Each test
 * gets its own window from the fixture.
 */
#include "GuiTestSupport.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

// Selects the palette entry that TextColorOf reads, because different kinds of control keep their
// text colour in different roles.
enum class TTextRole { Label, Button, Edit, Grid };

// A Width of 0 marks an auto-sized label: it must fit its caption exactly. An
// invalid TextColor stands for the system's window text colour.
struct TControlLayout {
    const char* Name;
    const char* ClassName;
    QRect Geometry;
    // Null means that the caption is not compared with the table, as for the link, whose text has
    // a test of its own. An empty string is compared and demands an empty caption.
    const char* Caption;
    const char* FontFamily;
    int FontPixels;
    bool Bold;
    bool Underline;
    TTextRole Role;
    QColor TextColor;
};

constexpr const char* FormFamily = "MS Sans Serif";

// The family the window asks for: the form's where it is installed, Arial
// (whose stand-in every text is drawn in) elsewhere.
QString FamilyAskedFor(const char* Family) {
    const QString Name = QString::fromUtf8(Family);
    // Only the form's family is replaced. "Marlett", for example, is returned as it is even where
    // it is not installed, since the control still asks for it.
    return Name == QLatin1StringView(FormFamily) && !QFontDatabase::hasFamily(Name)
               ? QStringLiteral("Arial")
               : Name;
}

// The order of the rows matters: ControlsAreCreatedInResourceOrder expects the window's child
// widgets in exactly this order.
const TControlLayout Layout[] = {
    {"lblTitle",
     "TRzLabel",
     {8, 8, 0, 0},
     "Tallybrook",
     "Arial",
     16,
     true,
     false,
     TTextRole::Label,
     Qt::white},
    {"btnLookup",
     "TRzToolButton",
     {144, 464, 73, 25},
     "Lookup",
     "Arial",
     13,
     false,
     false,
     TTextRole::Button,
     Qt::white},
    {"cmdExit",
     "TRzToolButton",
     {199, 10, 20, 20},
     "r",
     "Marlett",
     11,
     false,
     false,
     TTextRole::Button,
     Qt::white},
    {"RzURLLabel1",
     "TRzURLLabel",
     {136, 496, 0, 0},
     nullptr,
     FormFamily,
     11,
     false,
     true,
     TTextRole::Label,
     Qt::black},
    {"gridHiscores",
     "TRzStringGrid",
     {8, 32, 209, 425},
     "",
     "Arial",
     13,
     false,
     false,
     TTextRole::Grid,
     Qt::white},
    {"strUsername",
     "TRzEdit",
     {8, 464, 129, 24},
     "",
     "Arial",
     13,
     false,
     false,
     TTextRole::Edit,
     QColor()},
};

QColor TextColorOf(const QWidget& Control, TTextRole Role) {
    switch (Role) {
    case TTextRole::Label:
        return Control.palette().color(QPalette::WindowText);
    case TTextRole::Button:
        return Control.palette().color(QPalette::ButtonText);
    case TTextRole::Edit:
    case TTextRole::Grid:
        return Control.palette().color(QPalette::Text);
    }
    // Reached only for a value outside the enumerators; the colour returned is invalid.
    return {};
}

QString CaptionOf(const QWidget& Control) {
    // For a class without a text property this gives an invalid QVariant, which converts to an
    // empty string, so such a control matches an expected caption of "".
    return Control.property("text").toString();
}

class TForm1Layout : public testing::Test {
protected:
    std::unique_ptr<TForm1> Form = ShowForm();
};

TEST_F(TForm1Layout, EveryControlHasItsClassPlaceCaptionFontAndColour) {
    for (const TControlLayout& Expected : Layout) {
        SCOPED_TRACE(Expected.Name);
        auto* Control = Form->findChild<QWidget*>(Expected.Name);
        // Stops the test here, because everything below dereferences the pointer.
        ASSERT_NE(Control, nullptr);
        EXPECT_STREQ(Control->metaObject()->className(), Expected.ClassName);
        EXPECT_EQ(Control->pos(), Expected.Geometry.topLeft());
        const QFontMetrics Metrics = Control->fontMetrics();
        // The caption is read from the control and not from the table, so this also works for the
        // link, whose table entry is null. The title label, for example, must be as wide as
        // "Tallybrook" in its own font and one line high.
        const QSize Size =
            Expected.Geometry.width() == 0
                ? QSize(Metrics.horizontalAdvance(CaptionOf(*Control)), Metrics.height())
                : Expected.Geometry.size();
        EXPECT_EQ(Control->size(), Size);
        if (Expected.Caption != nullptr) {
            EXPECT_EQ(CaptionOf(*Control), QString::fromUtf8(Expected.Caption));
        }
        // family() returns the name that was asked for, not the font found for it; the next test
        // uses QFontInfo to learn the latter.
        EXPECT_EQ(Control->font().family(), FamilyAskedFor(Expected.FontFamily));
        EXPECT_EQ(Control->font().pixelSize(), Expected.FontPixels);
        EXPECT_EQ(Control->font().bold(), Expected.Bold);
        EXPECT_EQ(Control->font().underline(), Expected.Underline);
        const QColor TextColor = Expected.TextColor.isValid()
                                     ? Expected.TextColor
                                     : QApplication::palette().color(QPalette::Text);
        EXPECT_EQ(TextColorOf(*Control, Expected.Role), TextColor);
    }
}

TEST_F(TForm1Layout, EveryTextIsDrawnInTheFamilyThatStandsInForArial) {
    const QString ArialStandIn = QFontInfo(Form->lblTitle->font()).family();
    // The exit button is left out because it asks for Marlett and not for a text family.
    const QWidget* Controls[] = {Form.get(), Form->RzURLLabel1, Form->btnLookup, Form->strUsername,
                                 Form->gridHiscores};
    for (const QWidget* Control : Controls) {
        SCOPED_TRACE(Control->objectName().toStdString());
        EXPECT_EQ(QFontInfo(Control->font()).family(), ArialStandIn);
    }
}

TEST_F(TForm1Layout, ControlsAreCreatedInResourceOrder) {
    // children() lists the oldest child first. Raising or lowering a widget would change that
    // order, and children that are not widgets are skipped.
    QStringList Created;
    for (QObject* Child : Form->children())
        if (Child->isWidgetType())
            Created << Child->objectName();
    QStringList Expected;
    for (const TControlLayout& Control : Layout)
        Expected << QString::fromUtf8(Control.Name);
    // Then the notification for screen readers, which takes no room.
    Expected << QStringLiteral("ntfLookup");
    EXPECT_EQ(Created, Expected);
}

TEST_F(TForm1Layout, OnlyTheGridAndTheNameBoxTakeTheFocusInThatTabOrder) {
    for (const TControlLayout& Expected : Layout) {
        SCOPED_TRACE(Expected.Name);
        const auto* Control = Form->findChild<QWidget*>(Expected.Name);
        const bool Focusable = Control == Form->gridHiscores || Control == Form->strUsername;
        // Tests the single bit, so that policies which combine Tab with clicking or the wheel
        // count as well.
        EXPECT_EQ((Control->focusPolicy() & Qt::TabFocus) != 0, Focusable);
    }
    QWidget* Next = Form->gridHiscores->nextInFocusChain();
    // Steps over widgets that never take the focus. The chain is circular, so the walk ends at the
    // grid at the latest, provided the grid itself accepts the focus.
    while (Next->focusPolicy() == Qt::NoFocus)
        Next = Next->nextInFocusChain();
    EXPECT_EQ(Next, Form->strUsername);
}

TEST_F(TForm1Layout, WindowIsAFixedFramelessBluePanelCentredOnTheScreen) {
    EXPECT_TRUE(Form->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Tallybrook"));
    EXPECT_EQ(Form->size(), QSize(226, 514));
    // Equal minimum and maximum sizes are what keep the window from being resized.
    EXPECT_EQ(Form->minimumSize(), Form->maximumSize());
    EXPECT_TRUE(Form->autoFillBackground());
    EXPECT_EQ(Form->palette().color(QPalette::Window), Background);
    EXPECT_EQ(Form->font().family(), FamilyAskedFor(FormFamily));
    EXPECT_EQ(Form->font().pixelSize(), 11);
    const QRect Screen = Form->screen()->geometry();
    // The screen's own origin is added because a screen need not start at (0, 0). On one of 1024 x
    // 768 at the origin, the window would stand at (399, 127).
    EXPECT_EQ(Form->pos(), QPoint(Screen.left() + (Screen.width() - 226) / 2,
                                  Screen.top() + (Screen.height() - 514) / 2));
}

TEST_F(TForm1Layout, GridStartsWithOneRowOfThreeNinetyPixelColumnsInTheWindowColour) {
    const TRzStringGrid& Grid = *Form->gridHiscores;
    EXPECT_EQ(Grid.ColCount(), 3);
    EXPECT_EQ(Grid.RowCount(), 1);
    EXPECT_EQ(Grid.DefaultColWidth(), 90);
    // Single columns can differ from the default, so each is checked too. Together they take 270
    // pixels, more than the grid's width of 209.
    for (int Col = 0; Col < 3; ++Col)
        EXPECT_EQ(Grid.ColWidths(Col), 90);
    EXPECT_EQ(Grid.RowHeights(0), 18);
    EXPECT_EQ(Grid.DefaultRowHeight(), 18);
    EXPECT_EQ(Grid.Color(), Background);
    EXPECT_EQ(Grid.FixedColor(), Background);
    EXPECT_EQ(Grid.FocusColor(), Background);
}

TEST_F(TForm1Layout, NameBoxTakesTwelveCharactersAndSelectsOnArrival) {
    EXPECT_EQ(Form->strUsername->MaxLength(), 12);
    EXPECT_TRUE(Form->strUsername->AutoSelect());
    EXPECT_TRUE(Form->strUsername->text().isEmpty());
}

TEST_F(TForm1Layout, LinkShowsTheHomePageWithoutSchemeAndOpensIt) {
    const QString HomePage = QString::fromUtf8(TForm1::HomePage);
    const QString Caption = Form->RzURLLabel1->Caption();
    EXPECT_EQ(Form->RzURLLabel1->URL(), HomePage);
    EXPECT_FALSE(Caption.isEmpty());
    EXPECT_FALSE(Caption.contains(QStringLiteral("://")));
    EXPECT_FALSE(Caption.endsWith(QLatin1Char('/')));
    // The caption has to be the tail of the address, give or take one closing slash, so it cannot
    // name a different page from the one the link opens.
    EXPECT_TRUE(HomePage.endsWith(Caption) || HomePage.endsWith(Caption + QLatin1Char('/')));
    EXPECT_EQ(Form->RzURLLabel1->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(Form->RzURLLabel1->autoFillBackground());
}

TEST_F(TForm1Layout, ExitButtonDrawsTheCloseCrossInItsFontColourWhenTheSymbolFontIsMissing) {
    // The checks below only make sense for the drawn cross, so a machine with a symbol font stops
    // here.
    ASSERT_TRUE(Form->cmdExit->DrawsCloseCross()) << "a symbol font is installed here";
    const QImage Image = Form->cmdExit->grab().toImage();
    const QPoint Centre = Image.rect().center();
    // The strokes cross in the middle. A grey value above 200 of 255 accepts nearly white as well,
    // so smoothed edges do not matter.
    EXPECT_GT(qGray(Image.pixel(Centre)), 200);
    EXPECT_EQ(Image.pixelColor(0, 0), Background);
}

// Top-left corner of the region, row by row; '#' is inside. The other corners
// mirror it.
const char* const CornerFixture[] = {
    "..####",
    ".#####",
    "######",
    "######",
};

TEST_F(TForm1Layout, RegionIsTheWindowsRoundedRectangleWithSixPixelCorners) {
    const QRegion Region = Form->mask();
    const int W = Form->width();
    const int H = Form->height();
    // The region ends one pixel short of the window on the right and at the bottom: at 226 x 514
    // it covers columns 0 to 224 and rows 0 to 512.
    EXPECT_EQ(Region.boundingRect(), QRect(0, 0, W - 1, H - 1));
    // Last column and row inside the region, 224 and 512, from which the other corners are
    // mirrored.
    const int Right = W - 2;
    const int Bottom = H - 2;
    for (int Y = 0; Y < static_cast<int>(std::size(CornerFixture)); ++Y)
        for (int X = 0; CornerFixture[Y][X] != '\0'; ++X) {
            SCOPED_TRACE(testing::Message() << "corner offset " << X << "," << Y);
            // For X = 1 and Y = 0 the fixture has '.', so (1, 0), (223, 0), (1, 512) and (223,
            // 512) must all lie outside.
            const bool Inside = CornerFixture[Y][X] == '#';
            EXPECT_EQ(Region.contains(QPoint(X, Y)), Inside);
            EXPECT_EQ(Region.contains(QPoint(Right - X, Y)), Inside);
            EXPECT_EQ(Region.contains(QPoint(X, Bottom - Y)), Inside);
            EXPECT_EQ(Region.contains(QPoint(Right - X, Bottom - Y)), Inside);
        }
    EXPECT_TRUE(Region.contains(QPoint(W / 2, 0)));
    EXPECT_TRUE(Region.contains(QPoint(0, H / 2)));
    EXPECT_TRUE(Region.contains(QPoint(Right, H / 2)));
    EXPECT_TRUE(Region.contains(QPoint(W / 2, Bottom)));
    // Column 225 and row 513 belong to the window but not to its region, even halfway along a
    // side.
    EXPECT_FALSE(Region.contains(QPoint(W - 1, H / 2)));
    EXPECT_FALSE(Region.contains(QPoint(W / 2, H - 1)));
}

} // namespace
