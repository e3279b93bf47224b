// The wiring guide: its pages agree with the drive's parameter lists, its
// frames carry correct CRCs, its radio buttons reach their pages, and
// printing says when the printer is unavailable.
#include "panels/terminalconnect.h"

#include "model/appstate.h"
#include "platform/widgets/reportcommands.h"
#include "support/scriptedprompt.h"
#include "support/simmodel.h"

#include <QFile>
#include <QPrinter>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// CRC-16 of Modbus RTU, bit by bit.
std::uint16_t crc16(const QByteArray &bytes)
{
    // The register starts with all bits set, as the Modbus standard requires; starting at 0 would
    // give other check values.
    std::uint16_t crc = 0xFFFF;
    for (char c : bytes) {
        // Without the cast a byte of 0x80 or more could be sign-extended where char is signed, and
        // would then flip the high half of the register too.
        crc ^= static_cast<std::uint8_t>(c);
        // Works from the lowest bit upwards, which is why the shift goes right and the polynomial
        // 0x8005 appears bit-reversed as 0xA001.
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

// Gives each test a new drive model, which supplies the parameter lists the pages are checked
// against. The WiringGuide tests further down use no fixture and run without it.
class WiringGuideTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(qd70test::BuildSimulatedDriveModel()); }
    void TearDown() override { qd70test::DisposeSimulatedDriveModel(); }
};

TEST_F(WiringGuideTest, EveryPageAgreesWithTheParameterLists)
{
    EXPECT_EQ(TerminalConnect_CheckPages(TerminalConnect_Pages()), QStringList{});
}

TEST_F(WiringGuideTest, ACheckCatchesASettingTheListGivesAnotherMeaning)
{
    // The 3-wire page once advised 00-02 = 2, which the list names
    // communication control, not the external terminals.
    TWiringPage page;
    page.Index = 3;
    page.PageName = "3-Wire";
    // Each entry breaks a different rule, and the problems come back in this order: a value with
    // another meaning, a value that is no list item, an unknown parameter and a number out of
    // range.
    page.Settings = {{"00-02", 2, "External"}, {"00-04", 7, "3-Wire"}, {"99-99", 0, "x"}, {"10-05", 500, ""}};
    const QStringList problems = TerminalConnect_CheckPages({page});
    // Stops the test on a wrong count, since the lines below index the list.
    ASSERT_EQ(problems.size(), 4);
    EXPECT_TRUE(problems[0].contains("Communication control")) << problems[0].toStdString();
    EXPECT_TRUE(problems[1].contains("not an item"));
    EXPECT_TRUE(problems[2].contains("no such parameter"));
    EXPECT_TRUE(problems[3].contains("range"));
}

TEST_F(WiringGuideTest, EveryLineNamingASettingMatchesThePagesCheckedSettings)
{
    // Takes the identifier at the start of a line and the number after its last equals sign.
    static const QRegularExpression setting(QStringLiteral("^(\\d\\d-\\d\\d) .* = ([0-9.]+)"));
    for (const TWiringPage &page : TerminalConnect_Pages()) {
        for (const QString &line : page.Lines) {
            const auto m = setting.match(line);
            if (!m.hasMatch())
                continue;
            // Ties the printed text to the page's settings, which the page check in turn compares
            // with the parameter lists. A line edited without its setting fails here.
            const bool checked = std::any_of(page.Settings.begin(), page.Settings.end(), [&](const TWiringSetting &s) {
                return s.Id == m.captured(1) && s.Value == m.captured(2).toDouble();
            });
            EXPECT_TRUE(checked) << line.toStdString();
        }
    }
}

TEST(WiringGuide, EveryFrameShownHasACorrectCrc)
{
    static const QRegularExpression frame(QStringLiteral("\\(hexadecimal\\): ((?:[0-9A-F]{2} ?)+)$"));
    int frames = 0;
    for (const TWiringPage &page : TerminalConnect_Pages()) {
        for (const QString &line : page.Lines) {
            const auto m = frame.match(line);
            if (!m.hasMatch())
                continue;
            ++frames;
            const QByteArray bytes = QByteArray::fromHex(m.captured(1).toLatin1());
            // Six bytes of request and two of CRC. A shorter frame must end the test before bytes
            // 6 and 7 are read.
            ASSERT_EQ(bytes.size(), 8) << line.toStdString();
            const std::uint16_t crc = crc16(bytes.left(6));
            // Modbus RTU sends the low CRC byte first, so a frame ending in 24 44 carries the CRC
            // 0x4424.
            EXPECT_EQ(static_cast<std::uint8_t>(bytes[6]), crc & 0xFF) << line.toStdString();
            EXPECT_EQ(static_cast<std::uint8_t>(bytes[7]), crc >> 8) << line.toStdString();
        }
    }
    // Without this count the test would pass unnoticed if the pattern stopped matching the page
    // texts.
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(TerminalConnect_WriteFrame(1, 0x2502, 3000), "01 06 25 02 0B B8 24 44");
    EXPECT_EQ(TerminalConnect_WriteFrame(1, 0x2501, 3), "01 06 25 01 00 03 93 07");
}

TEST(WiringGuide, RadioButtonsReachTheirPagesButNoneThePulseInputPage)
{
    TTerminalConnections guide;
    EXPECT_EQ(guide.windowTitle(), "Run/Stop and Reference Selections");
    EXPECT_EQ(guide.CurrentPage(), 0);
    EXPECT_EQ(guide.FeedbackPageControl->count(), 12);
    auto *r06 = guide.findChild<QRadioButton *>("SelectionR06");
    ASSERT_NE(r06, nullptr);
    r06->click();
    EXPECT_EQ(guide.CurrentPage(), 11);
    EXPECT_EQ(guide.FeedbackPageControl->currentWidget()->objectName(), "KeypadFreqPot");
    // Twelve pages but eleven radio buttons leave one page without a button, and no button may
    // carry tag 8.
    for (QRadioButton *radio : guide.Selections)
        EXPECT_NE(radio->property("Tag").toInt(), 8);
    EXPECT_EQ(guide.Selections.size(), 11u);
}

TEST(WiringGuide, PrintsThePageInLandscapeOrSaysThePrinterIsUnavailable)
{
    qd70test::ScriptedPrompt prompt;
    TTerminalConnections guide;
    // Needed for the visibility checks below: a child widget counts as visible only while its
    // window is shown.
    guide.show();
    QTemporaryDir dir;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("page.pdf"));
    EXPECT_TRUE(guide.PrintOn(printer));
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_TRUE(QFile(dir.filePath("page.pdf")).size() > 0);
    EXPECT_TRUE(guide.ButtonMenu->isVisible());
    EXPECT_TRUE(prompt.Records.isEmpty());

    QPrinter broken;
    broken.setOutputFormat(QPrinter::PdfFormat);
    // The folder does not exist in the new temporary directory, so the PDF cannot be opened for
    // writing.
    broken.setOutputFileName(dir.filePath("no/such/folder/page.pdf"));
    EXPECT_FALSE(guide.PrintOn(broken));
    EXPECT_EQ(prompt.Texts(), QStringList{PrinterUnavailableMessage});
    // Checked after the failure as well as after the success, so the menu has to be visible again
    // whichever way printing ends.
    EXPECT_TRUE(guide.ButtonMenu->isVisible());
}

} // namespace
