/*
 * Lists the serial devices of the system, builds the captions that pair port numbers with them,
 * and lets the user change the pairing in a window. The port table passed in holds the mapping;
 * the window keeps no copy of it, only the list of devices last found. Assign and Automatic follow
 * one path: change the table, save it to the file, then call Refresh to rebuild rows and device
 * list from the table. The table is held by reference and must outlive the window.
 */
#include "comm/portmap.h"

#include "platform/kelserialport.h"
#include "platform/prompt.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QTreeWidget>
#include <QVBoxLayout>

QList<TSerialDevice> PortMap_SerialDevices()
{
    // Keyed by path, so a device reported twice appears once, with the description that came last.
    QMap<QString, QString> descriptions;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        QString description = info.description();
        // The manufacturer is added only where the description does not name it already: "FT232R
        // USB UART" and "FTDI" give "FT232R USB UART (FTDI)", and an empty description becomes
        // plain "FTDI".
        if (!info.manufacturer().isEmpty() && !description.contains(info.manufacturer()))
            description += (description.isEmpty() ? QString() : QStringLiteral(" (")) + info.manufacturer()
                           + (description.isEmpty() ? QString() : QStringLiteral(")"));
        descriptions.insert(info.systemLocation(), description);
    }
    QList<TSerialDevice> devices;
    for (const QString &path : TKelSerialPortTable::SortPaths(descriptions.keys()))
        devices.append({path, descriptions.value(path)});
    return devices;
}

// A path that is not among the devices, such as a typed pseudo-terminal or an unplugged adapter,
// still gets a caption, but without a description.
QString PortMap_PortCaption(int number, const QString &path, const QList<TSerialDevice> &devices)
{
    const QString com = QStringLiteral("Com%1").arg(number);
    if (path.isEmpty())
        return com + QStringLiteral(" - no device");
    for (const TSerialDevice &device : devices)
        if (device.Path == path && !device.Description.isEmpty())
            return com + QStringLiteral(" - ") + path + QStringLiteral(" (") + device.Description + u')';
    return com + QStringLiteral(" - ") + path;
}

QStringList PortMap_PortCaptions(const TKelSerialPortTable &table, const QList<TSerialDevice> &devices)
{
    QStringList captions;
    // Ports count from 1 and the list from 0, so the caption of Com3 is at index 2.
    for (int number = 1; number <= PortMap_PortCount; ++number)
        captions.append(PortMap_PortCaption(number, table.DevicePath(number), devices));
    return captions;
}

// ---- The window -------------------------------------------------------------------------

TPortMap::TPortMap(TKelSerialPortTable &table, const QString &fileName, QWidget *parent)
    : QDialog(parent)
    , m_table(table)
    , m_fileName(fileName)
{
    setObjectName(QStringLiteral("PortMap"));
    setWindowTitle(QStringLiteral("Serial Ports"));

    auto *note = new QLabel(QStringLiteral("Each port number of the communication settings opens the device shown "
                                           "beside it. Select a port, choose a device of this computer or type the "
                                           "path of another one (for example a pseudo-terminal), then press "
                                           "Assign."),
                            this);
    note->setWordWrap(true);
    Ports = new QTreeWidget(this);
    Ports->setObjectName(QStringLiteral("Ports"));
    Ports->setRootIsDecorated(false);
    Ports->setHeaderLabels({QStringLiteral("Port"), QStringLiteral("Device"), QStringLiteral("Description"),
                            QStringLiteral("Assigned")});
    Ports->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Ports->header()->setStretchLastSection(false);
    // Has to follow the call that sets the mode of all columns, which would otherwise undo it. The
    // description takes the spare width, which is why the last section is kept from stretching.
    Ports->header()->setSectionResizeMode(2, QHeaderView::Stretch);

    Device = new QComboBox(this);
    Device->setObjectName(QStringLiteral("Device"));
    Device->setEditable(true);
    // Without this, pressing Enter in the edit would add the typed text to the list as an entry
    // that carries no path.
    Device->setInsertPolicy(QComboBox::NoInsert);
    Device->setMinimumContentsLength(30);
    Device->lineEdit()->setPlaceholderText(QStringLiteral("/dev/ttyUSB0"));
    Assign = new QPushButton(QStringLiteral("&Assign"), this);
    Assign->setObjectName(QStringLiteral("Assign"));
    Automatic = new QPushButton(QStringLiteral("A&utomatic"), this);
    Automatic->setObjectName(QStringLiteral("Automatic"));
    Automatic->setToolTip(QStringLiteral("The port number follows the system's numbering of its serial devices"));
    RefreshButton = new QPushButton(QStringLiteral("&Refresh"), this);
    CloseButton = new QPushButton(QStringLiteral("&Close"), this);
    // Enter in the device edit would otherwise press one of these buttons, since push buttons in a
    // dialog are auto-default.
    for (QPushButton *button : {Assign, Automatic, RefreshButton, CloseButton})
        button->setAutoDefault(false);

    auto *deviceRow = new QHBoxLayout;
    deviceRow->addWidget(new QLabel(QStringLiteral("Device:"), this));
    deviceRow->addWidget(Device, 1);
    deviceRow->addWidget(Assign);
    deviceRow->addWidget(Automatic);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(RefreshButton);
    buttons->addStretch(1);
    buttons->addWidget(CloseButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(Ports, 1);
    layout->addLayout(deviceRow);
    layout->addLayout(buttons);

    connect(Assign, &QPushButton::clicked, this, &TPortMap::AssignClick);
    connect(Automatic, &QPushButton::clicked, this, &TPortMap::AutomaticClick);
    connect(RefreshButton, &QPushButton::clicked, this, &TPortMap::Refresh);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
    // Connected before the first Refresh, so the row selected there already fills the edit. The
    // item is null when the tree has no current row, as after it is cleared.
    connect(Ports, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item)
            Device->setEditText(item->text(1));
    });
    resize(720, 480);
    Refresh();
}

void TPortMap::Refresh()
{
    // Read before the rows are cleared, because clearing them also loses the current one. On the
    // first call there is no row yet and the result is 0, which selects Com1 at the end.
    const int selected = SelectedPort();
    m_devices = PortMap_SerialDevices();
    Ports->clear();
    for (int number = 1; number <= PortMap_PortCount; ++number) {
        const QString path = m_table.DevicePath(number);
        QString description;
        // Paths in the device list are unique, so at most one entry matches; a path without a
        // match leaves the description empty.
        for (const TSerialDevice &device : std::as_const(m_devices))
            if (device.Path == path)
                description = device.Description;
        auto *row = new QTreeWidgetItem(Ports, {QStringLiteral("Com%1").arg(number), path, description,
                                                m_table.Overrides().contains(number) ? QStringLiteral("yes")
                                                                                     : QString()});
        // The number is kept as data, so SelectedPort need not parse the "Com" text.
        row->setData(0, Qt::UserRole, number);
    }
    const QString typed = Device->currentText();
    Device->clear();
    // The visible text may hold path and description together, so the bare path goes along as item
    // data for AssignClick to fetch.
    for (const TSerialDevice &device : std::as_const(m_devices))
        Device->addItem(device.Description.isEmpty() ? device.Path : device.Path + QStringLiteral("  ") + device.Description,
                        device.Path);
    Device->setEditText(typed);
    // The tree has no current row at this point, so selecting one fires currentItemChanged, and
    // the edit ends up showing the device of that port.
    SelectPort(selected > 0 ? selected : 1);
}

void TPortMap::SelectPort(int number)
{
    // Relies on Refresh adding the rows in port order: Com5 is row 4. A number outside the rows is
    // ignored and the selection stays.
    if (number >= 1 && number <= Ports->topLevelItemCount())
        Ports->setCurrentItem(Ports->topLevelItem(number - 1));
}

int TPortMap::SelectedPort() const
{
    const QTreeWidgetItem *item = Ports->currentItem();
    // 0 is free to mean "no selection" because port numbers start at 1.
    return item ? item->data(0, Qt::UserRole).toInt() : 0;
}

bool TPortMap::AssignClick()
{
    // A device picked from the list carries its path; a typed one is the path.
    QString path = Device->currentText().trimmed();
    // Looked up with the untrimmed text, since the match has to be exact. Picking "/dev/ttyUSB0
    // FT232R USB UART (FTDI)" finds its entry and yields "/dev/ttyUSB0"; a text that is not in the
    // list stays as the trimmed path.
    const int listed = Device->findText(Device->currentText());
    if (listed >= 0)
        path = Device->itemData(listed).toString();
    const int number = SelectedPort();
    if (number <= 0 || path.isEmpty()) {
        Prompt_Information(QStringLiteral("Select a port and the device it should open."));
        return false;
    }
    // The table changes before the save, so the new device holds for this run even when the file
    // cannot be written. AssignClick returns true in that case too; save tells the user.
    m_table.SetOverride(number, path);
    save();
    Refresh();
    return true;
}

void TPortMap::AutomaticClick()
{
    const int number = SelectedPort();
    if (number <= 0)
        return;
    m_table.ClearOverride(number);
    save();
    // Reads the path back from the table, so the row and the edit show what the number maps to
    // without the override.
    Refresh();
}

void TPortMap::save()
{
    if (!m_table.Save(m_fileName))
        Prompt_Error(QStringLiteral("The serial port assignments could not be saved to ") + m_fileName
                     + QStringLiteral(". They hold until the program ends."));
}
