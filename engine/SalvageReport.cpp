#include "SalvageReport.h"

#include <algorithm>

namespace dorvek {

std::uint32_t TSalvageReport::BlocksSkipped() const {
    std::uint64_t blocks = 0;
    for (const TSalvageLoss& l : Losses) blocks += l.BlocksSkipped();
    return static_cast<std::uint32_t>(blocks);
}

bool TSalvageReport::ChainBroken() const {
    return std::any_of(Losses.begin(), Losses.end(), [](const TSalvageLoss& l) { return l.BreaksChain; });
}

void TSalvageReport::AddValueLoss(std::uint64_t record, const std::string& field, const std::string& what) {
    // The values of a record are read while it is current: its losses are the last ones.
    for (auto l = Losses.rbegin(); l != Losses.rend() && l->Kind == TLossKind::ValueUnreadable && l->Record == record;
         ++l)
        if (l->Field == field) return;
    TSalvageLoss loss;
    loss.Kind = TLossKind::ValueUnreadable;
    loss.Record = record;
    loss.Field = field;
    loss.What = what;
    Losses.push_back(std::move(loss));
}

} // namespace dorvek
