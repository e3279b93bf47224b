// A label for texts set while its window is open: it asks for the room of
// the texts it was made for whatever it shows, so no text widens its window;
// a longer text is painted shortened, exactly as a label would paint the
// shortened text, and its tool tip shows the whole text.
#include "platform/widgets/elidedlabel.h"
#include "support/waituntil.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QImage>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

const QString Ellipsis = QString(QChar(0x2026));

struct LookCase
{
    const char *name;
    Qt::Alignment align;
    Qt::TextElideMode mode;
    std::function<void(QLabel *)> dress; // frame, margin, style sheet, ...
};

void PrintTo(const LookCase &c, std::ostream *out)
{
    *out << c.name;
}

class ElidedLabelLook : public ::testing::TestWithParam<LookCase>
{
};

// A text too long for the label is painted as a label of the same kind
// paints the shortened text: same frame, place, colours and font.
TEST_P(ElidedLabelLook, PaintsTheShortenedTextAsALabelWould)
{
    const LookCase &c = GetParam();
    const QString whole = QStringLiteral("4: 1234.56 kWh (stale) and a good deal more besides");
    TElidedLabel elided(QStringLiteral("4: 0.00 kWh"), nullptr, c.mode);
    QLabel plain;
    for (QLabel *label : {static_cast<QLabel *>(&elided), &plain}) {
        label->setAlignment(c.align);
        c.dress(label);
        label->setFixedSize(120, 24);
        label->ensurePolished();
    }
    elided.setText(whole);
    ASSERT_TRUE(elided.Elided());
    const QString shown = elided.ShownText();
    EXPECT_NE(shown, whole);
    EXPECT_TRUE(shown.contains(Ellipsis)) << qPrintable(shown);
    EXPECT_EQ(elided.text(), whole) << "the label keeps the whole text";
    plain.setText(shown);
    EXPECT_LE(plain.fontMetrics().horizontalAdvance(shown), plain.contentsRect().width() - 2 * plain.margin())
        << "the shortened text fits";
    EXPECT_EQ(elided.grab().toImage(), plain.grab().toImage());

    // A text that fits is painted whole.
    elided.setText(QStringLiteral("4: 1.5 kWh"));
    plain.setText(QStringLiteral("4: 1.5 kWh"));
    EXPECT_FALSE(elided.Elided());
    EXPECT_EQ(elided.ShownText(), elided.text());
    EXPECT_EQ(elided.grab().toImage(), plain.grab().toImage());
}

INSTANTIATE_TEST_SUITE_P(
    Looks, ElidedLabelLook,
    ::testing::Values(
        LookCase{"Plain", Qt::AlignLeft | Qt::AlignVCenter, Qt::ElideRight, [](QLabel *) {}},
        LookCase{"PanelRight", Qt::AlignRight | Qt::AlignVCenter, Qt::ElideRight,
                 [](QLabel *l) {
                     l->setFrameShape(QFrame::Panel);
                     l->setFrameShadow(QFrame::Sunken);
                 }},
        LookCase{"PanelCentredMiddle", Qt::AlignCenter, Qt::ElideMiddle,
                 [](QLabel *l) { l->setFrameShape(QFrame::Panel); }},
        LookCase{"StyleSheetAndMargin", Qt::AlignLeft | Qt::AlignVCenter, Qt::ElideRight,
                 [](QLabel *l) {
                     l->setMargin(3);
                     l->setStyleSheet(QStringLiteral("color: gray; font-style: italic;"));
                 }},
        LookCase{"Disabled", Qt::AlignLeft | Qt::AlignVCenter, Qt::ElideLeft,
                 [](QLabel *l) { l->setEnabled(false); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ElidedLabel, NoTextWidensItsWindow)
{
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    auto *reading = new TElidedLabel(QStringLiteral("1: "));
    reading->ReserveFor({QStringLiteral("1: -3276.80 rpm")});
    auto *fault = new TElidedLabel(QStringLiteral("-"));
    fault->setMinimumWidth(150);
    row->addWidget(reading);
    row->addWidget(fault, 1);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    qd70test::SettleLayouts();
    const QSize hint = reading->sizeHint();
    EXPECT_GE(hint.width(), reading->fontMetrics().horizontalAdvance(QStringLiteral("1: -3276.80 rpm")));
    const int minimum = window.minimumSizeHint().width();
    const int width = window.width();

    reading->setText(QStringLiteral("1: Running in reverse at the speed of the second reference (stale)"));
    fault->setText(QStringLiteral("OH-C - Inverter over heat during running, check the fan and the cabinet"));
    qd70test::SettleLayouts();
    EXPECT_EQ(reading->sizeHint(), hint);
    EXPECT_EQ(window.minimumSizeHint().width(), minimum);
    EXPECT_EQ(window.width(), width);
    EXPECT_TRUE(reading->Elided());
    EXPECT_TRUE(fault->Elided());
}

TEST(ElidedLabel, TheToolTipShowsTheWholeTextOfAShortenedOne)
{
    TElidedLabel label(QStringLiteral("1: 0.00 Hz"));
    label.setToolTip(QStringLiteral("No response from the drive"));
    label.setFixedWidth(label.sizeHint().width());
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));

    struct Case
    {
        const char *text;
        QString tip; // empty: the label's own tool tip
    };
    const QString longText = QStringLiteral("1: 50.00 Hz (stale) read from node 001");
    for (const Case &c : {Case{"1: 5.00 Hz", QString()},
                          Case{"1: 50.00 Hz (stale) read from node 001",
                               longText + QStringLiteral("\nNo response from the drive")}}) {
        label.setText(QString::fromLatin1(c.text));
        const QString expected = c.tip.isEmpty() ? label.toolTip() : c.tip;
        EXPECT_EQ(label.TipText(), expected) << c.text;
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), label.mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(&label, &help);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QToolTip::isVisible() && QToolTip::text() == expected; }, 2000))
            << c.text << ": " << qPrintable(QToolTip::text());
        QToolTip::hideText();
    }
    // Without a tool tip of its own, only a shortened text has one.
    label.setToolTip(QString());
    EXPECT_EQ(label.TipText(), longText);
    label.setText(QStringLiteral("1: 5.00 Hz"));
    EXPECT_TRUE(label.TipText().isEmpty());
}

} // namespace
