// Builders of the item lists of parameters and signals.
#include "model/itemlists.h"

#include "model/defaults.h"
#include "model/deftable.h"
#include "model/oscaccess.h"
#include "model/drivesize.h"
#include "platform/fatal.h"

#include <QString>

#include <array>

namespace {

// First row and row count of each list in its item table.
struct TListSpan
{
    // Counts from 0 in the item table. It has meaning only while Count is above 0, since a list
    // without rows keeps 0 here too.
    int First = 0;
    int Count = 0;
};

// Finds the rows of every list in one pass. First is taken at a list's first row and Count grows
// by one per row, so the rows of one list must stand together: three rows of list 1 followed by
// two of list 2 give {0, 3} and {3, 2}. N must be larger than the highest list identity in the
// table.
template<typename Item, std::size_t N>
std::array<TListSpan, N> indexLists(std::span<const Item> items)
{
    std::array<TListSpan, N> spans{};
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        auto &span = spans[static_cast<std::size_t>(items[static_cast<std::size_t>(i)].List)];
        if (span.Count == 0)
            span.First = i;
        ++span.Count;
    }
    return spans;
}

const std::array<TListSpan, pliLast + 1> &parameterSpans()
{
    // The table is scanned at the first call and the result kept, so later builds of a list cost
    // one array access.
    static const auto spans = indexLists<TPrmListItem, pliLast + 1>(ItemLists_ParameterItems());
    return spans;
}

const std::array<TListSpan, oliTerminal + 1> &signalSpans()
{
    static const auto spans = indexLists<TOscListItem, oliTerminal + 1>(ItemLists_SignalItems());
    return spans;
}

bool isBinaryList(TPrmListId listId)
{
    for (TPrmListId id : ItemLists_BinaryLists())
        if (id == listId)
            return true;
    return false;
}

// "(0000b)" .. "(1111b)"
QString binaryItemText(int value)
{
    // Padded with zeros to four binary digits: 5 gives "(0101b)".
    return QStringLiteral("(%1b)").arg(value, 4, 2, QLatin1Char('0'));
}

constexpr std::uint16_t NEXT_VALUE = 0xFFFF;

// Appends one item to a signal's list; 0xFFFF stands for the previous value + 1.
void addSignalListItem(DESC_REC &list, const PRM_REC &signal, const QString &text, std::uint16_t value,
                       const QString &longText, int &lastValue)
{
    if (!Osc_IsTextSignalRecord(signal))
        Fatal_Stop(QStringLiteral("Error in list for Address: %1").arg(signal.PRMADDR));
    // 0xFFFF is taken as the mark and so cannot be an item's own value. The caller starts
    // lastValue at 0, so a list whose first row carries the mark begins at 1.
    if (value == NEXT_VALUE)
        value = static_cast<std::uint16_t>(lastValue + 1);
    lastValue = value;
    DriveSize_AddPlainListItem(list, text, {true, true, true, true}, value, longText);
}

} // namespace

void DriveSize_BuildParameterItems(DESC_REC &list, TPrmListId listId, int parameter)
{
    list.TOTAL = 0;
    TRangedListBuilder builder{list, parameter};
    if (isBinaryList(listId)) {
        for (int value = 0; value < 16; ++value)
            DriveSize_AddRangedListItem(binaryItemText(value), static_cast<std::uint16_t>(value), builder);
        return;
    }
    // The identity is checked before it is used as an index. One outside the table gets an empty
    // span and is then treated like a list without rows.
    const TListSpan span = (listId > pliNone && listId <= pliLast) ? parameterSpans()[listId] : TListSpan{};
    if (span.Count == 0) {
        // Without rows, only a combo box parameter is an error. Another edit type, or a parameter
        // number without a record, just keeps the empty list.
        const PRM_REC *record = Prm_Item(ParameterList, parameter);
        if (record && record->EDIT_TYPE == 1)
            Fatal_Stop(QStringLiteral("Edit type is combo box but no list found for Save ID: ") + record->SaveId);
        return;
    }
    const auto items = ItemLists_ParameterItems().subspan(static_cast<std::size_t>(span.First),
                                                          static_cast<std::size_t>(span.Count));
    // Rows are offered in table order, after the version filter and then the range check of the
    // builder.
    for (const TPrmListItem &item : items)
        if (ItemLists_ItemAvailable(item.Availability, SoftwareVersionIndex))
            DriveSize_AddRangedListItem(QString::fromUtf8(item.Text), item.Value, builder);
}

void DriveSize_BuildSignalItems(DESC_REC &list, TOscListId listId, int signal)
{
    list.TOTAL = 0;
    const PRM_REC *record = Osc_Item(SignalList, signal);
    if (!record)
        return;
    // Same index guard as for parameters: oliNone and identities past oliTerminal give an empty
    // span.
    const TListSpan span = (listId > oliNone && listId <= oliTerminal) ? signalSpans()[listId] : TListSpan{};
    if (span.Count == 0) {
        if (Osc_IsTextSignalRecord(*record))
            Fatal_Stop(QStringLiteral("Signal type is value list but no list found! Address: %1")
                                   .arg(record->PRMADDR));
        return;
    }
    // Starts anew for each signal, so the numbering of one list does not run on into the next.
    int lastValue = 0;
    const auto items = ItemLists_SignalItems().subspan(static_cast<std::size_t>(span.First),
                                                       static_cast<std::size_t>(span.Count));
    for (const TOscListItem &item : items)
        addSignalListItem(list, *record, QString::fromUtf8(item.Text), item.Value, QString(), lastValue);
}
