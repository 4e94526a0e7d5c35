// The records of group consolidation as the parent's book keeps and replies
// them: the set-up, the rate sets, the locks, the figures the interface hands in
// and the consolidated figures of one period, with their JSON forms. Every
// object is written with its keys in declared order; the stored texts are the
// same values written compactly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/consolidation.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"

namespace tavoro::db {

// ---- The set-up -------------------------------------------------------------

// The argument of saveGroupSetup: the input check first, then the record; any
// reading fault is INVALID_INPUT with the fields sentence.
core::Result<core::GroupSetup> read_group_setup_argument(const core::Json& argument);
// A stored text: one JSON value, no repeated key, at most 128 levels deep; any
// fault is STORAGE_ERROR.
core::Result<core::GroupSetup> parse_group_setup_text(std::string_view text);
// Every field in table order, defaults included, `book` and `differenceCode`
// null when none.
core::Json group_setup_value(const core::GroupSetup& setup);

// ---- Exchange rates ---------------------------------------------------------

// Rates are millionths: 1,000,000 is a rate of one.
inline constexpr std::int64_t kMaxUsableRate = 1'000'000'000'000;

struct EntityRates {
  std::string entity_id;
  std::int64_t closing = 0;
  std::int64_t average = 0;
  std::int64_t opening = 0;
  std::int64_t historical = 0;

  bool operator==(const EntityRates&) const = default;
};

struct GroupRateSet {
  std::string to;
  std::vector<EntityRates> rates;

  bool operator==(const GroupRateSet&) const = default;
};

core::Result<GroupRateSet> read_rate_set_argument(const core::Json& argument);
core::Result<GroupRateSet> parse_rate_set_text(std::string_view text);
core::Json entity_rates_value(const EntityRates& rates);
core::Json rate_set_value(const GroupRateSet& set);

// ---- Locks ------------------------------------------------------------------

struct GroupLock {
  std::string from;
  std::string to;
  std::string locked_at;
  std::optional<std::string> locked_by;

  bool operator==(const GroupLock&) const = default;
};

core::Json group_lock_value(const GroupLock& lock);

// ---- The figures handed in --------------------------------------------------

struct GroupFiguresInput {
  std::string from;
  std::string to;
  std::vector<core::EntityFigures> figures;
};

// The argument of consolidateGroup and lockGroupPeriod: the input check (its
// INVALID_DATE unchanged), then the record; unknown keys of an account or a
// balance row are dropped, of the other records refused.
core::Result<GroupFiguresInput> read_group_figures_input(const core::Json& argument);

// ---- The consolidated figures of one period ---------------------------------

struct ConsolidatedEntity {
  std::string id;
  std::string name;
  std::string currency;
  std::uint32_t ownership_bps = 0;
  EntityRates rates;
};

struct GroupTrialBalance {
  std::vector<core::ConsolidatedLine> rows;
  core::Amount total_debit = 0;
  core::Amount total_credit = 0;
  bool balanced = false;
};

struct GroupProfitAndLoss {
  std::vector<core::ConsolidatedLine> income;
  std::vector<core::ConsolidatedLine> expenses;
  core::Amount total_income = 0;
  core::Amount total_expenses = 0;
  core::Amount net_profit = 0;
  core::Amount owners_share = 0;
  core::Amount non_controlling_share = 0;
};

struct GroupBalanceSheet {
  std::vector<core::ConsolidatedLine> assets;
  std::vector<core::ConsolidatedLine> liabilities;
  std::vector<core::ConsolidatedLine> equity;
  core::Amount total_assets = 0;
  core::Amount total_liabilities = 0;
  core::Amount total_equity = 0;
  bool balanced = false;
};

struct CashFlowLine {
  std::string code;
  std::string name;
  core::Amount amount = 0;
};

struct GroupCashFlow {
  core::Amount profit = 0;
  std::vector<CashFlowLine> operating;
  core::Amount net_operating = 0;
  std::vector<CashFlowLine> investing;
  core::Amount net_investing = 0;
  std::vector<CashFlowLine> financing;
  core::Amount net_financing = 0;
  core::Amount translation = 0;
  core::Amount net_change = 0;
  core::Amount opening_cash = 0;
  core::Amount closing_cash = 0;
  bool ties = false;
};

struct UnmappedBalance {
  std::string entity_id;
  std::string account_id;
  std::string code;
  std::string name;
  core::Amount local = 0;
};

struct Consolidation {
  std::string name;
  std::string from;
  std::string to;
  std::string currency;
  std::vector<ConsolidatedEntity> entities;
  GroupTrialBalance trial_balance;
  GroupProfitAndLoss profit_and_loss;
  GroupBalanceSheet balance_sheet;
  GroupCashFlow cash_flow;
  std::vector<core::Elimination> eliminations;
  std::vector<UnmappedBalance> unmapped;
};

core::Json consolidation_value(const Consolidation& consolidation);
// The stored form: the reply value as compact text.
core::Result<std::string> stored_consolidation_text(const Consolidation& consolidation);
// Keys in any order, unknown keys skipped, every field required but an
// elimination's pairKind and differenceCode; any fault is STORAGE_ERROR.
core::Result<Consolidation> read_stored_consolidation(std::string_view text);

}  // namespace tavoro::db
