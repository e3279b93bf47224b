// The node lists of the live windows on a multi-drop network: one entry
// "Node " + three-digit address per drive that the last network scan found.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

inline const QString NoNetworkEntry = QStringLiteral("No Network");

// The entry of one address: "Node " + its three-digit number ("Node 007").
QString Panels_NodeEntry(int address);
// The entries of the scanned network's present nodes, in ascending address order.
QStringList Panels_NodeEntries();
// The address named by characters 6 to 8 of an entry ("Node 007" gives 7);
// 0 when they do not form a number from 1 to 254.
std::uint16_t Panels_NodeAddressOfEntry(const QString &entry);
// Index of the entry of an address in the list, 0 when it has none.
int Panels_NodeIndexOf(const QStringList &entries, std::uint16_t address);
// Shows the scanned network's tree (only shown: no node is picked).
void Panels_ShowNetworkTree();
