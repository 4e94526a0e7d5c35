// The asset and budget operations the assistant proposes: create an asset,
// run a period's depreciation, dispose of or transfer an asset, save a budget.
// Their readers check form only: dates, periods and months are texts, and
// whether the ids name records is settled when the change is planned. These
// records name a branch `branch`, not `branchId`, and carry no dimensions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "changes/payload_pieces.hpp"
#include "changes/record_shape.hpp"

namespace tavoro::changes {

struct AiAssetDraft {
  std::string name;
  std::string class_id;
  std::string acquisition_date;
  AmountText cost;
  std::optional<AmountText> residual;
  std::string funding_account;  // pays for the acquisition
  std::optional<std::string> branch;
  std::optional<std::string> notes;

  bool operator==(const AiAssetDraft&) const = default;
};

// Posted for the asset in place of its computed depreciation.
struct AiDepreciationOverride {
  std::string asset_id;
  AmountText amount;
  std::string note;

  bool operator==(const AiDepreciationOverride&) const = default;
};

struct AiBudgetLine {
  std::string account_id;
  std::string month;
  std::optional<std::string> branch;
  AmountText amount;

  bool operator==(const AiBudgetLine&) const = default;
};

struct AiBudgetDraft {
  std::optional<std::string> id;  // none: a new budget
  std::string name;
  std::int32_t year = 0;
  std::vector<AiBudgetLine> lines;
  std::optional<std::string> note;

  bool operator==(const AiBudgetDraft&) const = default;
};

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

// A write-off still carries its proceeds text.
struct AssetDispose {
  static constexpr std::string_view kOp = "asset.dispose";
  std::string id;
  std::string date;
  AmountText proceeds;
  std::optional<std::string> proceeds_account;
  bool write_off = false;
  std::string note;

  bool operator==(const AssetDispose&) const = default;
};

struct AssetTransfer {
  static constexpr std::string_view kOp = "asset.transfer";
  std::string id;
  std::string date;
  std::string branch;  // where the asset moves to
  std::string note;

  bool operator==(const AssetTransfer&) const = default;
};

struct BudgetSave {
  static constexpr std::string_view kOp = "budget.save";
  AiBudgetDraft draft;

  bool operator==(const BudgetSave&) const = default;
};

const RecordShape& record_shape(RecordTag<AiAssetDraft>);
const RecordShape& record_shape(RecordTag<AiDepreciationOverride>);
const RecordShape& record_shape(RecordTag<AiBudgetLine>);
const RecordShape& record_shape(RecordTag<AiBudgetDraft>);
const RecordShape& record_shape(RecordTag<AssetCreate>);
const RecordShape& record_shape(RecordTag<AssetDepreciatePeriod>);
const RecordShape& record_shape(RecordTag<AssetDispose>);
const RecordShape& record_shape(RecordTag<AssetTransfer>);
const RecordShape& record_shape(RecordTag<BudgetSave>);

}  // namespace tavoro::changes
