// Version variants, set choice and model-dependent values of the built-in
// parameter rows.
#include "model/deftable.h"

namespace {

// An index outside 1..DRIVE_MODEL_ROWS falls back to row 1, so the "- 1" subscript in
// Default_RatingValue stays inside the table; 0 becomes 1, for example.
int clampModelIndex(int modelIndex)
{
    return (modelIndex < 1 || modelIndex > DRIVE_MODEL_ROWS) ? 1 : modelIndex;
}

} // namespace

bool Default_Uses1300Set(std::int32_t softwareVersionIndex)
{
    return softwareVersionIndex == 1 || softwareVersionIndex > 255;
}

Currency Default_RatingValue(TDriveRating rating, int modelIndex)
{
    // Must come before the lookup: ratings are stored from subscript 0, so rtNone or a value from
    // rtCount on would index outside DriveRatingTables.
    if (rating <= rtNone || rating >= rtCount)
        return 0;
    return DriveRatingTables[static_cast<std::size_t>(rating - 1)].Values[static_cast<std::size_t>(clampModelIndex(modelIndex) - 1)];
}

Currency Default_EvaluateValue(const TDefValue &value, int modelIndex)
{
    if (value.Rating == rtNone)
        return value.Constant;
    return Default_RatingValue(value.Rating, modelIndex) * value.Factor;
}

const TDefRow &Default_ResolveRow(const TDefRow &row, std::int32_t softwareVersionIndex, std::int32_t modelCode)
{
    if (!row.ByVersion)
        return row;
    // The first match wins, so table order decides where variants overlap; all four bounds are
    // inclusive.
    for (const TDefVariant &variant : Default_Variants()) {
        if (variant.Row.Register == row.Register && softwareVersionIndex >= variant.FirstIndex
            && softwareVersionIndex <= variant.LastIndex && modelCode >= variant.FirstCode
            && modelCode <= variant.LastCode)
            return variant.Row;
    }
    // The result can be the argument itself, so the row passed in must outlive the use of the
    // returned reference.
    return row;
}

bool ItemLists_ItemAvailable(TItemAvailability availability, std::int32_t softwareVersionIndex)
{
    switch (availability) {
    case iaAll:
        return true;
    case iaNot1300:
        return !Default_Uses1300Set(softwareVersionIndex);
    case iaFrom8:
        // The set test is needed besides the comparison: index 256 passes >= 8 but belongs to the
        // 1300 set.
        return !Default_Uses1300Set(softwareVersionIndex) && softwareVersionIndex >= 8;
    case iaFrom9:
        return !Default_Uses1300Set(softwareVersionIndex) && softwareVersionIndex >= 9;
    }
    return false;
}
