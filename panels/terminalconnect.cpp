/*
 * Holds a wiring guide as a table of pages and shows it in a dialog. Each page carries its text,
 * the parameter settings it advises and the terminals its picture wires. The dialog builds one
 * stacked widget per page and a radio button for the pages that name one; a click passes the page
 * index on to the stack. The same table can be checked against the parameter list, apart from any
 * window. Printing grabs the dialog as a picture and scales it onto the paper.
 */
#include "panels/terminalconnect.h"

#include "model/drivemodel.h"
#include "model/kelshared.h"
#include "model/valueaccess.h"
#include "panels/panelhooks.h"
#include "platform/prompt.h"
#include "platform/widgets/reportcommands.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// An entry's Index must equal its position in this list, because the dialog adds the pages to the
// stack in list order and then selects them by Index. Inserting a page in the middle means
// renumbering those after it.
std::vector<TWiringPage> buildPages()
{
    // The frames are computed rather than typed in, so their CRC always fits the address, register
    // and value given here.
    const QString rs485Run = TerminalConnect_WriteFrame(1, 0x2501, 1);
    const QString rs485Stop = TerminalConnect_WriteFrame(1, 0x2501, 0);
    const QString rs485Reverse = TerminalConnect_WriteFrame(1, 0x2501, 3);
    // Page 7 spells this value out as 3000, 0BB8 and 30.00 Hz in fixed text. A change here has to
    // be made there too.
    const QString rs485Reference = TerminalConnect_WriteFrame(1, 0x2502, 3000);
    return {
        {0, "SelectionS01", " Keypad Control (Run / Stop)", "Keypad",
         {"00-02 RUN Command Selection = 0: Keypad", "Start and stop the drive with the RUN and STOP keys of its keypad."},
         {{"00-02", 0, "Keypad"}},
         wtKeypad},
        {1, "SelectionR01", "Frequency Reference from Keypad", "Keypad Reference",
         {"00-05 Main Frequency Command = 0: Keypad", "Set the frequency with the keypad's arrow keys."},
         {{"00-05", 0, "Keypad"}},
         wtKeypad},
        {2, "SelectionS02", "2 - Wire Control (Forward / Stop)", "2-Wire",
         {"00-04 Operation Mode for External Terminals = 0 (Forward/Stop - Reverse/Stop)",
          "00-02 RUN Command Selection = 1: External Terminal (Control Circuit)",
          "03-00 Multi-function terminal Function setting S1 = 0 (Forward/Stop Command)",
          "Closing S1 to COM runs the drive forward; opening it stops the drive."},
         {{"00-04", 0, "Forward/Stop"}, {"00-02", 1, "External"}, {"03-00", 0, "Forward/Stop"}},
         wtS1 | wtCom},
        {3, "SelectionS03", "3 - Wire Control (Run / Stop / Forward / Rev)", "3-Wire",
         {"00-02 RUN Command Selection = 1: External Terminal (Control Circuit)",
          "00-04 Operation Mode for External Terminals = 2 (3-Wire Control Mode - Run/Stop)",
          "S1: RUN push button (normally open), S2: STOP push button (normally closed), S3: FWD/REV selection."},
         {{"00-02", 1, "External"}, {"00-04", 2, "3-Wire"}},
         wtS1 | wtS2 | wtS3 | wtCom},
        {4, "SelectionR02", "Frequency Reference 0 - 10V Signal", "0 -10V",
         {"00-05 Main Frequency Command = 2: External AVI Analog Signal Input",
          "Connect the 0 - 10 V signal between AVI and GND."},
         {{"00-05", 2, "AVI"}},
         wtAvi | wtGnd},
        {5, "SelectionR03", "Frequency Reference Potentiometer", "Potentiometer",
         {"00-05 Main Frequency Command = 3: External ACI Analog Signal Input",
          "Connect the potentiometer's ends to +10V and GND and its wiper to the analog input."},
         {{"00-05", 3, "ACI"}},
         wtPlus10 | wtAci | wtGnd},
        {6, "SelectionR04", "Frequency Reference 4 - 20mA Signal", "4 - 20mA",
         {"00-05 Main Frequency Command = 3: External ACI Analog Signal Input",
          "Connect the 4 - 20 mA signal between ACI and GND."},
         {{"00-05", 3, "ACI"}},
         wtAci | wtGnd},
        {7, "SelectionR05", "Frequency Reference via communication (RS485)", "RS485",
         {"00-05 Main Frequency Command = 5: Communication Control (RS-485)",
          "Inverter (Address: 01) Frequency Reference Register: 2502 (Hexadecimal)",
          "Command String (hexadecimal): " + rs485Reference,
          "The value 3000 (0BB8 hexadecimal) sets the frequency reference to 30.00 Hz."},
         {{"00-05", 5, "Communication"}},
         wtRs485},
        // The drive's frequency source list has no pulse input: value 4 is
        // the external up/down control. No radio button leads here.
        {8, "", "", "Pulse Input",
         {"Pulse Input",
          "00-05 Main Frequency Command: this drive offers no pulse input as frequency source "
          "(4: External Up/Down Frequency Control)."},
         {{"00-05", 4, "Up/Down"}},
         wtPulse},
        {9, "SelectionR07", "PID Feedback Signal 4 - 20mA", "PID 4-20mA",
         {"00-05 Main Frequency Command = 6: PID", "10-03 PID Control Mode = 1: PID Enabled (Deviation D Control, FWD)",
          "10-00 PID Target Value Source = 4: 10-02 PID Target Value", "10-05 Proportional Gain (P) = 2.0",
          "10-06 Integral Time (I) = 5.0 Sec.", "10-02 PID Target Value = <Enter Setpoint in %>",
          "10-01 PID Feedback Source = 2: Analog Input ACI"},
         {{"00-05", 6, "PID"},
          {"10-03", 1, "Deviation"},
          {"10-00", 4, "10-02"},
          {"10-05", 2.0, ""},
          {"10-06", 5.0, ""},
          {"10-01", 2, "ACI"}},
         wtAci | wtGnd},
        {10, "SelectionS04", "Run / Stop via communication (RS485)", "RS485 - Run",
         {"00-02 RUN Command Selection = 2: Communication Control (RS-485)",
          "Inverter (Address: 01) Command Register: 2501 (Hexadecimal)",
          "Run Forward Command: Command String (hexadecimal): " + rs485Run,
          "Stop Command: Command String (hexadecimal): " + rs485Stop,
          "Run Reverse Command: Command String (hexadecimal): " + rs485Reverse},
         {{"00-02", 2, "Communication"}},
         wtRs485},
        {11, "SelectionR06", "Frequency Reference Potentiometer on Keypad", "KeypadFreqPot",
         {"00-05 Main Frequency Command = 1: Potentiometer on Keypad",
          "Turn the keypad's potentiometer to set the frequency."},
         {{"00-05", 1, "Potentiometer"}},
         wtKeypadPot},
    };
}

// Searches the 1-based parameter list from the start and returns the first match. Since numbering
// begins at 1, a result of 0 can mean that the identifier is unknown.
int parameterOfId(const QString &id)
{
    for (int n = 1; n <= ParameterCount; ++n) {
        const PRM_REC *rec = Prm_Item(ParameterList, n);
        if (rec && rec->PARAMETER_ID == id)
            return n;
    }
    return 0;
}

// ---- The page picture: the control terminals, the used ones wired ------------------------------

class TWiringPicture : public QWidget
{
public:
    TWiringPicture(unsigned terminals, QWidget *parent)
        : QWidget(parent)
        , m_terminals(terminals)
    {
        // The device box ends at y = 160, so 170 leaves a margin below it. At a width of 460 each
        // of the twelve terminals gets (460 - 20) / 12, about 36.7 pixels, enough for the short
        // names.
        setMinimumSize(460, 170);
    }

protected:
    // Draws from the top down: terminal strip, wires, then the device box they lead to. Horizontal
    // sizes follow the widget's width, while the vertical positions are fixed.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), QColor(248, 248, 244));
        struct Terminal
        {
            unsigned bit;
            const char *name;
        };
        // A bit of 0 matches no mask, so S4 and S5 are drawn but stay unwired. S+ and S- share one
        // bit and light up together. The keypad and pulse bits have no cell here; they only affect
        // the device text.
        static const Terminal strip[] = {{wtS1, "S1"},       {wtS2, "S2"},   {wtS3, "S3"},   {0, "S4"},
                                         {0, "S5"},          {wtCom, "COM"}, {wtPlus10, "+10V"}, {wtAvi, "AVI"},
                                         {wtAci, "ACI"},     {wtGnd, "GND"}, {wtRs485, "S+"}, {wtRs485, "S-"}};
        const int count = int(std::size(strip));
        const double w = (width() - 20.0) / count;
        const QRectF block(10, 20, w * count, 46);
        p.setPen(QPen(Qt::black, 1.5));
        p.setBrush(QColor(60, 110, 60));
        p.drawRoundedRect(block, 4, 4);
        for (int i = 0; i < count; ++i) {
            const QRectF cell(10 + i * w + 3, 26, w - 6, 34);
            const bool used = (m_terminals & strip[i].bit) != 0;
            p.setBrush(used ? QColor(255, 210, 60) : QColor(220, 220, 210));
            p.drawRect(cell);
            p.drawText(cell, Qt::AlignCenter, QString::fromLatin1(strip[i].name));
            if (used) {
                // The wire needs the red pen, and the black one must be back before the next cell,
                // whose outline and name are drawn with the current pen.
                p.setPen(QPen(QColor(200, 30, 30), 3));
                // The wire ends at y = 120, the top edge of the device box drawn further down.
                p.drawLine(QPointF(cell.center().x(), cell.bottom()), QPointF(cell.center().x(), 120));
                p.setPen(QPen(Qt::black, 1.5));
            }
        }
        QString device;
        // The first match names the device, so the order matters only for masks that mix kinds.
        // The analog inputs are told apart by the supply terminal: ACI with +10V is a
        // potentiometer, ACI without it a signal source.
        if (m_terminals & (wtS1 | wtS2 | wtS3))
            device = QStringLiteral("Switches / push buttons");
        else if (m_terminals & wtRs485)
            device = QStringLiteral("RS-485 master (PC, PLC)");
        else if (m_terminals & (wtAvi | wtAci))
            device = (m_terminals & wtPlus10) ? QStringLiteral("Potentiometer") : QStringLiteral("Signal source");
        else if (m_terminals & (wtKeypad | wtKeypadPot))
            device = QStringLiteral("Drive keypad (no wiring needed)");
        else
            device = QStringLiteral("Pulse source");
        // Keypad and pulse pages have no wires to end in a box, so they get the text alone. COM
        // and GND need no test, as the pages use them only together with a terminal listed here.
        if (m_terminals & (wtS1 | wtS2 | wtS3 | wtAvi | wtAci | wtRs485 | wtPlus10)) {
            p.setBrush(QColor(230, 236, 246));
            p.drawRoundedRect(QRectF(10, 120, width() - 20.0, 40), 6, 6);
        }
        p.drawText(QRectF(10, 120, width() - 20.0, 40), Qt::AlignCenter, device);
    }

private:
    // TWiringTerminal bits joined with OR, fixed for the life of the picture.
    unsigned m_terminals;
};

} // namespace

const std::vector<TWiringPage> &TerminalConnect_Pages()
{
    // Built on the first call and kept until the program ends, so references to the pages stay
    // valid.
    static const std::vector<TWiringPage> pages = buildPages();
    return pages;
}

// Appends the fields in the order they go over the line, then turns the bytes into text. For
// address 1, register 0x2502 and value 3000 the text begins 01 06 25 02 0B B8, and the two CRC
// bytes follow.
QString TerminalConnect_WriteFrame(std::uint8_t address, std::uint16_t reg, std::uint16_t value)
{
    TKelBuffer frame;
    KelShared_AppendByte(frame, address);
    KelShared_AppendByte(frame, 0x06);
    KelShared_AppendWord(frame, reg, false);
    KelShared_AppendWord(frame, value, false);
    // Must be taken before the CRC bytes are appended: at this point the frame holds just the six
    // bytes that the checksum covers.
    const std::uint16_t crc = KelShared_Crc16(frame, 1, int(frame.size()));
    KelShared_AppendByte(frame, static_cast<std::uint8_t>(crc & 0xFF));
    KelShared_AppendByte(frame, static_cast<std::uint8_t>(crc >> 8));
    QStringList bytes;
    // Where char is signed, the byte B8 would be passed on as a negative int and print as
    // FFFFFFB8; the cast keeps it to two digits.
    for (char c : frame)
        bytes << QString::asprintf("%02X", static_cast<std::uint8_t>(c));
    return bytes.join(u' ');
}

// Reads the pages passed in, not the built-in table, so a caller can check others as well. Each
// setting adds at most one line, because its first disagreement ends its check.
QStringList TerminalConnect_CheckPages(const std::vector<TWiringPage> &pages)
{
    QStringList problems;
    for (const TWiringPage &page : pages) {
        for (const TWiringSetting &s : page.Settings) {
            const QString where = QStringLiteral("page %1 (%2), %3 = %4: ")
                                      .arg(page.Index)
                                      .arg(page.PageName, s.Id)
                                      .arg(s.Value);
            const int n = parameterOfId(s.Id);
            if (n == 0) {
                problems << where + QStringLiteral("no such parameter");
                continue;
            }
            const PRM_REC &rec = *Prm_Item(ParameterList, n);
            // Brings the number to the fixed-point scale of the parameter list, so 5.0 becomes
            // five times CURRENCY_ONE. Rounding keeps a product that falls just short of a whole
            // unit from being cut down to the unit below.
            const auto value = static_cast<Currency>(std::llround(s.Value * CURRENCY_ONE));
            // An empty word marks a plain number, such as the 2.0 advised for 10-05. Both ends of
            // the range are allowed, and the range is the one for the current ControlMode.
            if (s.ListWord.isEmpty()) {
                if (value < Prm_GetMinimum(ParameterList, n, ControlMode)
                    || value > Prm_GetMaximum(ParameterList, n, ControlMode))
                    problems << where + QStringLiteral("outside the parameter's range");
                continue;
            }
            const int index = DescRec_IndexOfValue(rec.ValueSTR, value);
            if (index < 0) {
                problems << where + QStringLiteral("not an item of the parameter's list");
                continue;
            }
            const QString item = rec.ValueSTR.STRARRAY[std::size_t(index)];
            // The value alone picks the item; the word only confirms that the item means what the
            // page says. Case is ignored, and the word may stand anywhere in the item's text.
            if (!item.contains(s.ListWord, Qt::CaseInsensitive))
                problems << where + QStringLiteral("the list says \"%1\"").arg(item);
        }
    }
    return problems;
}

// ---- The window ------------------------------------------------------------------------------------

TTerminalConnections::TTerminalConnections(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TerminalConnections"));
    setWindowTitle(QStringLiteral("Run/Stop and Reference Selections"));
    auto *top = new QVBoxLayout(this);
    auto *body = new QHBoxLayout;
    top->addLayout(body, 1);

    auto *choices = new QVBoxLayout;
    auto *runBox = new QGroupBox(QStringLiteral("Run / Stop"), this);
    auto *runLayout = new QVBoxLayout(runBox);
    auto *refBox = new QGroupBox(QStringLiteral("Frequency Reference"), this);
    auto *refLayout = new QVBoxLayout(refBox);
    // Qt makes radio buttons exclusive only among those with the same parent, and these end up in
    // two boxes. The shared group allows one choice over both, matching the single page on show.
    auto *group = new QButtonGroup(this);
    FeedbackPageControl = new QStackedWidget(this);
    for (const TWiringPage &page : TerminalConnect_Pages()) {
        auto *pageWidget = new QWidget(FeedbackPageControl);
        pageWidget->setObjectName(page.PageName);
        auto *pageLayout = new QVBoxLayout(pageWidget);
        auto *title = new QLabel(page.PageName, pageWidget);
        QFont bold = title->font();
        bold.setBold(true);
        bold.setPointSize(bold.pointSize() + 2);
        title->setFont(bold);
        pageLayout->addWidget(title);
        pageLayout->addWidget(new TWiringPicture(page.Terminals, pageWidget));
        for (const QString &line : page.Lines) {
            auto *label = new QLabel(line, pageWidget);
            label->setWordWrap(true);
            // Lets the user copy a line, for instance a command string, out of the window.
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            pageLayout->addWidget(label);
        }
        pageLayout->addStretch();
        FeedbackPageControl->addWidget(pageWidget);
        // The page is already in the stack here. Skipping it earlier would move the later pages
        // down by one, and their buttons would then open the wrong page.
        if (page.RadioName.isEmpty())
            continue;
        // Created as a child of the dialog, the button moves to a box when it joins that box's
        // layout. The start of its name decides which: SelectionS goes to Run / Stop, anything
        // else to Frequency Reference.
        auto *radio = new QRadioButton(page.RadioCaption, this);
        radio->setObjectName(page.RadioName);
        radio->setProperty("Tag", page.Index);
        group->addButton(radio);
        (page.RadioName.startsWith(QStringLiteral("SelectionS")) ? runLayout : refLayout)->addWidget(radio);
        connect(radio, &QRadioButton::clicked, this, [this, index = page.Index] { SelectionClick(index); });
        // Positions here are not page indexes: page 8 has no button, so Selections[8] belongs to
        // page 9.
        Selections.push_back(radio);
    }
    choices->addWidget(runBox);
    choices->addWidget(refBox);
    choices->addStretch();
    body->addLayout(choices);
    body->addWidget(FeedbackPageControl, 1);

    // The buttons sit in a widget of their own so that PrintOn can hide them in one step.
    ButtonMenu = new QWidget(this);
    ButtonMenu->setObjectName(QStringLiteral("ButtonMenu"));
    auto *buttons = new QHBoxLayout(ButtonMenu);
    buttons->addStretch();
    auto *print = new QPushButton(QStringLiteral("&Print Page"), ButtonMenu);
    connect(print, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    auto *help = new QPushButton(QStringLiteral("&Help"), ButtonMenu);
    connect(help, &QPushButton::clicked, this, [this] { HelpClick(); });
    auto *closeButton = new QPushButton(QStringLiteral("&Close"), ButtonMenu);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(print);
    buttons->addWidget(help);
    buttons->addWidget(closeButton);
    top->addWidget(ButtonMenu);

    // setChecked does not emit clicked, so the first page has to be selected by a call of its own.
    Selections.front()->setChecked(true);
    SelectionClick(0);
    resize(900, 520);
}

// Takes a page index, not a position in Selections. An index outside the stack leaves the current
// page showing.
void TTerminalConnections::SelectionClick(int tag)
{
    if (tag >= 0 && tag < FeedbackPageControl->count())
        FeedbackPageControl->setCurrentIndex(tag);
}

int TTerminalConnections::CurrentPage() const
{
    return FeedbackPageControl->currentIndex();
}

bool TTerminalConnections::PrintOn(QPrinter &printer)
{
    // Hidden before the grab so that the buttons stay off the paper. There is no early return
    // below, so they come back whether or not printing works.
    ButtonMenu->hide();
    printer.setPageOrientation(QPageLayout::Landscape);
    const QPixmap picture = grab();
    QPainter painter;
    // Fails when the printer cannot be opened. Nothing is drawn then, and end is called only after
    // a successful begin.
    bool printed = painter.begin(&printer);
    if (printed) {
        const QRect page = painter.viewport();
        // The largest size that fits the page without distortion: a 900 x 520 picture on a 3000 x
        // 2000 page becomes 3000 x 1733.
        const QSize size = picture.size().scaled(page.size(), Qt::KeepAspectRatio);
        painter.setViewport(page.x(), page.y(), size.width(), size.height());
        // Logical coordinates now run over the picture's own rectangle, and the painter scales
        // them to the viewport, so the picture can be drawn at 0, 0 without any sums.
        painter.setWindow(picture.rect());
        painter.drawPixmap(0, 0, picture);
        printed = painter.end();
    }
    ButtonMenu->show();
    if (!printed)
        Prompt_Error(PrinterUnavailableMessage);
    return printed;
}

void TTerminalConnections::BitBtn1Click()
{
    QPrinter printer(QPrinter::HighResolution);
    // Set before the dialog so that it starts out in landscape. PrintOn sets it again, so a switch
    // to portrait in the dialog does not last.
    printer.setPageOrientation(QPageLayout::Landscape);
    // With no setup dialog installed, or when it returns false, nothing is printed and no message
    // appears.
    if (!Report_Dialogs().PrintSetup || !Report_Dialogs().PrintSetup(printer, this))
        return;
    // The result can be dropped because PrintOn shows the error message itself.
    PrintOn(printer);
}

void TTerminalConnections::HelpClick()
{
    Panels_GetHelp(QStringLiteral("TerminalSetupp"));
}
