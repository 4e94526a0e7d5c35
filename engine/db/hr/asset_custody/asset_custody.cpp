/*
 * Moves fixed assets between custodians and reads back their history. A handover is checked and
 * written inside one write transaction: the current holder is read, stored as the row's giver, and
 * the new row itself changes who the holder is, so no field on the asset is updated. That makes
 * the recorded time matter as much as the data: recorded_at keeps it rising for each asset, and
 * current_custodian relies on it for the next handover. Reading the history runs the stored rows
 * back into the same struct that the write returns, and both are served in one JSON shape.
 */
#include "db/hr/asset_custody/asset_custody.hpp"

#include <nlohmann/json.hpp>
#include <utility>
#include <variant>

#include "core/arg_record.hpp"
#include "core/book_today.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/assets/assets.hpp"
#include "db/base/audit.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/module_switches.hpp"
#include "db/hr_links/date_room.hpp"
#include "db/hr_links/employee_exists.hpp"
#include "db/hr_links/hr_access.hpp"
#include "db/payroll/payroll_text.hpp"

namespace tavoro::db {

namespace {

const AuditAction kAuditHrAssetHandover{"hr.asset.handover", FieldClass::General};

}  // namespace

// These keys are what a caller sends; serialize_asset_handover writes the same four back under
// `input`, so a key renamed here has to be renamed there too.
constexpr auto record_fields(core::RecordTag<AssetHandoverInput>) {
  using R = AssetHandoverInput;
  return core::fields(core::member<&R::asset_id, core::as_identifier>("assetId"),
                      core::member<&R::to_employee_id, core::as_text>("toEmployeeId"),
                      core::member<&R::on_date, core::as_date>("onDate"),
                      core::member<&R::note, core::as_text>("note"));
}

namespace {

constexpr std::size_t kMostNoteBytes = 1'000;

// A missing id is bound as a default SqlValue, not as an empty string, so "nobody" stays distinct
// from an id that happens to be empty.
SqlValue optional_value(const std::optional<std::string>& text) {
  return text ? SqlValue(*text) : SqlValue();
}

// The asset's custodian now, the handover's `from`: none when nobody holds it.
core::Result<std::optional<std::string>> current_custodian(BooksContext& books,
                                                           const std::string& asset_id) {
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection,
                      "SELECT " + asset_holder_sql("assets.id", "assets.custodian_employee_id") +
                          " AS holder FROM assets WHERE id=?",
                      {SqlValue(asset_id)}));
  // No row and no holder are different answers: a missing row is an unknown asset and fails, while
  // a row with an empty holder is an asset nobody has, returned as none.
  if (!row) return std::unexpected(core::not_found("Asset not found"));
  return row_text(*row, "holder");
}

// When the handover is recorded: now, or a millisecond after the asset's last
// handover when the clock has not moved past it. The holder is the handover
// last recorded (asset_holder_sql), so on one device it is always the one last
// written, and a handover made after another device's, once it is here, comes
// after it on every device.
core::Result<std::string> recorded_at(BooksContext& books, const std::string& asset_id) {
  std::string now = TAVORO_TRY(clock_now_text(books));
  const SqlValue last = TAVORO_TRY(
      query_scalar(books.connection, "SELECT MAX(created_at) FROM asset_handovers WHERE asset_id=?",
                   {SqlValue(asset_id)}));
  const auto* text = std::get_if<std::string>(&last);
  // Times are compared as text, which follows time order because both are UTC in one fixed-width
  // form. An asset with no handover yet gives no text from MAX, and the clock is used as it
  // stands. An equal time does not pass: it has to be moved on, or two rows would tie for last.
  if (text == nullptr || *text < now) return now;
  const std::optional<std::int64_t> seconds = core::parse_rfc3339_seconds(*text);
  // The form expected is 2024-03-02T10:00:00.000Z: 24 characters, the point at index 19, the
  // milliseconds at 20 to 22. Anything else is a storage error, since a time that cannot be read
  // cannot be stepped past.
  const bool millis = text->size() == 24 && (*text)[19] == '.';
  if (!seconds || !millis) return std::unexpected(core::storage_error());
  std::int64_t part = 0;
  for (char digit : text->substr(20, 3)) {
    if (digit < '0' || digit > '9') return std::unexpected(core::storage_error());
    part = part * 10 + (digit - '0');
  }
  // Adding to the whole count of milliseconds lets the carry work: a last handover at 10:00:00.999
  // gives 999 + 1, so this one is recorded at 10:00:01.000.
  return core::format_utc_millis(*seconds * 1'000 + part + 1);
}

}  // namespace

core::Result<AssetHandoverInput> read_asset_handover_input(const core::Json& argument) {
  return core::read_checked_record<AssetHandoverInput>(argument);
}

// Checks neither the input nor `from`; handover_asset does that before calling. The record
// returned is built from the values bound to the insert, not read back from the table.
core::Result<AssetHandover> write_asset_handover(BooksContext& books,
                                                 const AssetHandoverInput& input,
                                                 const std::optional<std::string>& from) {
  const core::Actor actor = current_actor(books);
  std::string id = TAVORO_TRY(new_id(books));
  AssetHandover handover{.id = std::move(id),
                         .input = input,
                         .from_employee_id = from,
                         .actor_id = actor.id,
                         .actor_name = actor.name};
  // Looks up the asset's latest time, so it has to share a transaction with the insert below;
  // otherwise another handover could come between them and take the same time.
  const std::string now = TAVORO_TRY(recorded_at(books, input.asset_id));
  TAVORO_TRY(
      sql_execute(books.connection,
                  "INSERT INTO asset_handovers(id,asset_id,from_employee_id,to_employee_id,"
                  "on_date,note,actor_id,actor_name,created_at) VALUES(?,?,?,?,?,?,?,?,?)",
                  {SqlValue(handover.id), SqlValue(input.asset_id), optional_value(from),
                   optional_value(input.to_employee_id), SqlValue(input.on_date),
                   SqlValue(input.note), SqlValue(actor.id), SqlValue(actor.name), SqlValue(now)}));
  core::Json detail = core::Json::object();
  detail["assetId"] = input.asset_id;
  detail["from"] = optional_text_json(from);
  detail["to"] = optional_text_json(input.to_employee_id);
  detail["note"] = input.note;
  // A failed audit write is returned as an error like a failed insert, so the caller's transaction
  // is told of it instead of reporting a handover without its event.
  TAVORO_TRY(write_audit_log(books, kAuditHrAssetHandover, detail));
  return handover;
}

// The asset id comes from the caller, whose query already filtered on it. Giver and receiver are
// read as optional, the other columns as required.
core::Result<AssetHandover> read_asset_handover_row(const RowMap& row,
                                                    const std::string& asset_id) {
  AssetHandover handover;
  const std::string_view id = TAVORO_TRY(row_str(row, "id"));
  handover.id = std::string(id);
  handover.input.asset_id = asset_id;
  handover.input.to_employee_id = TAVORO_TRY(row_text(row, "to_employee_id"));
  const std::string_view on_date = TAVORO_TRY(row_str(row, "on_date"));
  // Parsed only as a check: a malformed stored date fails the read, and the text itself is what is
  // kept.
  TAVORO_TRY(core::parse_iso_date(on_date));
  handover.input.on_date = std::string(on_date);
  const std::string_view note = TAVORO_TRY(row_str(row, "note"));
  handover.input.note = std::string(note);
  handover.from_employee_id = TAVORO_TRY(row_text(row, "from_employee_id"));
  const std::string_view actor_id = TAVORO_TRY(row_str(row, "actor_id"));
  handover.actor_id = std::string(actor_id);
  const std::string_view actor_name = TAVORO_TRY(row_str(row, "actor_name"));
  handover.actor_name = std::string(actor_name);
  return handover;
}

core::Json serialize_asset_handover(const AssetHandover& handover) {
  core::Json input = core::Json::object();
  input["assetId"] = handover.input.asset_id;
  input["toEmployeeId"] = optional_text_json(handover.input.to_employee_id);
  input["onDate"] = handover.input.on_date;
  input["note"] = handover.input.note;
  core::Json out = core::Json::object();
  out["id"] = handover.id;
  out["input"] = std::move(input);
  out["fromEmployeeId"] = optional_text_json(handover.from_employee_id);
  out["actorId"] = handover.actor_id;
  out["actorName"] = handover.actor_name;
  return out;
}

core::Result<AssetHandover> handover_asset(BooksContext& books, const AssetHandoverInput& input) {
  // Asked before the transaction opens, so a caller without the permission is refused before any
  // write begins.
  TAVORO_TRY(require_hr_permission(books, "assets.edit"));
  AssetHandover recorded;
  // The custodian handed from is the one this write reads: two handovers at
  // once each start where the other ended. The switch and the person taking
  // it are read in it too.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    TAVORO_TRY(feature_enabled(inner, "assets"));
    TAVORO_TRY(check_required_text(input.note, kMostNoteBytes,
                                   "Record why the asset is changing custody"));
    TAVORO_TRY(check_hr_date_room(input.on_date));
    // Handing an asset back names no receiver, so there is nobody to check.
    if (input.to_employee_id) {
      // Three answers: none for an unknown employee, false for one not employed on the handover's
      // date, true for one who is. The date tested is the handover's own, not today's, so a past
      // handover is judged by who was employed then.
      const std::optional<bool> works =
          TAVORO_TRY(employee_works_on(inner, *input.to_employee_id, input.on_date));
      if (!works) return std::unexpected(core::not_found("Employee not found"));
      if (!*works) return std::unexpected(core::invalid_input(kCustodianLeft));
    }
    const std::optional<std::string> from = TAVORO_TRY(current_custodian(inner, input.asset_id));
    recorded = TAVORO_TRY(write_asset_handover(inner, input, from));
    return {};
  }));
  return recorded;
}

core::Result<std::vector<AssetHandover>> asset_handovers(BooksContext& books,
                                                         const std::string& asset_id) {
  TAVORO_TRY(require_hr_permission(books, "assets.view"));
  // The last entry need not be the present holder, because the list goes by handover date and the
  // holder by recording. If a handover dated 5 March is recorded first and one dated 2 March after
  // it, the list ends with the 5 March one while the asset is with the receiver of the other.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT * FROM asset_handovers WHERE asset_id=? ORDER BY on_date,created_at,id",
      {SqlValue(asset_id)}));
  std::vector<AssetHandover> handovers;
  handovers.reserve(rows.size());
  for (const RowMap& row : rows) {
    // One unreadable row fails the whole list, so a gap in the history is never passed off as
    // complete.
    AssetHandover handover = TAVORO_TRY(read_asset_handover_row(row, asset_id));
    handovers.push_back(std::move(handover));
  }
  return handovers;
}

}  // namespace tavoro::db
