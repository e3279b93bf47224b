#include "comm/rangetransfer.h"

#include "comm/gaugetr.h"
#include "comm/serialprobes.h"
#include "comm/serialsetup.h"
#include "comm/transferstate.h"
#include "comm/transmit.h"
#include "model/appstate.h"
#include "model/prmrules.h"
#include "model/valueaccess.h"
#include "platform/prompt.h"

#include <QCoreApplication>
#include <QScopeGuard>

#include <algorithm>

// A request that failed with no error had an answer that did not match it.
QString Transmit_FailureReason(TKelModbus_CheckResponseError error)
{
    if (error == kmeNone)
        return QStringLiteral("The QD70's answer did not match the request.");
    return TSerialSetup::ModbusErrorMessage(error, KelModbus_ErrorText(error));
}

namespace {

const QString SendText = QStringLiteral("Transferring data to the QD70");
const QString ReceiveText = QStringLiteral("Receiving data from the QD70");
const QString LostText = QStringLiteral("Communication has been lost.");

void letMessagesRun()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// A message of the transfer itself, in front of the progress window.
TPromptAnswer ownMessage(TPromptKind kind, const QString &text, TPromptButtons buttons)
{
    TGaugeTrOwnMessage own;
    return Prompt_Ask(kind, text, buttons);
}

using TFate = TSerialSetup::TRegisterFate;

// What the transfer in progress has moved so far, for the report when it
// stops: a whole-set transfer counts over all its ranges, any other over its
// own selection. A parameter counts as done only once the drive confirmed it.
struct TTransferTally
{
    // A parameter that was not confirmed, why, and what that leaves it as.
    struct Failure
    {
        int Item = 0;
        TKelModbus_CheckResponseError Error = kmeNone;
        TFate Fate = TFate::Refused;
    };

    bool WholeSet = false;
    // A read into a drive model just rebuilt for the drive: the program's
    // values are that model's defaults until the read is taken over.
    bool OverModelDefaults = false;
    int Total = 0;
    std::vector<std::uint16_t> Items; // the parameters of the transfer
    std::vector<bool> Done; // by item number
    std::vector<Failure> Failed; // in the order they came, each item once, none of them done

    void Start(const std::vector<std::uint16_t> &items)
    {
        Items = items;
        Total = static_cast<int>(items.size());
        Done.assign(static_cast<std::size_t>(std::max(ParameterCount, 0) + 1), false);
        Failed.clear();
    }
    bool IsFailed(int item) const
    {
        return std::any_of(Failed.begin(), Failed.end(), [item](const Failure &f) { return f.Item == item; });
    }
    // A transfer that stopped: what it had not reached was not sent.
    void ListUnreached()
    {
        for (const std::uint16_t n : Items)
            if (!IsDone(n) && !IsFailed(n))
                Failed.push_back({n, kmeNone, TFate::Unsent});
    }
    int DoneCount() const { return static_cast<int>(std::count(Done.begin(), Done.end(), true)); }
    bool IsDone(int item) const
    {
        return static_cast<std::size_t>(item) < Done.size() && Done[static_cast<std::size_t>(item)];
    }
    std::vector<Failure> Of(TFate fate) const
    {
        std::vector<Failure> of;
        std::copy_if(Failed.begin(), Failed.end(), std::back_inserter(of),
                     [fate](const Failure &f) { return f.Fate == fate; });
        return of;
    }
    // Sent again later (the whole set sends some settings twice): the last
    // failure tells, but a value the drive once confirmed stays written.
    void MarkFailed(int item, TKelModbus_CheckResponseError error, TFate fate)
    {
        if (IsDone(item))
            return;
        std::erase_if(Failed, [item](const Failure &f) { return f.Item == item; });
        Failed.push_back({item, error, fate});
    }
    void MarkDone(int item)
    {
        if (static_cast<std::size_t>(item) < Done.size())
            Done[static_cast<std::size_t>(item)] = true;
        std::erase_if(Failed, [item](const Failure &f) { return f.Item == item; });
    }
};

TTransferTally &tally()
{
    static TTransferTally t;
    return t;
}

// A range's selection: counted on its own outside a whole-set transfer.
void startTally(const std::vector<std::uint16_t> &items)
{
    if (!tally().WholeSet)
        tally().Start(items);
}

using TFailures = std::vector<TSerialSetup::TRegisterFailure>;

// What the last block request left a register as when the drive did not take
// it; none when it did.
const TSerialSetup::TRegisterFailure *failureAt(const TFailures &notTaken, std::uint16_t reg)
{
    const auto failure = std::find_if(notTaken.begin(), notTaken.end(),
                                      [reg](const TSerialSetup::TRegisterFailure &f) { return f.Register == reg; });
    return failure != notTaken.end() ? &*failure : nullptr;
}

// The registers the last block request did not get taken.
TFailures lastBlockNotTaken()
{
    return SerialSetup ? SerialSetup->LastBlockNotTaken() : TFailures{};
}

// The block's items are done, but for those at the registers that were not confirmed.
void markDone(const std::vector<std::uint16_t> &items, const TTransferBlock &block, const TFailures &notTaken)
{
    for (int k = 0; k < block.Count; ++k) {
        const int n = items[static_cast<std::size_t>(block.First + k)];
        if (const auto *failure = failureAt(notTaken, static_cast<std::uint16_t>(block.Register + k)))
            tally().MarkFailed(n, failure->Error, failure->Fate);
        else
            tally().MarkDone(n);
    }
}

QString parameterName(int item)
{
    const PRM_REC *rec = Prm_Item(ParameterList, item);
    return rec ? rec->PARAMETER_ID + QLatin1Char(' ') + rec->Title : QString::number(item);
}

constexpr int FailuresListed = 20;

// What a fate means for the parameters it left so.
QString fateMeaning(TFate fate)
{
    switch (fate) {
    case TFate::Refused:
    case TFate::Unsent:
        return QStringLiteral("; they were not written and keep their previous values in the QD70:");
    case TFate::Unconfirmed:
        break;
    }
    return QStringLiteral("; they were sent but no matching answer came back, so each may or may not hold its new "
                          "value in the QD70:");
}

// The parameters of one fate a line each, with the reason where there was a
// request; at most FailuresListed of them.
QString failureLines(TFate fate)
{
    const std::vector<TTransferTally::Failure> failed = tally().Of(fate);
    QString list;
    const int listed = std::min(static_cast<int>(failed.size()), FailuresListed);
    for (int i = 0; i < listed; ++i) {
        const TTransferTally::Failure &f = failed[static_cast<std::size_t>(i)];
        list += QLatin1Char('\r') + parameterName(f.Item);
        if (fate != TFate::Unsent)
            list += QStringLiteral(" (") + Transmit_FailureReason(f.Error) + QLatin1Char(')');
    }
    if (static_cast<int>(failed.size()) > listed)
        list += QStringLiteral("\r... and %1 more.").arg(static_cast<int>(failed.size()) - listed);
    return list;
}

// The parameters of one fate: the lead ("The QD70 refused ..."), what that
// means for them, then the parameters.
QString failureList(const QString &lead, TFate fate)
{
    return lead + fateMeaning(fate) + failureLines(fate);
}

// The lead of a list of one fate, at the end of a send or when it stopped.
QString failureLead(TFate fate, std::size_t count, bool stopped)
{
    const int total = tally().Total;
    switch (fate) {
    case TFate::Refused:
        return stopped
            ? QStringLiteral("Before the transfer stopped, the QD70 refused these parameters (%1)").arg(count)
            : QStringLiteral("The QD70 refused %1 of %2 parameters").arg(count).arg(total);
    case TFate::Unconfirmed:
        return stopped
            ? QStringLiteral("Before the transfer stopped, the QD70 did not confirm these parameters (%1)").arg(count)
            : QStringLiteral("The QD70 did not confirm %1 of %2 parameters").arg(count).arg(total);
    case TFate::Unsent:
        return stopped
            ? QStringLiteral("These parameters were not sent before the transfer stopped (%1)").arg(count)
            : QStringLiteral("%1 of %2 parameters were not sent").arg(count).arg(total);
    }
    return {};
}

// The lists of the parameters that were not confirmed, one per fate,
// separated by empty lines; empty when there are none.
QString failureLists(bool stopped)
{
    QString text;
    for (const TFate fate : {TFate::Refused, TFate::Unconfirmed, TFate::Unsent}) {
        const std::size_t count = tally().Of(fate).size();
        if (count == 0)
            continue;
        if (!text.isEmpty())
            text += QStringLiteral("\r\r");
        text += failureList(failureLead(fate, count, stopped), fate);
    }
    return text;
}

// The parameters that were not confirmed in a send that went on to its end,
// told once at the end. False when there were any.
bool reportRefusals()
{
    if (tally().Failed.empty())
        return true;
    GaugeTr_HideTransferWindow();
    ownMessage(TPromptKind::Warning, failureLists(false), TPromptButtons::Ok);
    return false;
}

// What the program's values are after a read that is not taken over.
QString valuesAfterFailedRead()
{
    return tally().OverModelDefaults
        ? QStringLiteral("The program's parameter values are now the defaults of the QD70's model; Save asks for a "
                         "file name, so they do not overwrite the project file.")
        : QStringLiteral("The program's parameter values were not changed.");
}

// The parameters a read that went on to its end could not get, told once at
// the end. False when there were any: the read is incomplete.
bool reportNotRead()
{
    const std::size_t count = tally().Failed.size();
    if (count == 0)
        return true;
    GaugeTr_HideTransferWindow();
    const QString values = tally().OverModelDefaults ? valuesAfterFailedRead() + u' ' : QString();
    ownMessage(TPromptKind::Warning,
               QStringLiteral("%1 of %2 parameters could not be read from the QD70, so the read is incomplete and is "
                              "not used. %4These parameters show \"%3\" as their QD70 value:")
                       .arg(count)
                       .arg(tally().Total)
                       .arg(Prm_NotReadText())
                       .arg(values)
                   + failureLines(TFate::Unconfirmed),
               TPromptButtons::Ok);
    return false;
}

// Why a transfer stopped before its end.
enum class TStop {
    Lost,       // the program is no longer online
    Unanswered, // the drive answered neither a block nor its register-by-register retry
    Echo,       // the line gives every request back, or the echo expected is not there
    Failed,     // a block failed otherwise
};

QString howFar(bool send)
{
    const QString counts = QStringLiteral("%1 of %2 parameters were ").arg(tally().DoneCount()).arg(tally().Total);
    if (!send)
        return counts + QStringLiteral("read from the QD70 before the transfer stopped. ") + valuesAfterFailedRead();
    QString text = counts + QStringLiteral("written to the QD70 before the transfer stopped. The QD70 may now hold a "
                                           "mix of old and new values.");
    tally().ListUnreached();
    // What the drive had refused or left unconfirmed by then is not lost with the rest of the send.
    if (const QString lists = failureLists(true); !lists.isEmpty())
        text += QStringLiteral("\r\r") + lists;
    return text;
}

QString failureText()
{
    return SerialSetup ? Transmit_FailureReason(SerialSetup->LastError()) : QString();
}

// Ends a transfer that could not go on: the window goes, and the user learns
// what failed and, for a whole set, how far it got. A drive that answers
// nothing at all is taken as lost: the program goes offline, as the status
// bar then shows. A transfer the user aborted ends without a word.
void reportStop(bool send, TStop why)
{
    GaugeTr_HideTransferWindow();
    letMessagesRun();
    const bool wholeSet = tally().WholeSet;
    switch (why) {
    case TStop::Lost:
        ownMessage(TPromptKind::Information, wholeSet ? LostText + QStringLiteral("\r\r") + howFar(send) : LostText,
                   TPromptButtons::Ok);
        return;
    case TStop::Unanswered: {
        const QString reason = failureText();
        if (SerialSetup)
            SerialSetup->Close_Communications();
        ownMessage(TPromptKind::Warning,
                   QStringLiteral("The QD70 does not answer (%1) and is taken as lost: the program has gone offline.")
                           .arg(reason)
                       + QStringLiteral("\r\r") + howFar(send),
                   TPromptButtons::Ok);
        return;
    }
    case TStop::Echo:
        // Every request fails the same way until the echo setting fits the line.
        ownMessage(TPromptKind::Warning, failureText() + QStringLiteral("\r\r") + howFar(send), TPromptButtons::Ok);
        return;
    case TStop::Failed:
        if (wholeSet && !TransferCancel)
            ownMessage(TPromptKind::Warning,
                       QStringLiteral("The transfer stopped: %1").arg(failureText()) + QStringLiteral("\r\r")
                           + howFar(send),
                       TPromptButtons::Ok);
        return;
    }
}

// After a block that failed: why.
TStop failedBlock()
{
    if (!SerialSetup)
        return TStop::Failed;
    if (KelModbus_IsEchoSettingWrong(SerialSetup->LastError()))
        return TStop::Echo;
    return SerialSetup->LastBlockUnanswered() ? TStop::Unanswered : TStop::Failed;
}

// Keeps the program-wide list of the transfer in progress in step with the selection.
void publishSelection(const std::vector<std::uint16_t> &items)
{
    TransferList.fill(0);
    const std::size_t n = std::min(items.size(), TransferList.size() - 1);
    std::copy_n(items.begin(), n, TransferList.begin() + 1);
    TransferCount = static_cast<std::int32_t>(n);
}

void startProgress(std::uint16_t maximum, const QString &text)
{
    GaugeTr_SetBar(0);
    GaugeTr_ShowTransferWindow();
    GaugeTr_SetStatusMinMax(maximum);
    GaugeTr_SetInfo(text);
}

void finishProgress()
{
    // With no pause the messages run when they are due, as between requests.
    if (TransferEndWaitMs > 0)
        KelShared_WaitMs(TransferEndWaitMs);
    else
        KelShared_RunMessagesWhenDue();
    GaugeTr_HideTransferWindow();
}

// A send walks hundreds of records, one heap object each, that are seldom in
// the cache after a round trip to the drive: the records a few items ahead
// are asked for while the current one is looked at.
constexpr int PrefetchDistance = 6;

// The fields that make the register word of an item.
void prefetchForWord(const TDriveItemList &table, int n)
{
    if (n >= static_cast<int>(table.size()))
        return;
    if (const PRM_REC *rec = table[static_cast<std::size_t>(n)].get()) {
        __builtin_prefetch(&rec->Value_Index);
        __builtin_prefetch(&rec->Range_Step);
        __builtin_prefetch(&rec->EDIT_TYPE);
        __builtin_prefetch(&rec->DisabledValue);
    }
}

bool inFilters(const PRM_REC &rec, const TTransferCharSet &groups, const TTransferCharSet &subGroups)
{
    return groups.Contains(rec.Menu) && subGroups.Contains(rec.Menu_Sub);
}

bool existsAndVisible(const PRM_REC &rec)
{
    return SoftwareVersionIndex >= 0 && SoftwareVersionIndex < static_cast<int>(rec.FLASHNO_INDEX.size())
        && rec.FLASHNO_INDEX.test(static_cast<std::size_t>(SoftwareVersionIndex)) && rec.PRM_VISIBLE;
}

bool validRange(const TDriveItemList &table, int first, int last)
{
    return Prm_IsValidIndex(table, first) && Prm_IsValidIndex(table, last) && first <= last;
}

// Sends the selected items block by block.
bool sendSelection(const TDriveItemList &table, const std::vector<std::uint16_t> &items, int column)
{
    publishSelection(items);
    startTally(items);
    startProgress(static_cast<std::uint16_t>(items.size()), SendText);
    std::array<std::uint16_t, TransferBlockLimit> words{};
    for (const TTransferBlock &block : Transmit_PlanBlocks(table, items)) {
        for (int k = 0; k < block.Count; ++k) {
            // Ahead into the next block too: its records arrive while the drive answers.
            const std::size_t ahead = static_cast<std::size_t>(block.First + k + PrefetchDistance);
            if (ahead < items.size())
                prefetchForWord(table, items[ahead]);
            words[static_cast<std::size_t>(k)] = Prm_GetRegisterValue(table, items[static_cast<std::size_t>(block.First + k)], column);
        }
        const bool ok = Transmit_WriteRegisterBlock(static_cast<std::uint8_t>(DriveAddress), block.Register,
                                                    block.Count - 1, words);
        // What the drive confirmed of the block, and what it left each other
        // register as, counts before anything else: a stop lists them too.
        const TFailures notTaken = lastBlockNotTaken();
        if (ok || !notTaken.empty())
            markDone(items, block, notTaken);
        if (!Online) {
            reportStop(true, TStop::Lost);
            return false;
        }
        // A block the drive answered but refused, in part or whole, does not
        // stop the send: what it refused is told at the end. One whose
        // requests stopped before every register had an answer (one that did
        // not match, for example) stops it.
        if (!ok && (notTaken.empty() || TransferCancel || failedBlock() != TStop::Failed)) {
            reportStop(true, failedBlock());
            return false;
        }
        if (!ok && SerialSetup->LastBlockCutShort()) {
            reportStop(true, TStop::Failed);
            return false;
        }
        GaugeTr_SetBar(static_cast<std::uint16_t>(block.First + block.Count));
    }
    finishProgress();
    return true;
}

} // namespace

std::vector<std::uint16_t> Transmit_UnsureItems()
{
    std::vector<std::uint16_t> unsure;
    for (const std::uint16_t n : tally().Items) {
        if (tally().IsDone(n))
            continue;
        const auto &failed = tally().Failed;
        const auto failure = std::find_if(failed.begin(), failed.end(),
                                          [n](const TTransferTally::Failure &f) { return f.Item == n; });
        // Refused, or never sent: the drive keeps what it had.
        if (failure != failed.end() && failure->Fate != TFate::Unconfirmed)
            continue;
        unsure.push_back(n);
    }
    std::sort(unsure.begin(), unsure.end());
    return unsure;
}

std::vector<std::uint16_t> Transmit_DoneItems()
{
    std::vector<std::uint16_t> done;
    for (std::size_t n = 0; n < tally().Done.size(); ++n)
        if (tally().Done[n])
            done.push_back(static_cast<std::uint16_t>(n));
    return done;
}

// ---- Group filters -----------------------------------------------------------------

TTransferCharSet::TTransferCharSet(const QString &characters)
{
    for (QChar c : characters)
        if (c.unicode() < m_bits.size())
            m_bits.set(c.unicode());
}

TTransferCharSet TTransferCharSet::Range(char first, char last)
{
    TTransferCharSet set;
    for (int c = static_cast<unsigned char>(first); c <= static_cast<unsigned char>(last); ++c)
        if (c < static_cast<int>(set.m_bits.size()))
            set.m_bits.set(static_cast<std::size_t>(c));
    return set;
}

TTransferCharSet TTransferCharSet::operator+(const TTransferCharSet &other) const
{
    TTransferCharSet joined;
    joined.m_bits = m_bits | other.m_bits;
    return joined;
}

const TTransferCharSet &Transmit_AllGroups()
{
    static const TTransferCharSet set = TTransferCharSet::Range('A', 'Z') + TTransferCharSet::Range('a', 'z');
    return set;
}

const TTransferCharSet &Transmit_AllSubGroups()
{
    static const TTransferCharSet set = TTransferCharSet::Range('0', '9');
    return set;
}

// ---- Selection and blocks ------------------------------------------------------------

std::vector<TTransferBlock> Transmit_PlanBlocks(const TDriveItemList &table, std::span<const std::uint16_t> items)
{
    std::vector<TTransferBlock> blocks;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const PRM_REC *rec = items[i] < table.size() ? table[items[i]].get() : nullptr;
        const std::uint16_t reg = rec ? rec->PRMADDR : 0;
        if (!blocks.empty()) {
            TTransferBlock &open = blocks.back();
            if (open.Count < TransferBlockLimit && reg == open.Register + open.Count) {
                ++open.Count;
                continue;
            }
        }
        blocks.push_back({static_cast<int>(i), 1, reg});
    }
    return blocks;
}

std::vector<std::uint16_t> Transmit_SelectSendItems(const TDriveItemList &table, const TTransferCharSet &groups,
                                                    const TTransferCharSet &subGroups, int first, int last,
                                                    int column, bool running, bool leaveOutKvaTotal,
                                                    bool leaveOutKvaVoltage)
{
    std::vector<std::uint16_t> items;
    if (!validRange(table, first, last))
        return items;
    items.reserve(static_cast<std::size_t>(last - first + 1));
    for (int n = first; n <= last; ++n) {
        const PRM_REC *rec = Prm_Item(table, n);
        if (!rec || !Prm_IsEditable(table, n, column, 1) || !inFilters(*rec, groups, subGroups))
            continue;
        if ((running && !rec->RUNNING) || (leaveOutKvaTotal && rec->KVA_TOTAL)
            || (leaveOutKvaVoltage && rec->KVA_VOLTAGE))
            continue;
        items.push_back(static_cast<std::uint16_t>(n));
    }
    return items;
}

std::vector<std::uint16_t> Transmit_SelectReceiveItems(const TDriveItemList &table, const TTransferCharSet &groups,
                                                       const TTransferCharSet &subGroups, int first, int last)
{
    std::vector<std::uint16_t> items;
    if (!validRange(table, first, last))
        return items;
    items.reserve(static_cast<std::size_t>(last - first + 1));
    for (int n = first; n <= last; ++n) {
        const PRM_REC *rec = Prm_Item(table, n);
        if (rec && existsAndVisible(*rec) && inFilters(*rec, groups, subGroups))
            items.push_back(static_cast<std::uint16_t>(n));
    }
    return items;
}

// ---- Received values -------------------------------------------------------------------

QString Transmit_ReceivedValueProblem(const TDriveItemList &table, int n, int column)
{
    PRM_REC *rec = Prm_Item(table, n);
    if (!rec)
        return {};
    const Currency value = Prm_GetColumnValue(table, n, COL_DRIVE, false);
    if (Prm_IsEditBoxKind(rec->EDIT_TYPE)) {
        // A read-only value (the drive's model code, software version, fault
        // log) is the drive's own information: no limit of the program's applies.
        if (!Prg_L27 || rec->MONITOR_ONLY)
            return {};
        // A pump pressure in the unit it was read in: that of the pump unit
        // selection read with it.
        const bool inRange = VarDrive_IsPumpPressure(n)
            ? Prm_IsValueInRange(table, n, COL_DRIVE,
                                 VarDrive_PressureValueOfWord(n, COL_DRIVE, Prm_GetRegisterValue(table, n, COL_DRIVE)))
            : Prm_IsValueInRange(table, n, column, value);
        return inRange ? QString() : QStringLiteral("Parameter setting out of range");
    }
    if (rec->EDIT_TYPE != 1)
        return {};
    const int index = DescRec_IndexOfValue(rec->ValueSTR, value);
    if (index < 0)
        return QString::asprintf("Unknown parameter setting (%lld)", static_cast<long long>(value / CURRENCY_ONE));
    const int mode = column >= 0 && column < CONTROL_MODES ? column : ControlMode;
    if (!rec->ValueSTR.ENABLE_A[static_cast<std::size_t>(index)][static_cast<std::size_t>(mode)])
        return QStringLiteral("Parameter setting disabled");
    return {};
}

QString Transmit_StoreReceivedWord(const TDriveItemList &table, int n, int column, std::uint16_t word)
{
    if (!Prm_Item(table, n))
        return {};
    Prm_SetFromRegister(table, n, COL_DRIVE, word);
    // A pump pressure waits for the pump unit selection, which may come later in the read.
    return VarDrive_IsPumpPressure(n) ? QString() : Transmit_ReceivedValueProblem(table, n, column);
}

// ---- Transfers ---------------------------------------------------------------------------

namespace {

// A selection made earlier for the same range and settings, and the running
// state it was made for.
struct TSendSelection
{
    bool Running = false;
    const std::vector<std::uint16_t> *Items = nullptr;
};

bool transmitRange(const TDriveItemList &table, const TTransferCharSet &groups, const TTransferCharSet &subGroups,
                   int first, int last, int column, bool leaveOutKvaTotal, bool leaveOutKvaVoltage, bool noQuestion,
                   const TSendSelection &known = {})
{
    if (!validRange(table, first, last))
        return false;
    if (Prg_L2 && !noQuestion
        && Prompt_Ask(TPromptKind::Warning, QStringLiteral("Change QD70 parameter values?"), TPromptButtons::YesCancel)
            != TPromptAnswer::Yes)
        return false;
    bool running = false;
    if (!Serial_IsDriveRunning(running))
        return false;
    // The drive may have started or stopped since the earlier selection.
    if (known.Items && known.Running == running)
        return known.Items->empty() || sendSelection(table, *known.Items, column);
    const std::vector<std::uint16_t> items = Transmit_SelectSendItems(table, groups, subGroups, first, last, column,
                                                                      running, leaveOutKvaTotal, leaveOutKvaVoltage);
    return items.empty() || sendSelection(table, items, column);
}

} // namespace

bool Transmit_TransmitParameterRange(const TDriveItemList &table, const TTransferCharSet &groups,
                                     const TTransferCharSet &subGroups, int first, int last, int column,
                                     bool leaveOutKvaTotal, bool leaveOutKvaVoltage, bool noQuestion)
{
    // On its own, a range tells at its end what the drive refused of it.
    if (!tally().WholeSet)
        tally().Start({});
    return transmitRange(table, groups, subGroups, first, last, column, leaveOutKvaTotal, leaveOutKvaVoltage,
                         noQuestion)
        && (tally().WholeSet || reportRefusals());
}

namespace {

// Reads the selected items block by block into the given column.
bool receiveSelection(const TDriveItemList &table, const std::vector<std::uint16_t> &items, int column)
{
    publishSelection(items);
    startTally(items);
    startProgress(static_cast<std::uint16_t>(items.size()), ReceiveText);

    // A value that fails the checks is told, and skipped when the values are taken over.
    const auto tell = [&](int n, const QString &problem) {
        if (problem.isEmpty())
            return;
        ownMessage(TPromptKind::Warning,
                   QStringLiteral("%1 for %2\rParameter skipped.").arg(problem, Prm_Item(table, n)->Title),
                   TPromptButtons::Ok);
        // Same value again, unmarked: clears the row's refresh mark.
        Prm_SetColumnValue(table, n, COL_DRIVE, false, Prm_GetColumnValue(table, n, COL_DRIVE, false));
    };
    std::vector<int> pressures; // checked once the pump unit selection is read
    std::array<std::uint16_t, TransferBlockLimit> words{};
    for (const TTransferBlock &block : Transmit_PlanBlocks(table, items)) {
        if (TransferCancel) {
            GaugeTr_HideTransferWindow();
            return false;
        }
        const auto item = [&](int k) { return items[static_cast<std::size_t>(block.First + k)]; };
        // A register that cannot be read keeps the word of the working column,
        // never what the drive column held before (a word of another drive,
        // or of an earlier read): it is stored with the rest of the block, so
        // that taking the values over and writing them back changes nothing.
        const int working = Prm_ResolveColumn(column);
        for (int k = 0; k < block.Count; ++k)
            words[static_cast<std::size_t>(k)] = Prm_GetRegisterValue(table, item(k), working);
        bool ignored = false;
        const bool ok = SerialSetup
            && SerialSetup->ReadHoldingRegisters(static_cast<std::uint8_t>(DriveAddress), block.Register,
                                                 std::span<std::uint16_t>(words.data(), static_cast<std::size_t>(block.Count)),
                                                 {kmoAllowIgnoreError}, &TransferCancel, ignored);
        // Also after a block that "succeeded": with errors ignored, a closed
        // channel fails every single read and leaves the pre-filled words,
        // which are no values of the drive.
        if (!Online) {
            reportStop(false, TStop::Lost);
            TransferCancel = true;
            return false;
        }
        if (!ok) {
            // A drive that answers nothing ends the read; so does a line that
            // echoes, and an abort that cut the register-by-register retry
            // short, also after the last block.
            const TStop why = failedBlock();
            if (why != TStop::Failed || !ignored || TransferCancel) {
                reportStop(false, why);
                TransferCancel = true;
                return false;
            }
        }
        // A register the drive refused keeps its working value, silently. One
        // that got no valid answer was not read: it is not stored or checked
        // as the drive's, and is told at the end.
        const TFailures notTaken = lastBlockNotTaken();
        for (int k = 0; k < block.Count; ++k) {
            const int n = item(k);
            const auto *failure = failureAt(notTaken, static_cast<std::uint16_t>(block.Register + k));
            if (failure && failure->Fate != TFate::Refused) {
                tally().MarkFailed(n, failure->Error, TFate::Unconfirmed);
                Prm_SetColumnValue(table, n, COL_DRIVE, false, Prm_GetColumnValue(table, n, working, false));
                table[static_cast<std::size_t>(n)]->DriveValueNotRead = true;
                continue;
            }
            tally().MarkDone(n);
            tell(n, Transmit_StoreReceivedWord(table, n, column, words[static_cast<std::size_t>(k)]));
            if (VarDrive_IsPumpPressure(n))
                pressures.push_back(n);
        }
        GaugeTr_SetBar(static_cast<std::uint16_t>(block.First + block.Count));
    }
    for (int n : pressures)
        tell(n, Transmit_ReceivedValueProblem(table, n, column));
    finishProgress();
    return reportNotRead();
}

} // namespace

bool Transmit_ReceiveParameterRange(const TDriveItemList &table, const TTransferCharSet &groups,
                                    const TTransferCharSet &subGroups, int first, int last, int column)
{
    if (!validRange(table, first, last))
        return false;
    const std::vector<std::uint16_t> items = Transmit_SelectReceiveItems(table, groups, subGroups, first, last);
    return items.empty() || receiveSelection(table, items, column);
}

namespace {

// Restores the whole-set state on every way out.
class TWholeSetScope
{
public:
    TWholeSetScope()
    {
        TransferDone = false;
        TransferCancel = false;
        tally().WholeSet = true;
        tally().Start({});
    }
    ~TWholeSetScope()
    {
        GaugeTr_HideTransferWindow();
        TransferDone = true;
        tally().WholeSet = false;
        tally().OverModelDefaults = false;
    }
    TWholeSetScope(const TWholeSetScope &) = delete;
    TWholeSetScope &operator=(const TWholeSetScope &) = delete;
};

} // namespace

void Transmit_ShowSendInDriveColumn(const TDriveItemList &table, int column, const TSendOutcome &outcome)
{
    if (&table != &ParameterList || column == COL_DRIVE || DriveColumnAddress == 0)
        return;
    for (const std::uint16_t n : outcome.Confirmed) {
        if (PRM_REC *rec = Prm_Item(table, n)) {
            Prm_SetFromRegister(table, n, COL_DRIVE, Prm_GetRegisterValue(table, n, column));
            rec->Refresh_Prm = true;
        }
    }
    for (const std::uint16_t n : outcome.Unsure) {
        if (PRM_REC *rec = Prm_Item(table, n)) {
            rec->DriveValueNotRead = true;
            rec->Refresh_Prm = true;
        }
    }
}

bool Transmit_TransmitAllParameters(const TDriveItemList &table, int column, int kind)
{
    TWholeSetScope scope;
    // Sent to the drive whose values the drive column holds, it then holds
    // what the drive now has, however far the send came: what it confirmed
    // as sent; what it may or may not have taken as not read; the rest as
    // before (refused or never sent).
    const std::uint16_t address = DriveAddress;
    const auto driveColumn = qScopeGuard([&] {
        if (address == DriveColumnAddress)
            Transmit_ShowSendInDriveColumn(table, column, {Transmit_DoneItems(), Transmit_UnsureItems()});
    });
    bool running = false;
    if (!Serial_IsDriveRunning(running))
        return false;
    if (running
        && Prompt_Ask(TPromptKind::Confirmation,
                      QStringLiteral("Motor is running, proceed transmitting only enabled parameters?"),
                      TPromptButtons::YesNo)
            != TPromptAnswer::Yes)
        return false;

    const bool leaveOutKvaTotal = kind == tkWithoutKvaTotal;
    const bool leaveOutKvaVoltage = kind == tkWithoutKvaVoltage;
    // The whole range holds every parameter the earlier ranges send: its
    // selection gives the total, and it is sent last unless the drive has
    // started or stopped meanwhile.
    const std::vector<std::uint16_t> all = Transmit_SelectSendItems(
        table, Transmit_AllGroups(), Transmit_AllSubGroups(), 1, ParameterCount, column, running, leaveOutKvaTotal,
        leaveOutKvaVoltage);
    tally().Start(all);
    bool first = true;
    const auto range = [&](int from, int to, const TSendSelection &known = {}) {
        const bool ok = transmitRange(table, Transmit_AllGroups(), Transmit_AllSubGroups(), from, to, column,
                                      leaveOutKvaTotal, leaveOutKvaVoltage, !first, known);
        first = false;
        return ok;
    };
    // Settings that others depend on go first, each on its own.
    for (TDependencyIndex role : {deiCtValue, deiFrameRating, deiNumberOfTurnsThroughCt, deiServiceFactor,
                                  deiTemperatureUnits}) {
        const int n = DependencyIndexToItem[role];
        if (n > 0 && !range(n, n))
            return false;
        // Only the current-transformer setting may ask; a model without it asks nothing.
        first = false;
    }
    if (!range(1, ParameterCount, {running, &all}))
        return false;
    // A drive that started meanwhile took only what it may change while
    // running: the rest of the whole set was not sent.
    tally().ListUnreached();
    return reportRefusals();
}

namespace {

bool receiveAll(const TDriveItemList &table, int column, bool overModelDefaults)
{
    TWholeSetScope scope;
    tally().OverModelDefaults = overModelDefaults;
    if (!validRange(table, 1, ParameterCount))
        return false;
    if (&table == &ParameterList && column == COL_DRIVE)
        DriveColumnAddress = DriveAddress;
    // One selection serves as the total and as the items read.
    const std::vector<std::uint16_t> items =
        Transmit_SelectReceiveItems(table, Transmit_AllGroups(), Transmit_AllSubGroups(), 1, ParameterCount);
    tally().Start(items);
    return items.empty() || receiveSelection(table, items, column);
}

} // namespace

bool Transmit_ReceiveAllParameters(const TDriveItemList &table, int column, bool overModelDefaults)
{
    const bool read = receiveAll(table, column, overModelDefaults);
    // A read that is not taken over leaves the defaults: Save must not write them over the project file.
    if (!read && overModelDefaults)
        ProjectFileName.clear();
    return read;
}

bool Transmit_TransmitSingleParameter(const TDriveItemList &table, int parameter, int column, TSendOutcome *outcome)
{
    if (Prg_L2
        && Prompt_Ask(TPromptKind::Warning, QStringLiteral("Change QD70 parameter value?"), TPromptButtons::YesCancel)
            != TPromptAnswer::Yes)
        return false;
    bool running = false;
    if (!Serial_IsDriveRunning(running))
        return false;
    std::vector<std::uint16_t> items;
    const int length = Prm_ChainLength(table, parameter);
    for (int n = parameter; n < parameter + length; ++n) {
        const PRM_REC *rec = Prm_Item(table, n);
        if (Prm_IsEditable(table, n, column, 1) && (!running || rec->RUNNING))
            items.push_back(static_cast<std::uint16_t>(n));
    }
    if (items.empty()) {
        if (!TransferDone)
            return true;
        Prompt_Beep();
        Prompt_Warning(running ? QStringLiteral("This parameter cannot be changed during running.")
                               : QStringLiteral("This parameter is currently not active."));
        ParamWriteFailed = true;
        return false;
    }
    const bool sent = sendSelection(table, items, column);
    if (outcome) {
        const std::vector<std::uint16_t> confirmed = Transmit_DoneItems();
        const std::vector<std::uint16_t> unsure = Transmit_UnsureItems();
        outcome->Confirmed.insert(outcome->Confirmed.end(), confirmed.begin(), confirmed.end());
        outcome->Unsure.insert(outcome->Unsure.end(), unsure.begin(), unsure.end());
    }
    if (!sent)
        return false;
    // The drive refused the value, or did not confirm it: the parameter was
    // not written, or may not have been.
    if (!tally().Failed.empty()) {
        const TTransferTally::Failure &failure = tally().Failed.front();
        const QString reason = Transmit_FailureReason(failure.Error);
        GaugeTr_HideTransferWindow();
        ownMessage(TPromptKind::Warning,
                   failure.Fate == TFate::Unconfirmed
                       ? QStringLiteral("The QD70 did not confirm parameter %1.\rReason: %2\rThe parameter may or may "
                                        "not hold the new value.")
                             .arg(parameterName(parameter), reason)
                       : QStringLiteral("The QD70 refused parameter %1.\rReason: %2\rThe value was not written to the "
                                        "QD70.")
                             .arg(parameterName(parameter), reason),
                   TPromptButtons::Ok);
        ParamWriteFailed = true;
        return false;
    }
    return true;
}
