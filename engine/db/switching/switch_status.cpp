// What a book shows of its switches: the runs, newest first, and the live
// opening-balance entries that a new switch would have to replace.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/dates.hpp"
#include "core/enum_words.hpp"
#include "core/identifier.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/books/company/company.hpp"
#include "db/switching/switch_text.hpp"
#include "db/switching/switching.hpp"

namespace tavoro::db {
namespace {

// These are the names a person reads. They go through the same enum_word lookup as
// kSwitchSystemWords, so both tables have to follow the order of SwitchSystem.
constexpr std::array<std::string_view, 6> kSwitchSystemNames = {
    "QuickBooks Online", "QuickBooks Desktop", "Sage", "Tally", "Zoho Books", "your spreadsheet"};

// The text from row_str is a view, so the id is copied into its own string once check_identifier
// has accepted it. A malformed id fails the read.
core::Result<std::string> read_id(const RowMap& row, std::string_view column) {
  const std::string_view text = TAVORO_TRY(row_str(row, column));
  TAVORO_TRY(core::check_identifier(text));
  return std::string(text);
}

core::Result<std::string> read_date(const RowMap& row, std::string_view column) {
  const std::string_view text = TAVORO_TRY(row_str(row, column));
  return core::parse_iso_date(text);
}

// One field that can't be read fails the whole row. An unknown system word or a summary that
// doesn't parse is reported as a storage error, since both come from the book's own table and not
// from the caller.
core::Result<SwitchRunSummary> read_switch_run_row(const RowMap& row) {
  SwitchRunSummary run;
  run.id = TAVORO_TRY(read_id(row, "id"));
  const std::string_view system = TAVORO_TRY(row_str(row, "system"));
  const std::optional<SwitchSystem> parsed = parse_switch_system(system);
  if (!parsed) return std::unexpected(core::storage_error());
  run.system = *parsed;
  run.switch_date = TAVORO_TRY(read_date(row, "switch_date"));
  run.balances_date = TAVORO_TRY(read_date(row, "balances_date"));
  const std::string_view created_at = TAVORO_TRY(row_str(row, "created_at"));
  run.created_at = std::string(created_at);
  run.created_by_name = TAVORO_TRY(row_text(row, "created_by_name"));
  const std::string_view summary = TAVORO_TRY(row_str(row, "summary_json"));
  run.summary = core::parse_json(summary);
  // A failed parse shows up as a discarded value, so it has to be caught here before the summary
  // is used.
  if (run.summary.is_discarded()) return std::unexpected(core::storage_error());
  return run;
}

// The stored summary keeps its declared member order; a reply puts every
// object's members in ascending byte order of their names.
core::Json with_sorted_members(const core::Json& value) {
  // Array items keep their places and only the objects inside them are reordered:
  // {"b":1,"a":[{"d":2,"c":3}]} becomes {"a":[{"c":3,"d":2}],"b":1}.
  if (value.is_array()) {
    core::Json out = core::Json::array();
    for (const core::Json& item : value) out.push_back(with_sorted_members(item));
    return out;
  }
  if (!value.is_object()) return value;
  std::vector<std::string> names;
  for (auto it = value.begin(); it != value.end(); ++it) names.push_back(it.key());
  std::sort(names.begin(), names.end());
  core::Json out = core::Json::object();
  for (const std::string& name : names) out[name] = with_sorted_members(value.at(name));
  return out;
}

}  // namespace

std::string_view switch_system_word(SwitchSystem system) {
  return core::enum_word(kSwitchSystemWords, system);
}

std::optional<SwitchSystem> parse_switch_system(std::string_view word) {
  return core::parse_enum_word<SwitchSystem>(kSwitchSystemWords, word);
}

std::string_view switch_system_name(SwitchSystem system) {
  return core::enum_word(kSwitchSystemNames, system);
}

// At most the 50 newest runs are returned. Runs with an equal created_at fall back to rowid, so
// the one inserted later still comes first. A single unreadable row fails the whole list.
core::Result<std::vector<SwitchRunSummary>> list_switch_runs(BooksContext& books) {
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection, "SELECT * FROM switch_runs ORDER BY created_at DESC,rowid DESC LIMIT 50"));
  std::vector<SwitchRunSummary> runs;
  runs.reserve(rows.size());
  for (const RowMap& row : rows) {
    SwitchRunSummary run = TAVORO_TRY(read_switch_run_row(row));
    runs.push_back(std::move(run));
  }
  return runs;
}

core::Result<SwitchStatus> switch_opening_entries(BooksContext& books) {
  const Company company = TAVORO_TRY(require_company(books));
  SwitchStatus status;
  // A company without a start date gives an empty string, while a missing lock date stays empty
  // and is written by optional_text_json.
  status.start_date = company.start_date.value_or("");
  status.lock_date = company.lock_date;
  // An entry counts only while it is live, isn't itself a reversal, moves no stock, and has either
  // no source_ref or 'switch'. Opening entries with another source_ref are left out.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT e.id,e.date,e.memo,e.source_ref FROM entries e JOIN entry_state s ON "
      "s.entry_id=e.id AND s.live=1 WHERE e.source='opening' AND e.reverses_id IS NULL AND "
      "(e.source_ref IS NULL OR e.source_ref='switch') AND NOT EXISTS(SELECT 1 FROM stock_moves "
      "m WHERE m.entry_id=e.id) ORDER BY e.seq"));
  for (const RowMap& row : rows) {
    SwitchOpeningEntry entry;
    entry.entry_id = TAVORO_TRY(read_id(row, "id"));
    entry.date = TAVORO_TRY(read_date(row, "date"));
    const std::string_view memo = TAVORO_TRY(row_str(row, "memo"));
    entry.memo = std::string(memo);
    const std::optional<std::string> source_ref = TAVORO_TRY(row_text(row, "source_ref"));
    // The query lets through only NULL or 'switch', so having any value here means a switch made
    // the entry. Widening the query would break this test.
    entry.brought_across = source_ref.has_value();
    status.opening.push_back(std::move(entry));
  }
  status.runs = TAVORO_TRY(list_switch_runs(books));
  return status;
}

// Members are assigned in ascending byte order by hand, the order with_sorted_members gives the
// summary. A new member has to go in its sorted place, as createdAt stands before createdByName
// because 'A' sorts before 'B'.
core::Json switch_status_json(const SwitchStatus& status) {
  core::Json opening = core::Json::array();
  for (const SwitchOpeningEntry& entry : status.opening) {
    core::Json item = core::Json::object();
    item["broughtAcross"] = entry.brought_across;
    item["date"] = entry.date;
    item["entryId"] = entry.entry_id;
    item["memo"] = entry.memo;
    opening.push_back(std::move(item));
  }
  core::Json runs = core::Json::array();
  for (const SwitchRunSummary& run : status.runs) {
    core::Json item = core::Json::object();
    item["balancesDate"] = run.balances_date;
    item["createdAt"] = run.created_at;
    item["createdByName"] = optional_text_json(run.created_by_name);
    item["id"] = run.id;
    // Only the reply is sorted; run.summary itself keeps the stored order.
    item["summary"] = with_sorted_members(run.summary);
    item["switchDate"] = run.switch_date;
    item["system"] = switch_system_word(run.system);
    runs.push_back(std::move(item));
  }
  core::Json out = core::Json::object();
  out["lockDate"] = optional_text_json(status.lock_date);
  out["opening"] = std::move(opening);
  out["runs"] = std::move(runs);
  out["startDate"] = status.start_date;
  return out;
}

}  // namespace tavoro::db
