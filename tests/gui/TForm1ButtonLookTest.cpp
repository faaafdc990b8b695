/*
 * Checks that the captions of two buttons stay readable at rest, under the mouse and pressed. A
 * parameterised fixture shows a fresh window for each case, pictures the button through the window
 * and hands the image to TCaptionContrast, which yields a background, a caption colour and their
 * contrast ratio. The three shots must be taken in that order, since the later ones are judged
 * against the earlier. Plain tests then check the measuring on known colours and a hand-made
 * image.
 */
#include "GuiTestSupport.h"
#include "support/TCaptionContrast.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// Far from both buttons: over the grid.
constexpr QPoint AwayFromTheButtons(100, 250);
// Skips the panel's frame, which is not behind the caption.
constexpr int FrameInset = TRzToolButton::PanelFrameWidth + 1;

struct TButtonCase {
    const char* Name;
    TRzToolButton* (*Button)(TForm1& Form);
};

const TButtonCase ButtonCases[] = {
    {"Lookup", [](TForm1& Form) { return Form.btnLookup; }},
    {"Exit", [](TForm1& Form) { return Form.cmdExit; }},
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a case
// would be shown as raw bytes.
void PrintTo(const TButtonCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class TForm1ButtonLook : public testing::TestWithParam<TButtonCase> {
protected:
    std::unique_ptr<TForm1> Form = ShowForm();
    // Must stay declared after Form: members are initialised in declaration order, and this
    // reference is taken from the window Form holds.
    TRzToolButton& Button = *GetParam().Button(*Form);

    // The button as the window shows it, with what lies beneath it.
    TCaptionContrast Shot(const char* State) {
        const QImage Image = Form->grab(Button.geometry()).toImage();
        const QRect Inner = Image.rect().adjusted(FrameInset, FrameInset, -FrameInset, -FrameInset);
        const TCaptionContrast Contrast = TCaptionContrast::Measure(Image, Inner);
        RecordProperty(std::string(State) + "Contrast",
                       QString::number(Contrast.Ratio).toStdString());
        return Contrast;
    }
    // In the button's own coordinates, as events sent to it need. AwayFromTheButtons is in the
    // window's, so the release subtracts Button.pos(): for a button at (144, 464), (100, 250)
    // becomes (-44, -214).
    QPoint Centre() const { return Button.rect().center(); }
};

TEST_P(TForm1ButtonLook, CaptionStaysAsReadableHoveredAndPressedAsAtRest) {
    QTest::mouseMove(Form.get(), AwayFromTheButtons);
    ASSERT_FALSE(Button.underMouse());
    const TCaptionContrast Rest = Shot("Rest");
    // White on the window's blue; a caption that vanished would measure near 1.
    EXPECT_EQ(Rest.Background, TForm1::BackgroundColor);
    // The table further down gives 3.12 for pure white on this colour, so 2.5 leaves some margin.
    EXPECT_GT(Rest.Ratio, 2.5);

    QTest::mouseMove(&Button, Centre());
    ASSERT_TRUE(Button.underMouse());
    const TCaptionContrast Hovered = Shot("Hovered");
    EXPECT_NE(Hovered.Background, Rest.Background) << "hovering shows nothing";
    EXPECT_GE(Hovered.Ratio, Rest.Ratio);

    QTest::mousePress(&Button, Qt::LeftButton, {}, Centre());
    ASSERT_TRUE(Button.isDown());
    const TCaptionContrast Pressed = Shot("Pressed");
    EXPECT_NE(Pressed.Background, Hovered.Background) << "pressing looks like hovering";
    EXPECT_GE(Pressed.Ratio, Rest.Ratio);
    // Released outside, the press clicks nothing.
    QTest::mouseRelease(&Button, Qt::LeftButton, {}, AwayFromTheButtons - Button.pos());
    EXPECT_FALSE(Button.isDown());
}

INSTANTIATE_TEST_SUITE_P(Buttons, TForm1ButtonLook, testing::ValuesIn(ButtonCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The measure itself: known colours give the WCAG figures.
struct TRatioCase {
    QRgb First;
    QRgb Second;
    double Ratio;
};

TEST(TCaptionContrastRatio, GivesTheKnownFigures) {
    const TRatioCase Cases[] = {
        {0xFFFFFF, 0x000000, 21.0},
        {0x000000, 0xFFFFFF, 21.0},
        {0x777777, 0x777777, 1.0},
        {0xFFFFFF, 0x767676, 4.54},
        {0xFFFFFF, TForm1::BackgroundColor, 3.12},
        {0xFFFFFF, 0xF7F7F7, 1.07},
    };
    for (const TRatioCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << std::hex << Case.First << " on " << Case.Second);
        EXPECT_NEAR(TCaptionContrast::ContrastRatio(Case.First, Case.Second), Case.Ratio, 0.01);
    }
}

TEST(TCaptionContrastMeasure, FindsTheCaptionOnTheMostFrequentColour) {
    QImage Image(20, 10, QImage::Format_RGB32);
    Image.fill(QColor(0xF7F7F7));
    Image.setPixel(3, 4, 0xFFFFFF);
    Image.setPixel(5, 4, 0xFFFFFF);
    const TCaptionContrast Faint = TCaptionContrast::Measure(Image, Image.rect());
    EXPECT_EQ(Faint.Background, 0xF7F7F7u);
    EXPECT_EQ(Faint.Caption, 0xFFFFFFu);
    EXPECT_LT(Faint.Ratio, 1.1);
    // One black pixel outweighs two white ones: the caption is the colour that contrasts most with
    // the background, not the second most frequent.
    Image.setPixel(7, 4, 0x000000);
    EXPECT_EQ(TCaptionContrast::Measure(Image, Image.rect()).Caption, 0x000000u);
    // Outside the area nothing counts.
    EXPECT_EQ(TCaptionContrast::Measure(Image, QRect(10, 0, 10, 10)).Ratio, 1.0);
}

} // namespace
