// The asset and budget operations the assistant proposes: create an asset,
// run a period's depreciation, dispose of or transfer an asset, save a budget.
// Each record's own fields, and the kinds of the fields held as HeldValue,
// come with the group's records; until then they are kept as given.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "changes/field_kinds.hpp"
#include "changes/payload_pieces.hpp"
#include "changes/record_shape.hpp"

namespace tavoro::changes {

using AiAssetDraft = HeldValue;
using AiDepreciationOverride = HeldValue;
using AiBudgetDraft = HeldValue;

struct AssetCreate {
  static constexpr std::string_view kOp = "asset.create";
  AiAssetDraft draft;

  bool operator==(const AssetCreate&) const = default;
};

struct AssetDepreciatePeriod {
  static constexpr std::string_view kOp = "asset.depreciate_period";
  std::string period;
  std::vector<AiDepreciationOverride> overrides;

  bool operator==(const AssetDepreciatePeriod&) const = default;
};

struct AssetDispose {
  static constexpr std::string_view kOp = "asset.dispose";
  std::string id;
  std::string date;
  std::optional<AmountText> proceeds;
  std::optional<HeldValue> proceeds_account;
  std::optional<HeldValue> write_off;
  std::optional<std::string> note;

  bool operator==(const AssetDispose&) const = default;
};

struct AssetTransfer {
  static constexpr std::string_view kOp = "asset.transfer";
  std::string id;
  std::string date;
  std::optional<HeldValue> branch;
  std::optional<std::string> note;

  bool operator==(const AssetTransfer&) const = default;
};

struct BudgetSave {
  static constexpr std::string_view kOp = "budget.save";
  AiBudgetDraft draft;

  bool operator==(const BudgetSave&) const = default;
};

const RecordShape& record_shape(RecordTag<AssetCreate>);
const RecordShape& record_shape(RecordTag<AssetDepreciatePeriod>);
const RecordShape& record_shape(RecordTag<AssetDispose>);
const RecordShape& record_shape(RecordTag<AssetTransfer>);
const RecordShape& record_shape(RecordTag<BudgetSave>);

}  // namespace tavoro::changes
