// A month's depreciation of the register: each active asset's figure from its
// own class copy, the explained overrides, and the journal lines grouped by
// class, branch and account. The preview, the recorded run and the schedule
// all compute through here, so a run books exactly what its preview showed.
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <tuple>

#include "core/arg_record.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/assets/asset_rules.hpp"
#include "db/assets/assets.hpp"
#include "db/base/text_util.hpp"

namespace tavoro::core {

constexpr auto record_fields(RecordTag<db::DepreciationOverride>) {
  using O = db::DepreciationOverride;
  return fields(member<&O::asset_id, as_text>("assetId"), member<&O::amount, as_amount>("amount"),
                member<&O::note, as_text>("note"));
}

// The list is marked optional, so an argument holding only a period reads as a month without
// overrides.
constexpr auto record_fields(RecordTag<db::DepreciationInput>) {
  using I = db::DepreciationInput;
  return list_fields(member<&I::period, as_text>("period"),
                     member<&I::overrides, as_list<as_record<db::DepreciationOverride>>>(
                         "overrides", Presence::Optional));
}

}  // namespace tavoro::core

namespace tavoro::db {
namespace {

constexpr std::string_view kInvalidMonth = "Invalid month";

// Gives one asset's charge for the month before any override. Two guards return 0 early, then the
// days that count are found, the method sets a raw figure and the remaining value caps it. With a
// cost of 120,000, no residual, a life of 12 months and a start on 15 January, 17 of 31 days
// count: 120,000 × 17 ÷ (31 × 12), or about 5,484.
core::Result<core::Amount> month_figure(const AssetRow& row, const MonthDays& month,
                                        std::uint32_t days_in) {
  const Asset& asset = row.asset;
  const AssetInput& in = asset.input;
  // Dates are compared as ISO text, whose order is the calendar's. Returning at or below the
  // residual also keeps the remaining value further down above zero.
  if (in.acquisition_date > month.last || row.carrying_amount <= asset.residual) return 0;
  std::string start = in.acquisition_date;
  // The stored day is already covered, so counting resumes the day after it: a value of 2024-03-31
  // gives a start of 2024-04-01, and March then yields 0 at the next test.
  if (in.depreciated_to) start = TAVORO_TRY(core::add_days(*in.depreciated_to, 1));
  if (start > month.last) return 0;
  std::int64_t days = days_in;
  if (start > month.first) {
    const core::CalendarDay day = TAVORO_TRY(core::date_from_text(start));
    // The start day itself counts, hence the 1: a start on the 10th of a 30-day month leaves 30 -
    // 10 + 1 = 21 days.
    days = std::int64_t{days_in} - day.day + 1;
  }
  const core::Amount remaining =
      TAVORO_TRY(core::safe_amount(core::Wide{row.carrying_amount} - asset.residual));
  core::Amount raw = 0;
  if (asset.policy.method == DepreciationMethod::ReducingBalance) {
    // The divisor joins 10,000 basis points to 12 months. In a full month the days cancel out:
    // 300,000 at 2,000 points gives 300,000 × 2,000 ÷ 120,000 = 5,000.
    raw = TAVORO_TRY(allocate_amount(row.carrying_amount, days * asset.policy.annual_rate_bps,
                                     std::int64_t{days_in} * 120'000));
  } else {
    // This method starts from the cost and not from the carrying amount, so a full month's figure
    // does not shrink as depreciation is booked.
    const core::Amount depreciable =
        TAVORO_TRY(core::safe_amount(core::Wide{in.cost} - asset.residual));
    raw = TAVORO_TRY(
        allocate_amount(depreciable, days, std::int64_t{days_in} * asset.policy.life_months));
  }
  // With 3,000 left and a raw figure of 5,000 the asset gets 3,000. Once that is booked it sits at
  // its residual, and the first guard returns 0 from then on.
  return std::min(raw, remaining);
}

core::Json item_json(const DepreciationItem& item) {
  core::Json out = core::Json::object();
  out["assetId"] = item.asset_id;
  out["classId"] = item.class_id;
  out["branch"] = item.branch ? core::Json(*item.branch) : core::Json(nullptr);
  out["calculated"] = item.calculated;
  out["amount"] = item.amount;
  out["note"] = item.note ? core::Json(*item.note) : core::Json(nullptr);
  return out;
}

core::Result<core::Json> preview_depreciation_body(BooksContext& books, std::string_view,
                                                   std::span<const core::Json> args) {
  const DepreciationInput input = TAVORO_TRY(read_depreciation_input(argument_at(args, 0)));
  const DepreciationPreview preview = TAVORO_TRY(preview_depreciation(books, input));
  return depreciation_preview_json(preview);
}

}  // namespace

// The last day is the day before the next month's first, so month lengths and leap years need no
// table of their own.
core::Result<MonthDays> parse_month(std::string_view month) {
  // This settles only the length. Text of seven characters that names no real month is refused by
  // the date parser, once the day is added.
  if (month.size() != 7) return refuse_asset("Use a month in YYYY-MM format");
  MonthDays days;
  days.first = TAVORO_TRY(core::parse_iso_date(std::string(month) + "-01"));
  const auto day = core::date_from_text(days.first);
  if (!day) return refuse_asset(kInvalidMonth);
  // The month after must exist as well, which is why 9999-12 is refused although its first day is
  // a valid date.
  const auto next = core::month_start_shifted(day->year, day->month, 1);
  if (!next) return refuse_asset(kInvalidMonth);
  const auto last = core::add_days(*next, -1);
  if (!last) return refuse_asset(kInvalidMonth);
  days.last = *last;
  return days;
}

core::Result<std::string> shift_month(std::string_view month, std::int64_t months) {
  const MonthDays days = TAVORO_TRY(parse_month(month));
  const core::CalendarDay day = TAVORO_TRY(core::date_from_text(days.first));
  const auto shifted = core::month_start_shifted(day.year, day.month, months);
  // The shifted date is parsed again before it is cut, so the first seven characters are surely a
  // year and month: 2024-12 moved by 1 becomes 2025-01-01 and then 2025-01.
  if (!shifted || !core::parse_iso_date(*shifted)) return refuse_asset(kInvalidMonth);
  return shifted->substr(0, 7);
}

core::Result<DepreciationInput> read_depreciation_input(const core::Json& argument) {
  return core::read_checked_record<DepreciationInput>(argument);
}

// A recorded run stores this object as text, and read_runs reads it back through the record_fields
// of the same types. A key renamed here alone would make stored runs unreadable.
core::Json depreciation_preview_json(const DepreciationPreview& preview) {
  core::Json items = core::Json::array();
  for (const DepreciationItem& item : preview.items) items.push_back(item_json(item));
  core::Json lines = core::Json::array();
  for (const AssetPostingLine& line : preview.lines) lines.push_back(asset_posting_line_json(line));
  core::Json out = core::Json::object();
  out["period"] = preview.period;
  out["date"] = preview.date;
  out["items"] = std::move(items);
  out["lines"] = std::move(lines);
  out["total"] = preview.total;
  return out;
}

// Works only on the rows it is given and reads nothing from the books, so the caller must pass
// rows as they stand at the month's last day. The first refusal ends the whole month; no partial
// preview is returned.
core::Result<DepreciationPreview> compute_depreciation(const DepreciationInput& input,
                                                       std::span<const AssetRow> rows) {
  const MonthDays month = TAVORO_TRY(parse_month(input.period));
  const core::CalendarDay last = TAVORO_TRY(core::date_from_text(month.last));
  DepreciationPreview preview;
  preview.period = input.period;
  preview.date = month.last;
  // Keyed by class, branch (absent first) and account, in text order.
  std::map<std::tuple<std::string, std::optional<std::string>, std::string>, core::Wide> sums;
  // Holds the assets whose override was applied, to be compared with the number of overrides sent.
  std::set<std::string> used;
  for (const AssetRow& row : rows) {
    // An override for a skipped asset never reaches the used set, so the count after the loop
    // refuses it.
    if (row.status != AssetStatus::Active) continue;
    DepreciationItem item;
    item.asset_id = row.asset.id;
    item.class_id = row.asset.input.class_id;
    item.branch = row.branch;
    item.calculated = TAVORO_TRY(month_figure(row, month, last.day));
    item.amount = item.calculated;
    const DepreciationOverride* chosen = nullptr;
    for (const DepreciationOverride& o : input.overrides) {
      if (o.asset_id != row.asset.id) continue;
      if (chosen != nullptr) return refuse_asset("Only one override per asset is allowed");
      chosen = &o;
    }
    if (chosen != nullptr) {
      if (trim_white_space(chosen->note).empty()) {
        return refuse_asset("Explain the depreciation override");
      }
      if (chosen->note.size() > kMostAssetTextBytes) return refuse_asset(core::kTextTooLong);
      used.insert(row.asset.id);
      item.amount = chosen->amount;
      item.note = chosen->note;
    }
    // This tests the calculated figure and the override alike. If the carrying amount is below the
    // residual, say 900 against 1,000, the limit becomes 0 instead of -100 and only an amount of 0
    // passes.
    const core::Wide remaining = core::Wide{row.carrying_amount} - row.asset.residual;
    if (item.amount < 0 || core::Wide{item.amount} > std::max<core::Wide>(remaining, 0)) {
      return refuse_asset(
          "Depreciation must stay between zero and the remaining depreciable value");
    }
    // The expense account gets the amount and the accumulated account its negative, so the lines
    // sum to zero. Two assets of 10,000 and 5,000 sharing all three keys give one pair of 15,000
    // and -15,000.
    sums[{item.class_id, item.branch, row.asset.policy.expense_account}] += item.amount;
    sums[{item.class_id, item.branch, row.asset.policy.accumulated_account}] -= item.amount;
    preview.total = TAVORO_TRY(core::add_amounts(preview.total, item.amount));
    preview.items.push_back(std::move(item));
  }
  // Repeats for a listed asset were refused in the loop, so a difference means an id that matched
  // no active row: two overrides with one unknown id give 1 against 2.
  if (used.size() != input.overrides.size()) {
    return refuse_asset("An override refers to an unavailable asset");
  }
  for (const auto& [key, sum] : sums) {
    // Accounts with nothing to book get no line, so a month where each amount is 0 has no lines at
    // all.
    if (sum == 0) continue;
    const core::Amount amount = TAVORO_TRY(core::safe_amount(sum));
    preview.lines.push_back(AssetPostingLine{std::get<2>(key), std::get<1>(key), amount});
  }
  return preview;
}

core::Result<DepreciationPreview> preview_depreciation(BooksContext& books,
                                                       const DepreciationInput& input) {
  const MonthDays month = TAVORO_TRY(parse_month(input.period));
  // The register is read as at the month's last day, so an asset bought during the month is
  // measured too.
  const std::vector<AssetRow> rows =
      TAVORO_TRY(asset_rows_at(books, AssetFilter{month.last, std::nullopt, std::nullopt}));
  return compute_depreciation(input, rows);
}

BindingTable depreciation_preview_bindings() {
  // Static storage keeps the array alive after the function has returned the table.
  static constexpr MethodBinding kBindings[] = {
      {"previewDepreciation", preview_depreciation_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
