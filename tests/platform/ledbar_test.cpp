/*
 * Checks the LED bar on two levels: the model alone, which turns a position into lit segments and
 * segments into colour sections, and the widget, whose grabbed image is sampled at segment
 * centres.
 */
#include "platform/widgets/ledbar.h"

#include <QImage>

#include <cmath>
#include <gtest/gtest.h>

namespace {

TEST(LedBarModel, LitSegmentsFollowThePosition)
{
    TLedBarModel bar; // 0..100, 20 segments
    struct Case
    {
        double position;
        int lit;
    };
    // A segment stands for 5 units and lights only when reached in full: 4.9 gives 0, 5 gives 1.
    for (const Case c : {Case{0, 0}, Case{4.9, 0}, Case{5, 1}, Case{50, 10}, Case{70, 14}, Case{100, 20},
                         Case{130, 20}, Case{-5, 0}, Case{NAN, 0}}) {
        bar.SetPosition(c.position);
        EXPECT_EQ(bar.LitSegments(), c.lit) << "position " << c.position;
    }
    bar.SetRange(-50, 50);
    bar.SetPosition(0);
    EXPECT_EQ(bar.LitSegments(), 10);
}

TEST(LedBarModel, SectionsEndAtTheirPositions)
{
    TLedBarModel bar;
    bar.SetSegmentCount(10);
    ASSERT_EQ(bar.SectionCount(), 3u); // ends 50 and 75
    // Segment 7 covers 70 to 80 and straddles the end at 75, yet counts as section 2.
    const std::size_t expected[10] = {0, 0, 0, 0, 0, 1, 1, 2, 2, 2};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(bar.SectionOfSegment(i), expected[i]) << "segment " << i;
}

TEST(LedBar, PaintsLitSegmentsInTheirSectionColour)
{
    TiLedBar bar;
    bar.resize(202, 18);
    bar.Model().SetSegmentCount(10);
    bar.SetPosition(60);
    const QImage image = bar.grab().toImage();
    // Segments are 20 pixels wide behind a 1-pixel edge. At 60, segments 0 to 5 are lit, so 6 is
    // the first dark one.
    const auto colourAt = [&](int segment) { return image.pixelColor(1 + segment * 20 + 10, 9); };
    EXPECT_EQ(colourAt(0), bar.SectionColor(0));
    EXPECT_EQ(colourAt(5), bar.SectionColor(1));
    EXPECT_EQ(colourAt(6), QColor(40, 40, 40));
}

} // namespace
