// The wiring guide "Run/Stop and Reference Selections": one page per way of
// giving the drive its run/stop commands and its frequency reference, with
// the parameter settings each needs and, for serial control, the Modbus
// frames that do it. The pages are data (checked against the drive's own
// parameter lists by TerminalConnect_CheckPages); the window shows them.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class QPrinter;
class QRadioButton;
class QStackedWidget;
class QWidget;

// One parameter setting a page advises: the identifier, the value and a
// word that the item of that value in the parameter's list must contain
// (empty for a number, which must lie within the parameter's range).
struct TWiringSetting
{
    QString Id;
    double Value = 0;
    QString ListWord;
};

// The terminals a page's picture wires up.
enum TWiringTerminal : unsigned {
    wtS1 = 1u << 0, wtS2 = 1u << 1, wtS3 = 1u << 2, wtCom = 1u << 3, wtPlus10 = 1u << 4, wtAvi = 1u << 5,
    wtAci = 1u << 6, wtGnd = 1u << 7, wtRs485 = 1u << 8, wtKeypad = 1u << 9, wtKeypadPot = 1u << 10,
    wtPulse = 1u << 11,
};

struct TWiringPage
{
    int Index = 0;
    QString RadioName;    // empty: no radio button reaches the page
    QString RadioCaption;
    QString PageName;
    QStringList Lines;
    std::vector<TWiringSetting> Settings;
    unsigned Terminals = 0;
};

// The twelve pages in their index order.
const std::vector<TWiringPage> &TerminalConnect_Pages();

// A Modbus RTU frame with function 06 as the guide shows it: address,
// function, register, value and CRC-16 (low byte first), in hex pairs.
QString TerminalConnect_WriteFrame(std::uint8_t address, std::uint16_t reg, std::uint16_t value);

// Every setting of the pages checked against the drive model's parameter
// list: the parameter exists, the value is an item of its list whose text
// holds the page's word, or a number within its range. One line per
// disagreement; empty when all agree.
QStringList TerminalConnect_CheckPages(const std::vector<TWiringPage> &pages);

inline const QString PrinterUnavailableMessage = QStringLiteral("The selected printer is currently unavailable.");

class TTerminalConnections : public QDialog
{
    Q_OBJECT

public:
    explicit TTerminalConnections(QWidget *parent = nullptr);

    void SelectionClick(int tag);
    void BitBtn1Click(); // "&Print Page"
    void HelpClick();
    int CurrentPage() const;

    // Prints the window's picture in landscape on the printer; false (and
    // the printer-unavailable message) when that failed.
    bool PrintOn(QPrinter &printer);

    std::vector<QRadioButton *> Selections;
    QStackedWidget *FeedbackPageControl = nullptr;
    QWidget *ButtonMenu = nullptr;
};

inline TTerminalConnections *TerminalConnections = nullptr;
