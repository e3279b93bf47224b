// Transfers of many parameters at once between the drive model and the
// connected drive: a range or the whole set in either direction and the single
// parameter of the group editor. Runs of consecutive registers go as one
// request of at most 13 registers; the progress shows in the "Data Transfer"
// window when one exists.
#pragma once

#include "comm/kelmodbus.h"
#include "model/drivemodel.h"

#include <QChar>
#include <QString>

#include <bitset>
#include <cstdint>
#include <span>
#include <vector>

// A set of characters of the group filters (group letter, sub-group character).
class TTransferCharSet
{
public:
    TTransferCharSet() = default;
    // Every character of the text.
    explicit TTransferCharSet(const QString &characters);
    // Every character from first to last.
    static TTransferCharSet Range(char first, char last);
    TTransferCharSet operator+(const TTransferCharSet &other) const;
    bool Contains(QChar c) const { return c.unicode() < m_bits.size() && m_bits.test(c.unicode()); }

private:
    std::bitset<128> m_bits;
};

// The filters of the whole-set transfers: "A".."Z", "a".."z" and "0".."9".
const TTransferCharSet &Transmit_AllGroups();
const TTransferCharSet &Transmit_AllSubGroups();

// Most registers joined into one request.
constexpr int TransferBlockLimit = 13;

// The pause (events kept running) before the progress window hides at the end
// of a transfer, so that the full bar is seen.
inline std::uint16_t TransferEndWaitMs = 250;

// Kinds of a write-all.
enum : int { tkAllParameters = 0, tkWithoutKvaTotal = 4, tkWithoutKvaVoltage = 5 };

// One request of a transfer: Count items of the selection from index First
// (0-based) at consecutive registers from Register.
struct TTransferBlock
{
    int First = 0;
    int Count = 0;
    std::uint16_t Register = 0;
    bool operator==(const TTransferBlock &) const = default;
};

// The requests for the selected items (item numbers in order).
std::vector<TTransferBlock> Transmit_PlanBlocks(const TDriveItemList &table, std::span<const std::uint16_t> items);

// The selections of a send and of a receive.
std::vector<std::uint16_t> Transmit_SelectSendItems(const TDriveItemList &table, const TTransferCharSet &groups,
                                                    const TTransferCharSet &subGroups, int first, int last,
                                                    int column, bool running, bool leaveOutKvaTotal,
                                                    bool leaveOutKvaVoltage);
std::vector<std::uint16_t> Transmit_SelectReceiveItems(const TDriveItemList &table, const TTransferCharSet &groups,
                                                       const TTransferCharSet &subGroups, int first, int last);

// Stores a received word into the drive column of item n and checks it
// against the item for the column; returns the problem text, empty when none
// (a problem is shown as a warning, and the value is skipped when the values
// are taken over). A pump pressure is not checked here: its unit is that of
// the pump unit selection read with it, which may come later in the read.
QString Transmit_StoreReceivedWord(const TDriveItemList &table, int n, int column, std::uint16_t word);
// The problem of the value the drive column of item n holds as received,
// checked against the item for the column, a pump pressure in the unit it
// was read in; empty when none.
QString Transmit_ReceivedValueProblem(const TDriveItemList &table, int n, int column);

// Why a request failed, as the messages of a transfer give it.
QString Transmit_FailureReason(TKelModbus_CheckResponseError error);

// The parameters the last transfer counted as done, in item order: for a
// send, those whose write the drive confirmed.
std::vector<std::uint16_t> Transmit_DoneItems();
// After a send: the parameters that went out and that the drive neither
// confirmed nor refused, in item order; each may or may not hold what was sent.
std::vector<std::uint16_t> Transmit_UnsureItems();

bool Transmit_TransmitParameterRange(const TDriveItemList &table, const TTransferCharSet &groups,
                                     const TTransferCharSet &subGroups, int first, int last, int column,
                                     bool leaveOutKvaTotal, bool leaveOutKvaVoltage, bool noQuestion);
bool Transmit_ReceiveParameterRange(const TDriveItemList &table, const TTransferCharSet &groups,
                                    const TTransferCharSet &subGroups, int first, int last, int column);
bool Transmit_TransmitAllParameters(const TDriveItemList &table, int column, int kind);
// overModelDefaults: the drive model was just rebuilt for the drive, so the
// program's values are its defaults; a read that fails says so and leaves no
// project file for Save to write them over.
bool Transmit_ReceiveAllParameters(const TDriveItemList &table, int column, bool overModelDefaults = false);
// What became of the parameters a send put on the line.
struct TSendOutcome
{
    std::vector<std::uint16_t> Confirmed; // the drive confirmed their writes
    std::vector<std::uint16_t> Unsure;    // went out; the drive neither confirmed nor refused them
};
// After a send from the column to the drive whose values the drive column
// of the parameters holds: that column takes what the drive confirmed, and
// marks as not read what it may or may not have taken.
void Transmit_ShowSendInDriveColumn(const TDriveItemList &table, int column, const TSendOutcome &outcome);
// The outcome, when asked for, gets the parameters of this send added.
bool Transmit_TransmitSingleParameter(const TDriveItemList &table, int parameter, int column,
                                      TSendOutcome *outcome = nullptr);
