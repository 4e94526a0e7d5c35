// What the business may take back from the final pay: assets still held,
// salary advances, staff-request stock never returned, and what a person
// entered by hand.
#include <string>
#include <string_view>

#include "core/dates.hpp"
#include "core/unicode_text.hpp"
#include "db/assets/assets.hpp"
#include "db/base/store.hpp"
#include "db/base/text_util.hpp"
#include "db/hr/exits/dues/dues_steps.hpp"
#include "db/hr/exits/dues/final_dues.hpp"
#include "db/payroll_links/run_recorded.hpp"

namespace tavoro::db {
namespace {

// Marks an override as a recovery; what follows is the source, so recovery:asset:A7 names the
// source asset:A7.
constexpr std::string_view kRecoveryPrefix = "recovery:";
constexpr std::size_t kMaxRecoverySourceChars = 160;

// The register is read for all classes and branches as at the last day, then narrowed here to the
// leaver's own active assets. One carried at zero or less adds no line, as there is no value to
// take back.
core::Status add_held_assets(BooksContext& books, const DuesFrame& frame,
                             std::vector<DuesRecovery>& recoveries) {
  const std::vector<AssetRow> rows = TAVORO_TRY(asset_rows_at(
      books, AssetFilter{
                 .as_at = frame.input.last_day, .class_id = std::nullopt, .branch = std::nullopt}));
  for (const AssetRow& row : rows) {
    if (row.asset.input.custodian_employee != frame.employee.id) continue;
    if (row.status != AssetStatus::Active || row.carrying_amount <= 0) continue;
    recoveries.push_back({.source = "asset:" + row.asset.id,
                          .amount = row.carrying_amount,
                          .note = "Asset carrying value; confirm return or an agreed recovery",
                          .label = "Asset " + row.asset.tag + " " + row.asset.input.name,
                          .consent_on_file = frame.consent_on_file});
  }
  return {};
}

// The balances come for the whole book, so other employees' are passed over here, as are those
// with nothing left to repay.
core::Status add_advances(BooksContext& books, const DuesFrame& frame,
                          std::vector<DuesRecovery>& recoveries) {
  const std::vector<AdvanceBalance> balances = TAVORO_TRY(outstanding_advances(books));
  for (const AdvanceBalance& balance : balances) {
    if (balance.employee_id != frame.employee.id || balance.balance <= 0) continue;
    recoveries.push_back({.source = "advance",
                          .amount = balance.balance,
                          .note = "Outstanding salary advance",
                          .label = "Salary advance",
                          .consent_on_file = frame.consent_on_file});
  }
  return {};
}

// Request stock the leaver still holds and no posted run has deducted.
core::Status add_request_stock(BooksContext& books, const DuesFrame& frame,
                               std::vector<DuesRecovery>& recoveries) {
  // Only the employee's own lines deduct the stock: read by key, not every
  // line of the book parsed for each request.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT q.* FROM request_recoveries q WHERE q.employee_id=? AND q.enabled=1 AND NOT "
      "EXISTS(SELECT 1 FROM payroll_lines l JOIN payroll_runs r ON r.id=l.run_id, "
      "json_each(l.data_json,'$.input.items') j WHERE l.employee_id=q.employee_id "
      "AND " TAVORO_RUN_STANDING
      " AND json_extract(j.value,'$.definition.id')='request-'||q.request_id)",
      {frame.employee.id}));
  for (const RowMap& row : rows) {
    const std::string request_id = TAVORO_TRY(row_string(row, "request_id"));
    // What she holds as the moves stand, whatever day they are dated: stock
    // issued to her dated after her last day is hers to return or pay for
    // all the same, and no run after it takes it back.
    const SqlValue held = TAVORO_TRY(query_scalar(
        books.connection,
        "SELECT COALESCE(SUM(quantity),0) FROM stock_moves WHERE request_id=? AND employee_id=?",
        {request_id, frame.employee.id}));
    // The sum may come back as an integer or a real, so zero is tested in both forms. Moves that
    // net to zero, or no moves at all, mean nothing is held and no line is added.
    const bool none = std::holds_alternative<std::int64_t>(held)
                          ? std::get<std::int64_t>(held) == 0
                          : std::holds_alternative<double>(held) && std::get<double>(held) == 0;
    if (none) continue;
    // The quantity only decides whether there is a line; the figure is the amount stored on the
    // recovery.
    const std::int64_t stored = TAVORO_TRY(row_int(row, "amount"));
    const core::Amount amount = TAVORO_TRY(core::safe_amount(stored));
    std::string note = TAVORO_TRY(row_string(row, "note"));
    // The source is spelled with a colon, while the payroll item the query above looks for has a
    // hyphen. Changing the hyphen form there would make stock already deducted come up again.
    recoveries.push_back({.source = "request:" + request_id,
                          .amount = amount,
                          .note = std::move(note),
                          .label = "Stock from a staff request",
                          .consent_on_file = frame.consent_on_file});
  }
  return {};
}

// Runs over a list the other steps have already filled, so that an entry can change a recovery
// they found as well as add a new one. Overrides without the prefix, such as the component flags,
// are passed over.
core::Status add_hand_recoveries(const DuesFrame& frame, std::vector<DuesRecovery>& recoveries) {
  for (const ExitOverride& entry : frame.input.overrides) {
    if (!entry.field.starts_with(kRecoveryPrefix)) continue;
    const std::string source = entry.field.substr(kRecoveryPrefix.size());
    // Trimming serves this test alone; the source is kept and matched exactly as entered.
    if (trim_white_space(source).empty()) {
      return std::unexpected(core::invalid_input("Name the recovery source"));
    }
    // The limit counts code points, not bytes, so 160 accented letters still fit.
    if (core::code_point_count(source) > kMaxRecoverySourceChars) {
      return std::unexpected(core::invalid_input(core::kTextTooLong));
    }
    const core::Json& value = entry.value.value();
    if (!value.is_number_integer()) {
      return std::unexpected(core::invalid_input("Enter whole minor units for the recovery"));
    }
    const core::Amount amount = TAVORO_TRY(
        core::safe_amount(value.is_number_unsigned() ? core::Wide{value.get<std::uint64_t>()}
                                                     : core::Wide{value.get<std::int64_t>()}));
    // Zero is allowed: recovery:advance entered as 0 keeps the advance's line in the list with
    // nothing to take.
    if (amount < 0) return std::unexpected(core::invalid_input("A recovery must be non-negative"));
    // A known source is changed in place. With asset:A7 found at 50000, an entry of 20000 for it
    // leaves one line at 20000 with the entered note and the asset's own label. Two entries for
    // the same new source also end as one line, holding the later figure.
    auto same = std::ranges::find(recoveries, source, &DuesRecovery::source);
    if (same != recoveries.end()) {
      same->amount = amount;
      same->note = entry.note;
      continue;
    }
    // A source no earlier step found gets a line of its own, with no label set here.
    recoveries.push_back({.source = source,
                          .amount = amount,
                          .note = entry.note,
                          .consent_on_file = frame.consent_on_file});
  }
  return {};
}

}  // namespace

// True only when the asset's holder is this employee and the asset is still active. Unlike
// add_held_assets, it does not stop at the last day and does not look at the carrying amount.
core::Result<bool> leaver_keeps_asset(BooksContext& books, std::string_view asset_id,
                                      std::string_view employee_id) {
  const SqlValue holder = TAVORO_TRY(
      query_scalar(books.connection,
                   "SELECT " + asset_holder_sql("assets.id", "assets.custodian_employee_id") +
                       " FROM assets WHERE id=?",
                   {std::string(asset_id)}));
  const auto* held_by = std::get_if<std::string>(&holder);
  // A null or otherwise non-text holder counts as not held by the leaver, and the asset row is
  // then not read.
  if (held_by == nullptr || *held_by != employee_id) return false;
  // Every standing disposal counts, whatever day it is dated.
  const AssetRow row = TAVORO_TRY(asset_row_at(books, asset_id, core::kLastDate));
  return row.status == AssetStatus::Active;
}

core::Result<std::vector<DuesRecovery>> dues_recoveries(BooksContext& books,
                                                        const DuesFrame& frame) {
  std::vector<DuesRecovery> recoveries;
  TAVORO_TRY(add_held_assets(books, frame, recoveries));
  TAVORO_TRY(add_advances(books, frame, recoveries));
  TAVORO_TRY(add_request_stock(books, frame, recoveries));
  // Must stay last: run earlier, an entry for an asset or advance would find no line to change and
  // would add its own, and the later step would then add the same recovery a second time.
  TAVORO_TRY(add_hand_recoveries(frame, recoveries));
  return recoveries;
}

}  // namespace tavoro::db
