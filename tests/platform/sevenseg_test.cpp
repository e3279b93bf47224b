/*
 * Checks the seven-segment display in two layers: the model, which turns a number into characters
 * and segment bits, and the widget, whose painted pixels are sampled. The model tests cover
 * clamping to the available places and the segments lit at each place. The widget test sets up the
 * model through the display and then compares colours at segment centres.
 */
#include "platform/widgets/sevenseg.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

TEST(SevenSegmentModel, PlacesShowTheValueWithinTheDigits)
{
    struct Case
    {
        // Counts the sign's place too: three places with a sign reach down to -99, and a single
        // one has no room for a minus and a digit, so -1 becomes 0.
        int digits;
        bool sign;
        bool zeros;
        std::int64_t value;
        const char *text;
        std::int64_t kept;
    };
    const Case cases[] = {
        { 3, false, false, 0, "  0", 0 },
        { 3, false, false, 7, "  7", 7 },
        { 3, false, true, 7, "007", 7 },
        { 3, false, false, 254, "254", 254 },
        { 3, false, false, 1000, "999", 999 },
        { 3, false, false, -4, "  0", 0 },
        { 3, true, false, -4, " -4", -4 },
        { 3, true, true, -4, "-04", -4 },
        { 3, true, false, -500, "-99", -99 },
        { 1, true, false, -1, "0", 0 },
    };
    for (const Case &c : cases) {
        TSevenSegmentModel model;
        model.SetDigitCount(c.digits);
        model.SetShowSign(c.sign);
        model.SetLeadingZeros(c.zeros);
        // Set last, so the value is clamped to the range that this row's digits and sign allow.
        model.SetValue(c.value);
        EXPECT_EQ(model.Text(), QString::fromLatin1(c.text)) << c.value;
        EXPECT_EQ(model.Value(), c.kept) << c.value;
    }
}

TEST(SevenSegmentModel, DigitsLightTheirSegments)
{
    TSevenSegmentModel model;
    model.SetDigitCount(3);
    model.SetShowSign(true);
    model.SetValue(-17);
    // Places count from the left: "-17" puts the minus at 0, and place 3, past the end, gives no
    // segments.
    EXPECT_EQ(model.Segments(0), ssG);
    EXPECT_EQ(model.Segments(1), ssB | ssC);
    EXPECT_EQ(model.Segments(2), ssA | ssB | ssC);
    EXPECT_EQ(model.Segments(3), 0);
    EXPECT_EQ(SevenSegment_Pattern(QLatin1Char('8')), 0x7f);
    EXPECT_EQ(SevenSegment_Pattern(QLatin1Char('0')), 0x7f & ~ssG);
    EXPECT_EQ(SevenSegment_Pattern(QLatin1Char(' ')), 0);
    // Shrinking the display keeps the value within it.
    model.SetDigitCount(2);
    // Two places with a sign leave one digit, so -17 is clamped to -9, not cut to its last digit.
    EXPECT_EQ(model.Value(), -9);
}

TEST(SevenSegment, PaintsLitSegmentsInTheOnColour)
{
    TiSevenSegment display;
    display.Model().SetDigitCount(3);
    display.Model().SetShowSign(false);
    display.SetOnColor(Qt::red);
    display.resize(display.sizeHint());
    display.SetValue(1);
    const QImage image = display.grab().toImage();
    const auto colourOf = [&](int place, std::uint8_t segment) {
        return image.pixelColor(display.SegmentRect(place, segment).center().toPoint());
    };
    // The value 1 shows as two blanks and a "1" at place 2, where B is lit and A is not.
    EXPECT_EQ(colourOf(2, ssB), QColor(Qt::red));
    EXPECT_EQ(colourOf(2, ssA), display.OffColor());
    EXPECT_EQ(colourOf(0, ssB), display.OffColor());
    EXPECT_EQ(image.pixelColor(1, 1), display.BackgroundColor());
}

} // namespace
