/*
 * Lays out, as constant tables, how the asset and budget records map to JSON: an entry ties a
 * struct member to its JSON name and to the kind that reads and writes it. The record_shape
 * overloads pair a table with the name used in error messages, and the operation table finds an
 * operation's layout through them. Nested records are reached through RecordKind in the parent's
 * table. The order of entries is part of the format, since it sets both the place of a value in
 * the array form and the order of written members.
 */
#include "changes/asset_budget_operations.hpp"

#include <array>
#include <nlohmann/json.hpp>

#include "changes/field_kinds.hpp"

namespace tavoro::changes {
namespace asset_budget_fields {

// The array form must give all eight values, with null for an absent residual, branch or notes:
// ["Desk","c","d","0",null,"f","br-1",null] puts br-1 seventh, in branch.
constexpr std::array kAssetDraft{
    field<&AiAssetDraft::name, TextKind>("name"),
    field<&AiAssetDraft::class_id, TextKind>("classId"),
    field<&AiAssetDraft::acquisition_date, TextKind>("acquisitionDate"),
    field<&AiAssetDraft::cost, AmountTextKind>("cost"),
    field<&AiAssetDraft::residual, AmountTextKind>("residual"),
    field<&AiAssetDraft::funding_account, TextKind>("fundingAccount"),
    field<&AiAssetDraft::branch, TextKind>("branch"),
    field<&AiAssetDraft::notes, TextKind>("notes"),
};

// None of these is optional in the struct, so an override without a note is refused, while an
// empty note is accepted.
constexpr std::array kDepreciationOverride{
    field<&AiDepreciationOverride::asset_id, TextKind>("assetId"),
    field<&AiDepreciationOverride::amount, AmountTextKind>("amount"),
    field<&AiDepreciationOverride::note, TextKind>("note"),
};

constexpr std::array kBudgetLine{
    field<&AiBudgetLine::account_id, TextKind>("accountId"),
    field<&AiBudgetLine::month, TextKind>("month"),
    field<&AiBudgetLine::branch, TextKind>("branch"),
    field<&AiBudgetLine::amount, AmountTextKind>("amount"),
};

// The year is read as a 32-bit integer: 2147483647 is the largest that fits, and 2147483648 is
// refused rather than wrapped.
constexpr std::array kBudgetDraft{
    field<&AiBudgetDraft::id, TextKind>("id"),
    field<&AiBudgetDraft::name, TextKind>("name"),
    field<&AiBudgetDraft::year, IntegerKind<std::int32_t>>("year"),
    field<&AiBudgetDraft::lines, ListKind<RecordKind<AiBudgetLine>>>("lines"),
    field<&AiBudgetDraft::note, TextKind>("note"),
};

// The draft stays one nested value, so the array form is ["asset.create",[...]], with a single
// item after the operation's word.
constexpr std::array kAssetCreate{
    field<&AssetCreate::draft, RecordKind<AiAssetDraft>>("draft"),
};

// An empty overrides list is valid, but a missing or null one is refused.
constexpr std::array kAssetDepreciatePeriod{
    field<&AssetDepreciatePeriod::period, TextKind>("period"),
    field<&AssetDepreciatePeriod::overrides, ListKind<RecordKind<AiDepreciationOverride>>>(
        "overrides"),
};

constexpr std::array kAssetDispose{
    field<&AssetDispose::id, TextKind>("id"),
    field<&AssetDispose::date, TextKind>("date"),
    field<&AssetDispose::proceeds, AmountTextKind>("proceeds"),
    field<&AssetDispose::proceeds_account, TextKind>("proceedsAccount"),
    field<&AssetDispose::write_off, BoolKind>("writeOff"),
    field<&AssetDispose::note, TextKind>("note"),
};

constexpr std::array kAssetTransfer{
    field<&AssetTransfer::id, TextKind>("id"),
    field<&AssetTransfer::date, TextKind>("date"),
    field<&AssetTransfer::branch, TextKind>("branch"),
    field<&AssetTransfer::note, TextKind>("note"),
};

constexpr std::array kBudgetSave{
    field<&BudgetSave::draft, RecordKind<AiBudgetDraft>>("draft"),
};

}  // namespace asset_budget_fields

const RecordShape& record_shape(RecordTag<AiAssetDraft>) {
  // The shape is static because a reference to it is returned and must outlive the call.
  static constexpr RecordShape kShape{"struct AiAssetDraft", asset_budget_fields::kAssetDraft};
  return kShape;
}

const RecordShape& record_shape(RecordTag<AiDepreciationOverride>) {
  static constexpr RecordShape kShape{"struct AiDepreciationOverride",
                                      asset_budget_fields::kDepreciationOverride};
  return kShape;
}

const RecordShape& record_shape(RecordTag<AiBudgetLine>) {
  static constexpr RecordShape kShape{"struct AiBudgetLine", asset_budget_fields::kBudgetLine};
  return kShape;
}

const RecordShape& record_shape(RecordTag<AiBudgetDraft>) {
  static constexpr RecordShape kShape{"struct AiBudgetDraft", asset_budget_fields::kBudgetDraft};
  return kShape;
}

const RecordShape& record_shape(RecordTag<AssetCreate>) {
  // This name appears word for word in length errors, followed by the number of fields in the
  // table, so renaming it changes messages that the tests compare.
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
