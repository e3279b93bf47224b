/*
 * Translates between drive addresses and the list texts of the live windows, using the last scan's
 * table, and opens the network tree.
 */
#include "panels/nodelist.h"

#include "comm/netwtree.h"
#include "model/drivemodel.h"

QString Panels_NodeEntry(int address)
{
    return QStringLiteral("Node ") + QString::asprintf("%.3d", address);
}

QStringList Panels_NodeEntries()
{
    QStringList entries;
    for (int address = 1; address <= MAX_INVERTER_NETWORK; ++address)
        if (NetworkScanTable[static_cast<std::size_t>(address)].NODE_ID)
            entries << Panels_NodeEntry(address);
    return entries;
}

std::uint16_t Panels_NodeAddressOfEntry(const QString &entry)
{
    bool ok = false;
    // "No Network" yields "two" here, which is no number, so that entry gives address 0.
    const int address = entry.mid(5, 3).toInt(&ok);
    return ok && address >= 1 && address <= 254 ? static_cast<std::uint16_t>(address) : 0;
}

int Panels_NodeIndexOf(const QStringList &entries, std::uint16_t address)
{
    for (int i = 0; i < entries.size(); ++i)
        if (Panels_NodeAddressOfEntry(entries[i]) == address)
            return i;
    return 0;
}

void Panels_ShowNetworkTree()
{
    // Cleared before exec, which blocks until the tree window closes.
    NetworkPickMode = false;
    if (NwT)
        NwT->exec();
}
