// Which device each serial port number ("Com1" to "Com16") of the
// communication settings opens: the list the set-up window shows, the serial
// devices the system has, and the window in which the user points a port
// number at one of them (or at any device path, such as a pseudo-terminal).
// The settings keep the port number; the mapping lives in the port table.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;
class QPushButton;
class QTreeWidget;
class TKelSerialPortTable;

// The port numbers the set-up window offers.
inline constexpr int PortMap_PortCount = 16;

// A serial device the system reports.
struct TSerialDevice
{
    QString Path;        // "/dev/ttyUSB0"
    QString Description; // "FT232R USB UART (FTDI)", may be empty
};
// The devices of the system (ttyS*, ttyUSB*, ttyACM*, ...), in the port table's order.
QList<TSerialDevice> PortMap_SerialDevices();

// "Com3 - /dev/ttyUSB0 (FT232R USB UART)"; "Com5 - no device" for a number that maps to none.
QString PortMap_PortCaption(int number, const QString &path, const QList<TSerialDevice> &devices);
// The captions of Com1 to Com16 for the table.
QStringList PortMap_PortCaptions(const TKelSerialPortTable &table, const QList<TSerialDevice> &devices);

// The window "Serial Ports": one row per port number with its device; a
// device (from the list, or a path typed in) is assigned to the selected
// number, or the number goes back to the automatic numbering. Changes are
// saved to the port table's file at once.
class TPortMap : public QDialog
{
    Q_OBJECT

public:
    explicit TPortMap(TKelSerialPortTable &table, const QString &fileName, QWidget *parent = nullptr);

    // Shows the table and the devices anew (devices come and go).
    void Refresh();
    void SelectPort(int number);
    int SelectedPort() const;
    // Points the selected port number at the device path of the edit. False
    // (with a message) when no number is selected or the path is empty.
    bool AssignClick();
    // The selected number follows the system's numbering again.
    void AutomaticClick();

    QTreeWidget *Ports = nullptr;
    QComboBox *Device = nullptr;
    QPushButton *Assign = nullptr;
    QPushButton *Automatic = nullptr;
    QPushButton *RefreshButton = nullptr;
    QPushButton *CloseButton = nullptr;

private:
    void save();

    TKelSerialPortTable &m_table;
    QString m_fileName;
    QList<TSerialDevice> m_devices;
};
