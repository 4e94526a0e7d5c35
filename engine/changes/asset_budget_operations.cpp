#include "changes/asset_budget_operations.hpp"

#include <array>
#include <nlohmann/json.hpp>

namespace tavoro::changes {
namespace asset_budget_fields {

constexpr std::array kAssetCreate{
    field<&AssetCreate::draft, HeldKind>("draft"),
};

constexpr std::array kAssetDepreciatePeriod{
    field<&AssetDepreciatePeriod::period, TextKind>("period"),
    field<&AssetDepreciatePeriod::overrides, ListKind<HeldKind>>("overrides"),
};

constexpr std::array kAssetDispose{
    field<&AssetDispose::id, TextKind>("id"),
    field<&AssetDispose::date, TextKind>("date"),
    field<&AssetDispose::proceeds, AmountTextKind>("proceeds"),
    field<&AssetDispose::proceeds_account, HeldKind>("proceedsAccount"),
    field<&AssetDispose::write_off, HeldKind>("writeOff"),
    field<&AssetDispose::note, TextKind>("note"),
};

constexpr std::array kAssetTransfer{
    field<&AssetTransfer::id, TextKind>("id"),
    field<&AssetTransfer::date, TextKind>("date"),
    field<&AssetTransfer::branch, HeldKind>("branch"),
    field<&AssetTransfer::note, TextKind>("note"),
};

constexpr std::array kBudgetSave{
    field<&BudgetSave::draft, HeldKind>("draft"),
};

}  // namespace asset_budget_fields

const RecordShape& record_shape(RecordTag<AssetCreate>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::AssetCreate",
                                      asset_budget_fields::kAssetCreate};
  return kShape;
}

const RecordShape& record_shape(RecordTag<AssetDepreciatePeriod>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::AssetDepreciatePeriod",
                                      asset_budget_fields::kAssetDepreciatePeriod};
  return kShape;
}

const RecordShape& record_shape(RecordTag<AssetDispose>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::AssetDispose",
                                      asset_budget_fields::kAssetDispose};
  return kShape;
}

const RecordShape& record_shape(RecordTag<AssetTransfer>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::AssetTransfer",
                                      asset_budget_fields::kAssetTransfer};
  return kShape;
}

const RecordShape& record_shape(RecordTag<BudgetSave>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::BudgetSave",
                                      asset_budget_fields::kBudgetSave};
  return kShape;
}

}  // namespace tavoro::changes
