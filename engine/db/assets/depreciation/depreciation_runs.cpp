// Recorded depreciation months. A run books one month's preview as one entry
// with one event per asset; runs form an unbroken sequence of months and are
// undone only from the latest end. Whether a run stands is never stored: an
// undo whose claim did not lose, a lost claim of the run itself or its entry
// reversed by other means all make it undone.
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <unordered_set>

#include "core/arg_record.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/assets/asset_rules.hpp"
#include "db/assets/assets.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/named_rows.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/lock_in_force.hpp"

namespace tavoro::core {

// The reading side of item_json: the keys here and there must stay the same, or stored previews no
// longer load.
constexpr auto record_fields(RecordTag<db::DepreciationItem>) {
  using I = db::DepreciationItem;
  return fields(member<&I::asset_id, as_text>("assetId"), member<&I::class_id, as_text>("classId"),
                member<&I::branch, as_text>("branch"),
                member<&I::calculated, as_amount>("calculated"),
                member<&I::amount, as_amount>("amount"), member<&I::note, as_text>("note"));
}

constexpr auto record_fields(RecordTag<db::AssetPostingLine>) {
  using L = db::AssetPostingLine;
  return fields(member<&L::account_id, as_text>("accountId"), member<&L::branch, as_text>("branch"),
                member<&L::amount, as_amount>("amount"));
}

constexpr auto record_fields(RecordTag<db::DepreciationPreview>) {
  using P = db::DepreciationPreview;
  return fields(member<&P::period, as_text>("period"), member<&P::date, as_text>("date"),
                member<&P::items, as_list<as_record<db::DepreciationItem>>>("items"),
                member<&P::lines, as_list<as_record<db::AssetPostingLine>>>("lines"),
                member<&P::total, as_amount>("total"));
}

}  // namespace tavoro::core

namespace tavoro::db {
namespace {

// The limit counts both end months: 2024-01 to 2123-12 is exactly 1,200 and passes, one month more
// is refused.
constexpr std::int64_t kMostMonths = 1'200;

// Every run, or those of these ids, with whether it is undone; without `with_preview` only the
// preview's period and date are filled, which is all the month order needs and
// spares reading every stored preview.
core::Result<std::vector<DepreciationRun>> read_runs(
    BooksContext& books, bool with_preview, const std::optional<std::vector<std::string>>& ids) {
  std::vector<DepreciationRun> runs;
  // The three flags are worked out afresh on each read. An entry counts as out when its state row
  // is missing as well as when it is not live, while a run without an entry can never be out that
  // way. An undo whose own claim lost is passed over, so by that flag the run stands again.
  std::string sql =
      "SELECT r.id,r.entry_id,r.period,"
      "EXISTS(SELECT 1 FROM claim_losses l WHERE l.claim_id=r.claim_id) AS lost,"
      "EXISTS(SELECT 1 FROM asset_run_undos u WHERE u.run_id=r.id AND NOT EXISTS("
      "SELECT 1 FROM claim_losses ul WHERE ul.claim_id=u.claim_id)) AS undone,"
      "(r.entry_id IS NOT NULL AND NOT EXISTS(SELECT 1 FROM entry_state s "
      "WHERE s.entry_id=r.entry_id AND s.live=1)) AS entry_out,"
      "CASE WHEN ?1 THEN r.data END FROM asset_runs r";
  // The flag must stay the first parameter because the query names it as ?1; the ids are added
  // after it.
  std::vector<SqlValue> params{std::int64_t{with_preview ? 1 : 0}};
  if (ids) TAVORO_TRY(where_id_in(sql, params, "r.id", *ids));
  // Period text sorts by calendar. Within one month the order is by id, so callers must go by the
  // undone flag and not by position to find the run that stands.
  sql += " ORDER BY r.period,r.id";
  TAVORO_TRY(query_each_column_row(
      books.connection, sql, params, [&](const ColumnRow& row) -> core::Result<RowFlow> {
        DepreciationRun run;
        run.id = TAVORO_TRY(owned_text(row, 0));
        run.entry_id = TAVORO_TRY(owned_optional_text(row, 1));
        if (with_preview) {
          const std::string_view data = TAVORO_TRY(row.text(6));
          // Exceptions are switched off, so malformed text comes back as a discarded value. Either
          // that or a preview of the wrong shape ends the whole listing with a storage error, and
          // no run is left out silently.
          const core::Json parsed = core::Json::parse(data, nullptr, false);
          auto preview = core::read_record<DepreciationPreview>(parsed);
          if (parsed.is_discarded() || !preview) return std::unexpected(core::storage_error());
          run.preview = std::move(*preview);
        } else {
          run.preview.period = TAVORO_TRY(owned_text(row, 2));
          const auto month = parse_month(run.preview.period);
          if (!month) return std::unexpected(core::storage_error());
          // The date is derived just as compute_depreciation derives it, so it equals the stored
          // one without the preview being opened.
          run.preview.date = month->last;
        }
        const std::int64_t lost = TAVORO_TRY(row.integer(3));
        const std::int64_t undone = TAVORO_TRY(row.integer(4));
        const std::int64_t entry_out = TAVORO_TRY(row.integer(5));
        // One flag is enough to end a run, and callers see only the combined answer, not which
        // cause applied.
        run.undone = undone != 0 || lost != 0 || entry_out != 0;
        runs.push_back(std::move(run));
        return RowFlow::Continue;
      }));
  return runs;
}

// A month may hold several undone runs beside a standing one. It is in the set as soon as one run
// stands, and absent when all are undone.
std::set<std::string> standing_periods(std::span<const DepreciationRun> runs) {
  std::set<std::string> periods;
  for (const DepreciationRun& run : runs) {
    if (!run.undone) periods.insert(run.preview.period);
  }
  return periods;
}

// The comparison is strict, so a run of the same month does not count as later, and undone later
// runs do not block.
bool later_run_stands(std::span<const DepreciationRun> runs, std::string_view period) {
  return std::ranges::any_of(
      runs, [&](const DepreciationRun& run) { return !run.undone && run.preview.period > period; });
}

// Every month from the first in which an asset starts up to the period must
// have a standing run.
core::Status check_month_order(BooksContext& books, const std::set<std::string>& standing,
                               std::string_view period) {
  const std::vector<Asset> assets = TAVORO_TRY(list_assets(books));
  // A month is entered here only by a walk that then goes on towards the period or refuses the
  // whole run. A later asset that meets the month can therefore stop, which keeps the work near
  // one pass over the months instead of one pass for each asset.
  std::set<std::string> checked;
  for (const Asset& asset : assets) {
    std::string start = asset.input.acquisition_date;
    if (asset.input.depreciated_to) {
      start = TAVORO_TRY(core::add_days(*asset.input.depreciated_to, 1));
    }
    // The later of the two dates wins. An asset depreciated to 2024-03-31 but posted on 2024-05-10
    // needs runs from 2024-05, not from 2024-04.
    if (start < asset.posting_date) start = asset.posting_date;
    std::string month = start.substr(0, 7);
    // The period itself is left out, since it is the month about to be recorded. A start in
    // 2024-01 and a period of 2024-03 require January and February; an asset starting in or after
    // the period requires nothing.
    while (month < period) {
      if (!standing.contains(month)) {
        return refuse_asset("Run depreciation for " + month + " first");
      }
      // Months met for an earlier asset are known to stand from here on.
      if (!checked.insert(month).second) break;
      month = TAVORO_TRY(shift_month(month, 1));
    }
  }
  return {};
}

// The assets with a live event dated after the date.
core::Result<std::unordered_set<std::string>> assets_moved_after(BooksContext& books,
                                                                 std::string_view date) {
  // Events dated on the day itself are not included, and those whose entry is no longer live drop
  // out, so a reversed movement stops blocking a run.
  std::unordered_set<std::string> moved;
  TAVORO_TRY(query_each_column_row(
      books.connection,
      "SELECT DISTINCT v.asset_id FROM asset_events v JOIN entries e ON e.id=v.entry_id "
      "JOIN entry_state s ON s.entry_id=e.id WHERE e.date>? AND s.live=1",
      {std::string(date)}, [&](const ColumnRow& row) -> core::Result<RowFlow> {
        std::string asset_id = TAVORO_TRY(owned_text(row, 0));
        moved.insert(std::move(asset_id));
        return RowFlow::Continue;
      }));
  return moved;
}

// Must run inside a write transaction, as run_depreciation arranges: the checks, the entry, its
// events and the run row belong together. A refusal may come after the claims are made, so the
// caller has to pass the error on and not carry on with the write.
core::Result<DepreciationRun> record_depreciation_run(BooksContext& books,
                                                      const DepreciationInput& input,
                                                      const MonthDays& month) {
  const std::string depreciation_key =
      TAVORO_TRY(claim_doc_by_kind(ClaimKind::Depreciation, input.period));
  const std::string register_key = TAVORO_TRY(register_document_key());
  // Two documents are claimed, one for the month and one shared by the whole register.
  // undo_depreciation claims the same pair, so recording and undoing a month meet on the same
  // documents.
  TAVORO_TRY(claim_documents(books, {depreciation_key, register_key}, "depreciation",
                             core::Json{{"period", input.period}}));
  // One light reading of the runs serves both the test for this month and the test for later
  // months.
  const std::vector<DepreciationRun> runs = TAVORO_TRY(depreciation_run_months(books));
  const std::set<std::string> standing = standing_periods(runs);
  if (standing.contains(input.period)) {
    return refuse_asset("This month is already recorded. Undo its run before recording again");
  }
  // Gaps before the month are reported ahead of later runs. A month before the first asset has no
  // gaps, so it passes here and is stopped by the next test if a later run stands.
  TAVORO_TRY(check_month_order(books, standing, input.period));
  if (later_run_stands(runs, input.period)) {
    return refuse_asset("Undo later depreciation runs first");
  }
  DepreciationRun run;
  // The figures are computed again from the books within this write, so a run never relies on a
  // preview the caller saw earlier.
  run.preview = TAVORO_TRY(preview_depreciation(books, input));
  const auto moved = TAVORO_TRY(assets_moved_after(books, month.last));
  // One listed asset with a later live event refuses the whole month, even if its own amount is 0.
  for (const DepreciationItem& item : run.preview.items) {
    if (moved.contains(item.asset_id)) return refuse_asset(kLaterMovements);
  }
  TAVORO_TRY(set_sync_claim_doc(books, month.last));
  // The claim is kept on the run row, because read_runs looks it up among the lost claims to
  // decide whether the run stands.
  const std::string claim_id = TAVORO_TRY(current_write_claim(books));
  // Amounts cannot be negative, so a total of 0 means there are no lines to post. The run is still
  // recorded, without an entry, and then counts as standing for the months after it.
  if (run.preview.total > 0) {
    const JournalEntry entry =
        TAVORO_TRY(post_asset_entry(books, month.last, "Book depreciation " + input.period,
                                    core::EntrySource::Manual, run.preview.lines));
    run.entry_id = entry.meta.id;
    // Items with an amount of 0 get an event too when the month as a whole books something, all
    // under the one entry.
    for (const DepreciationItem& item : run.preview.items) {
      TAVORO_TRY(insert_asset_event(books, item.asset_id, entry.meta.id, "depreciation",
                                    item.branch, 0, item.amount));
    }
  }
  run.id = TAVORO_TRY(new_id(books));
  // The whole preview is stored with its calculated figures and notes, so a listing shows what was
  // booked even after an asset or its class has changed.
  const std::string data = TAVORO_TRY(compact_json_text(depreciation_preview_json(run.preview)));
  TAVORO_TRY(sql_execute(books.connection,
                         "INSERT INTO asset_runs(id,period,claim_id,entry_id,data) "
                         "VALUES(?,?,?,?,?)",
                         {run.id, input.period, claim_id, sql_optional_text(run.entry_id), data}));
  return run;
}

core::Result<core::Json> run_depreciation_body(BooksContext& books, std::string_view,
                                               std::span<const core::Json> args) {
  const DepreciationInput input = TAVORO_TRY(read_depreciation_input(argument_at(args, 0)));
  const DepreciationRun run = TAVORO_TRY(run_depreciation(books, input));
  return depreciation_run_json(run);
}

core::Result<core::Json> depreciation_runs_body(BooksContext& books, std::string_view,
                                                std::span<const core::Json> args) {
  // With no ids given the optional stays empty and every run is listed, undone ones included.
  const std::optional<std::vector<std::string>> ids =
      TAVORO_TRY(read_named_ids(argument_at(args, 0)));
  const std::vector<DepreciationRun> runs = TAVORO_TRY(list_depreciation_runs(books, ids));
  core::Json out = core::Json::array();
  for (const DepreciationRun& run : runs) out.push_back(depreciation_run_json(run));
  return out;
}

core::Result<core::Json> catch_up_body(BooksContext& books, std::string_view,
                                       std::span<const core::Json> args) {
  const std::string first = TAVORO_TRY(parse_text_arg(argument_at(args, 0)));
  const std::string last = TAVORO_TRY(parse_text_arg(argument_at(args, 1)));
  // The answer holds only the runs this call recorded, so it is an empty list when each month
  // already stood.
  const std::vector<DepreciationRun> runs = TAVORO_TRY(catch_up_depreciation(books, first, last));
  core::Json out = core::Json::array();
  for (const DepreciationRun& run : runs) out.push_back(depreciation_run_json(run));
  return out;
}

core::Result<core::Json> undo_depreciation_body(BooksContext& books, std::string_view,
                                                std::span<const core::Json> args) {
  const std::string run_id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::string note = TAVORO_TRY(parse_text_arg(argument_at(args, 1)));
  TAVORO_TRY(undo_depreciation(books, run_id, note));
  return core::Json(nullptr);
}

}  // namespace

core::Json depreciation_run_json(const DepreciationRun& run) {
  core::Json out = core::Json::object();
  out["id"] = run.id;
  out["preview"] = depreciation_preview_json(run.preview);
  out["entryId"] = run.entry_id ? core::Json(*run.entry_id) : core::Json(nullptr);
  out["undone"] = run.undone;
  return out;
}

core::Result<std::vector<DepreciationRun>> list_depreciation_runs(
    BooksContext& books, const std::optional<std::vector<std::string>>& ids) {
  return read_runs(books, true, ids);
}

// These runs carry no items, lines or total. They serve order and standing tests and should not go
// to depreciation_run_json, which would show them as empty months.
core::Result<std::vector<DepreciationRun>> depreciation_run_months(BooksContext& books) {
  return read_runs(books, false, std::nullopt);
}

core::Result<bool> depreciation_run_exists(BooksContext& books, std::string_view month) {
  // The same rule as the flags in read_runs, turned round into a test for a standing run; the two
  // must change together. One standing run suffices, whatever undone runs share the month. The
  // month is not parsed here, so malformed text simply finds no row.
  const auto row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT 1 FROM asset_runs r WHERE r.period=? AND NOT EXISTS(SELECT 1 FROM asset_run_undos "
      "u WHERE u.run_id=r.id AND NOT EXISTS(SELECT 1 FROM claim_losses ul WHERE "
      "ul.claim_id=u.claim_id)) AND NOT EXISTS(SELECT 1 FROM claim_losses l WHERE "
      "l.claim_id=r.claim_id) AND (r.entry_id IS NULL OR EXISTS(SELECT 1 FROM entry_state s "
      "WHERE s.entry_id=r.entry_id AND s.live=1))",
      {std::string(month)}));
  return row.has_value();
}

core::Result<DepreciationRun> run_depreciation(BooksContext& books,
                                               const DepreciationInput& input) {
  const MonthDays month = TAVORO_TRY(parse_month(input.period));
  std::optional<DepreciationRun> recorded;
  // The lock date is tested inside the write, before anything is recorded. catch_up_depreciation
  // calls this from within its own write_transaction, so this one must be able to run nested.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    TAVORO_TRY(check_lock_date(inner, month.last));
    recorded = TAVORO_TRY(record_depreciation_run(inner, input, month));
    return {};
  }));
  // Reached only when the body succeeded, so the optional is filled; an error has already returned
  // above.
  return std::move(*recorded);
}

core::Result<std::vector<DepreciationRun>> catch_up_depreciation(BooksContext& books,
                                                                 std::string_view first,
                                                                 std::string_view last) {
  // The results are dropped because only the form matters: the comparisons of month text below are
  // sound only for YYYY-MM.
  TAVORO_TRY(parse_month(first));
  TAVORO_TRY(parse_month(last));
  // Equal months pass and give a range of one month.
  if (first > last) return refuse_asset("The first month must be before the last");
  std::vector<std::string> months;
  std::string month(first);
  while (true) {
    // The full list is built before the first write, so a range that is too long is refused with
    // nothing booked.
    if (static_cast<std::int64_t>(months.size()) >= kMostMonths) {
      return refuse_asset("Run at most 100 years at a time");
    }
    months.push_back(month);
    // Leaving before the shift means the month after the last is never formed, so its validity
    // does not matter.
    if (month >= last) break;
    month = TAVORO_TRY(shift_month(month, 1));
  }
  std::vector<DepreciationRun> recorded;
  // Each month in its own write, whose standing-run test runs under the lock: a
  // month another writer recorded meanwhile is skipped, not refused.
  for (const std::string& each : months) {
    // If a month is refused, the error is returned in place of the list, but the earlier months
    // have finished their own writes. Calling again with the same range skips them and goes on at
    // the month that failed.
    TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
      const bool standing = TAVORO_TRY(depreciation_run_exists(inner, each));
      if (standing) return {};
      // No overrides are passed, so each month books its calculated figures.
      DepreciationRun run = TAVORO_TRY(run_depreciation(inner, DepreciationInput{each, {}}));
      recorded.push_back(std::move(run));
      return {};
    }));
  }
  return recorded;
}

core::Status undo_depreciation(BooksContext& books, std::string_view run_id,
                               std::string_view note) {
  // The note is tested before the write opens, so a blank one is refused without any run being
  // read.
  TAVORO_TRY(check_asset_note(note, "Explain why this run is being undone"));
  return write_transaction(books, [&](BooksContext& inner) -> core::Status {
    // The light reading is enough here: the undo needs only the id, the entry, the period, its
    // last day and the undone flag.
    const std::vector<DepreciationRun> runs = TAVORO_TRY(depreciation_run_months(inner));
    const auto found = std::ranges::find(runs, run_id, &DepreciationRun::id);
    if (found == runs.end()) return refuse_asset("Run not found");
    // The flag covers every way a run can end, so a run whose claim was lost is refused here too,
    // although no undo row exists for it.
    if (found->undone) return refuse_asset("This run has already been undone");
    const DepreciationRun run = *found;
    TAVORO_TRY(check_lock_date(inner, run.preview.date));
    const std::string depreciation_key =
        TAVORO_TRY(claim_doc_by_kind(ClaimKind::Depreciation, run.preview.period));
    const std::string register_key = TAVORO_TRY(register_document_key());
    TAVORO_TRY(claim_documents(inner, {depreciation_key, register_key}, "depreciation_undo",
                               core::Json{{"id", run.id}, {"note", std::string(note)}}));
    // Only standing runs count. With January to March recorded and March undone, February can be
    // undone next, while January has to wait for February.
    if (later_run_stands(runs, run.preview.period)) {
      return refuse_asset("Undo later depreciation runs first");
    }
    // A month that booked nothing has no entry to reverse, and the undo row alone ends its run.
    if (run.entry_id) {
      TAVORO_TRY(reverse_asset_entry(inner, AssetUndo{*run.entry_id, std::string(note)}));
    }
    TAVORO_TRY(set_sync_claim_doc(inner, run.preview.date));
    const std::string claim_id = TAVORO_TRY(current_write_claim(inner));
    const std::string id = TAVORO_TRY(new_id(inner));
    // The run row stays as it was; this new row is what makes it read as undone. Its claim is
    // stored so that an undo whose claim is later lost stops counting.
    TAVORO_TRY(sql_execute(inner.connection,
                           "INSERT INTO asset_run_undos(id,run_id,claim_id,note) VALUES(?,?,?,?)",
                           {id, run.id, claim_id, std::string(note)}));
    return {};
  });
}

BindingTable depreciation_bindings() {
  // Static storage is needed because the table is handed out and used after this function has
  // returned.
  static constexpr MethodBinding kBindings[] = {
      {"runDepreciation", run_depreciation_body},
      {"depreciationRuns", depreciation_runs_body},
      {"catchUpDepreciation", catch_up_body},
      {"undoDepreciation", undo_depreciation_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
