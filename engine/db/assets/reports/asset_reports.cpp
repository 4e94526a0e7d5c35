// The register's two reports: the schedule projects the months after the last
// recorded run from the current balances, as if each projected month had been
// booked; the movements roll each asset's carrying amount forward over a range.
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/assets/asset_rules.hpp"
#include "db/assets/assets.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

// The period is taken as plain text here and only gets checked when asset_schedule parses it. With
// months left at 0 the projection is empty.
struct ScheduleQuery {
  std::string from_period;
  std::uint32_t months = 0;
};

}  // namespace
}  // namespace tavoro::db

namespace tavoro::core {

// The tag parameter carries no data; its type alone selects this overload when the record is read.
constexpr auto record_fields(RecordTag<db::ScheduleQuery>) {
  using S = db::ScheduleQuery;
  return fields(member<&S::from_period, as_text>("fromPeriod"),
                member<&S::months, as_int<std::uint32_t>>("months"));
}

// An absent classId or branch leaves that filter off. Dates are compared as text further down.
constexpr auto record_fields(RecordTag<db::AssetMovementQuery>) {
  using Q = db::AssetMovementQuery;
  return fields(member<&Q::from, as_date>("from"), member<&Q::to, as_date>("to"),
                member<&Q::class_id, as_identifier>("classId"),
                member<&Q::branch, as_text>("branch"));
}

}  // namespace tavoro::core

namespace tavoro::db {
namespace {

// 1,200 / 12 = 100 years, the limit the refusal names; 1,200 itself is accepted and 1,201 refused.
constexpr std::uint32_t kMostProjectedMonths = 1'200;

// One effect of an event: at its own entry's date with sign 1, and at the
// date of every entry of its reversal chain with the alternating sign.
struct Effect {
  std::string asset_id;
  std::string kind;
  std::optional<std::string> branch;
  // Both amounts stay as the event holds them, even for a reversal; roll_forward applies the sign.
  core::Amount cost = 0;
  core::Amount depreciation = 0;
  std::string date;
  std::int64_t sign = 1;
};

// Groups the effects dated up to and including `to` by asset, in one query for the whole register.
// The recursion starts at each event's own entry and follows reverses_id, flipping the sign at
// each step: entry 1, its reversal -1, the reversal of that 1 again. The date test sits outside
// the recursion, so it drops late effects without cutting the chain that leads to them.
core::Result<std::unordered_map<std::string, std::vector<Effect>>> effects_to(BooksContext& books,
                                                                              std::string_view to) {
  std::unordered_map<std::string, std::vector<Effect>> effects;
  TAVORO_TRY(query_each_column_row(
      books.connection,
      "WITH RECURSIVE effects(event_id,entry_id,date,sign) AS ("
      "SELECT v.id,e.id,e.date,1 FROM asset_events v JOIN entries e ON e.id=v.entry_id "
      "UNION ALL SELECT f.event_id,e.id,e.date,-f.sign FROM entries e JOIN effects f "
      "ON e.reverses_id=f.entry_id) "
      "SELECT v.asset_id,v.kind,v.branch,v.cost,v.depreciation,f.date,f.sign FROM effects f "
      "JOIN asset_events v ON v.id=f.event_id WHERE f.date<=?1",
      {std::string(to)}, [&](const ColumnRow& row) -> core::Result<RowFlow> {
        Effect effect;
        effect.asset_id = TAVORO_TRY(owned_text(row, 0));
        effect.kind = TAVORO_TRY(owned_text(row, 1));
        effect.branch = TAVORO_TRY(owned_optional_text(row, 2));
        effect.cost = TAVORO_TRY(column_amount(row, 3));
        effect.depreciation = TAVORO_TRY(column_amount(row, 4));
        effect.date = TAVORO_TRY(owned_text(row, 5));
        effect.sign = TAVORO_TRY(row.integer(6));
        // The map takes its own copy of the key before push_back moves the effect, so the id is
        // still intact when it is looked up.
        effects[effect.asset_id].push_back(std::move(effect));
        return RowFlow::Continue;
      }));
  return effects;
}

// Sorts one asset's effects into the report's columns. A reversal lands in the column of its
// event's kind but by its own date: an addition of 1,200 before the range, reversed within it,
// gives opening 1,200, additions -1,200 and closing 0.
core::Result<AssetMovement> roll_forward(const Asset& asset, std::span<const Effect> effects,
                                         const AssetMovementQuery& query) {
  AssetMovement m;
  m.asset_id = asset.id;
  for (const Effect& effect : effects) {
    // With a branch filter set, an effect that has no branch never matches.
    if (query.branch && effect.branch != query.branch) continue;
    // The effect on carrying amount is cost less depreciation: cost 0 and depreciation 100 give
    // -100.
    const core::Amount change =
        TAVORO_TRY(core::safe_amount(core::Wide{effect.cost} - effect.depreciation));
    const core::Amount value = TAVORO_TRY(allocate_amount(change, effect.sign, 1));
    // Transfers are the default column, so any kind not named below is counted there.
    core::Amount* figure = &m.transfers;
    core::Amount signed_value = value;
    // Opening takes every kind with its natural sign, so this test must precede those on kind. An
    // effect dated on `from` itself is a movement, not opening.
    if (effect.date < query.from) {
      figure = &m.opening;
    } else if (effect.kind == "addition") {
      figure = &m.additions;
    } else if (effect.kind == "depreciation") {
      figure = &m.depreciation;
      // Negated so that a charge shows as a positive figure: a change of -100 becomes depreciation
      // of 100. The closing sum subtracts it again.
      signed_value = -value;
    } else if (effect.kind == "disposal" || effect.kind == "write_off") {
      figure = &m.disposals;
      signed_value = -value;
    }
    *figure = TAVORO_TRY(core::add_amounts(*figure, signed_value));
  }
  // Closing is opening + additions - depreciation - disposals + transfers. The two subtractions
  // undo the negations above, so it equals the plain sum of all the signed changes: 0 + 1,200 -
  // 100 = 1,100.
  core::Amount closing = TAVORO_TRY(core::add_amounts(m.opening, m.additions));
  closing = TAVORO_TRY(core::add_amounts(closing, -m.depreciation));
  closing = TAVORO_TRY(core::add_amounts(closing, -m.disposals));
  m.closing = TAVORO_TRY(core::add_amounts(closing, m.transfers));
  return m;
}

core::Result<core::Json> asset_schedule_body(BooksContext& books, std::string_view,
                                             std::span<const core::Json> args) {
  const ScheduleQuery query =
      TAVORO_TRY(core::read_checked_record<ScheduleQuery>(argument_at(args, 0)));
  const std::vector<DepreciationPreview> previews =
      TAVORO_TRY(asset_schedule(books, query.from_period, query.months));
  core::Json out = core::Json::array();
  for (const DepreciationPreview& preview : previews) {
    out.push_back(depreciation_preview_json(preview));
  }
  return out;
}

core::Result<core::Json> asset_movements_body(BooksContext& books, std::string_view,
                                              std::span<const core::Json> args) {
  const AssetMovementQuery query =
      TAVORO_TRY(core::read_checked_record<AssetMovementQuery>(argument_at(args, 0)));
  const std::vector<AssetMovement> movements = TAVORO_TRY(asset_movements(books, query));
  core::Json out = core::Json::array();
  for (const AssetMovement& movement : movements) out.push_back(asset_movement_json(movement));
  return out;
}

}  // namespace

core::Json asset_movement_json(const AssetMovement& m) {
  core::Json out = core::Json::object();
  out["assetId"] = m.asset_id;
  out["opening"] = m.opening;
  out["additions"] = m.additions;
  out["depreciation"] = m.depreciation;
  out["disposals"] = m.disposals;
  out["transfers"] = m.transfers;
  out["closing"] = m.closing;
  return out;
}

// Works in memory only: each month's result feeds the next through `projected`. Zero months give
// an empty list, but the period and the recorded runs are still checked first.
core::Result<std::vector<DepreciationPreview>> asset_schedule(BooksContext& books,
                                                              std::string_view from_period,
                                                              std::uint32_t months) {
  if (months > kMostProjectedMonths) return refuse_asset("Project at most 100 years");
  std::vector<DepreciationPreview> previews;
  const MonthDays start = TAVORO_TRY(parse_month(from_period));
  const std::vector<DepreciationRun> runs = TAVORO_TRY(depreciation_run_months(books));
  for (const DepreciationRun& run : runs) {
    // A run in the starting month or later would be counted in the books and projected again.
    // Starting at 2024-07, a run dated 2024-07-31 refuses and one dated 2024-06-30 passes; undone
    // runs don't block.
    if (!run.undone && run.preview.date >= start.first) {
      return refuse_asset("Start the projection after the latest recorded month");
    }
  }
  // Depreciation projected so far, by asset id; an asset not seen yet starts at zero.
  std::unordered_map<std::string, core::Amount> projected;
  for (std::uint32_t i = 0; i < months; ++i) {
    const std::string month = TAVORO_TRY(shift_month(from_period, i));
    const MonthDays days = TAVORO_TRY(parse_month(month));
    // Read afresh for each month's last day. These rows know nothing of the months projected
    // before, which is why the loop below adds them.
    std::vector<AssetRow> rows =
        TAVORO_TRY(asset_rows_at(books, AssetFilter{days.last, std::nullopt, std::nullopt}));
    for (AssetRow& row : rows) {
      if (row.status != AssetStatus::Active) continue;
      const core::Amount earlier = projected[row.asset.id];
      // Accumulated rises and carrying falls by the same amount, keeping their sum. After two
      // projected months of 100, a row of 0 and 1,200 becomes 200 and 1,000.
      row.accumulated_depreciation =
          TAVORO_TRY(core::add_amounts(row.accumulated_depreciation, earlier));
      row.carrying_amount = TAVORO_TRY(core::add_amounts(row.carrying_amount, -earlier));
    }
    DepreciationPreview preview =
        TAVORO_TRY(compute_depreciation(DepreciationInput{month, {}}, rows));
    // Must follow the computation, so a month's own charge first counts in the next month, and
    // precede the move of the preview, which gives up its items.
    for (const DepreciationItem& item : preview.items) {
      projected[item.asset_id] =
          TAVORO_TRY(core::add_amounts(projected[item.asset_id], item.amount));
    }
    previews.push_back(std::move(preview));
  }
  return previews;
}

// Every asset that passes the class filter gets a row, even when no effect falls in range or on
// the chosen branch; its figures are then all zero.
core::Result<std::vector<AssetMovement>> asset_movements(BooksContext& books,
                                                         const AssetMovementQuery& query) {
  if (query.from > query.to) return refuse_asset("Check the report dates");
  const std::vector<Asset> assets = TAVORO_TRY(list_assets(books));
  const auto effects = TAVORO_TRY(effects_to(books, query.to));
  std::vector<AssetMovement> movements;
  for (const Asset& asset : assets) {
    if (query.class_id && *query.class_id != asset.input.class_id) continue;
    const auto found = effects.find(asset.id);
    // The span only views the vector inside `effects`, which stays alive and unchanged throughout
    // the loop.
    const std::span<const Effect> own =
        found == effects.end() ? std::span<const Effect>() : found->second;
    AssetMovement movement = TAVORO_TRY(roll_forward(asset, own, query));
    movements.push_back(std::move(movement));
  }
  return movements;
}

BindingTable asset_report_bindings() {
  // Static storage keeps the array alive after the function returns.
  static constexpr MethodBinding kBindings[] = {
      {"assetSchedule", asset_schedule_body},
      {"assetMovements", asset_movements_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
