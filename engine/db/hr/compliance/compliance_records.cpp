/*
 * Keeps the compliance records and answers whether one of a given kind covers a day. Input JSON is
 * shaped by the record_fields table and its dates parsed, then save_compliance_record checks
 * access and runs the field rules, the row write and the audit entry in one transaction. On the
 * way out, rows become records and records become JSON. Nothing here deletes a row: a record is
 * retired by its archived flag, which takes it out of the cover check but not out of the list.
 */
#include "db/hr/compliance/compliance_records.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <utility>
#include <variant>

#include "core/arg_record.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/audit.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/module_switches.hpp"
#include "db/hr_links/date_room.hpp"
#include "db/hr_links/hr_access.hpp"
#include "db/payroll/payroll_text.hpp"

namespace tavoro::db {

namespace {

const AuditAction kAuditHrComplianceSaved{"hr.compliance.saved", FieldClass::General};

}  // namespace

// Ties each JSON key to its member and the form its value must take. It stands outside the unnamed
// namespace because lookup through the record's type searches tavoro::db but not an unnamed
// namespace inside it.
constexpr auto record_fields(core::RecordTag<ComplianceRecord>) {
  using R = ComplianceRecord;
  return core::list_fields(core::member<&R::id, core::as_identifier>("id"),
                           core::member<&R::kind, core::as_text>("kind"),
                           core::member<&R::provider, core::as_text>("provider"),
                           core::member<&R::number, core::as_text>("number"),
                           core::member<&R::starts_on, core::as_text>("startsOn"),
                           core::member<&R::expires_on, core::as_text>("expiresOn"),
                           core::member<&R::attachment_id, core::as_identifier>("attachmentId"),
                           core::member<&R::archived, core::as_bool>("archived"));
}

namespace {

constexpr std::array<std::string_view, 3> kComplianceKinds{"wiba", "doshs_registration", "other"};
constexpr std::size_t kMostTextBytes = 256;

// A missing text becomes the empty SQL value, stored as NULL, which compliance_cover_held relies
// on for open-ended dates.
SqlValue record_text_value(const std::optional<std::string>& text) {
  return text ? SqlValue(*text) : SqlValue();
}

// Runs on the transaction's own context, so the attachment it finds is looked up in the same write
// that stores the reference. The first rule broken decides the message.
core::Status check_compliance_record(BooksContext& books, const ComplianceRecord& record) {
  if (std::ranges::find(kComplianceKinds, record.kind) == kComplianceKinds.end()) {
    return std::unexpected(core::invalid_input("Choose a compliance record type"));
  }
  // The reminders count down to the expiry, which the form's field takes.
  TAVORO_TRY(check_optional_hr_date_room(record.starts_on, "Choose a start date"));
  TAVORO_TRY(check_optional_hr_date_room(record.expires_on, "Expiry must be"));
  // ISO dates sort as text in calendar order, so no parsing is needed. A record may start and
  // expire on the same day; either date may also be missing, and then there is nothing to compare.
  if (record.starts_on && record.expires_on && *record.expires_on < *record.starts_on) {
    return std::unexpected(core::invalid_input("Expiry must be on or after the start date"));
  }
  for (const std::optional<std::string>& text : {record.provider, record.number}) {
    if (text) TAVORO_TRY(check_text_limit(*text, kMostTextBytes));
  }
  if (record.attachment_id) {
    const SqlValue found =
        TAVORO_TRY(query_scalar(books.connection, "SELECT 1 FROM attachments WHERE id=?",
                                {SqlValue(*record.attachment_id)}));
    // The scalar query yields the empty value when no row matches.
    if (std::holds_alternative<std::monostate>(found)) {
      return std::unexpected(core::invalid_input("Attachment not found"));
    }
  }
  return {};
}

}  // namespace

core::Result<ComplianceRecord> read_compliance_record_input(const core::Json& argument) {
  ComplianceRecord record = TAVORO_TRY(core::read_checked_record<ComplianceRecord>(argument));
  // The table only checks the shape; a 2025-02-30 would pass it and then fail
  // every reader of the records.
  for (const std::optional<std::string>& date : {record.starts_on, record.expires_on}) {
    if (date) TAVORO_TRY(core::parse_iso_date(*date));
  }
  return record;
}

// Permission and module are checked before the transaction opens, so a refused caller starts no
// write.
core::Result<ComplianceRecord> save_compliance_record(BooksContext& books,
                                                      const ComplianceRecord& record) {
  TAVORO_TRY(require_hr_permission(books, "hr.edit"));
  TAVORO_TRY(feature_enabled(books, "hr"));
  // Filled inside the transaction and returned only once that has succeeded.
  ComplianceRecord saved;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    TAVORO_TRY(check_compliance_record(inner, record));
    saved = TAVORO_TRY(write_compliance_record(inner, record));
    return {};
  }));
  return saved;
}

// Checks no permission, module or field rule itself, so callers have to do that first. It writes
// both a record and an audit entry, and needs a surrounding transaction to keep the two together.
core::Result<ComplianceRecord> write_compliance_record(BooksContext& books,
                                                       const ComplianceRecord& record) {
  ComplianceRecord saved = record;
  // Without an id the record is new. With one, the statement below overwrites the row of that id,
  // or inserts it under that id if there is none.
  if (!saved.id) saved.id = TAVORO_TRY(new_id(books));
  const std::string now = TAVORO_TRY(clock_now_text(books));
  // The update leaves out created_at, so an edited record keeps its creation time and with it its
  // place among its kind in the list. Every other field is replaced, so a text missing from the
  // input clears the stored one.
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO hr_compliance_records(id,kind,provider,number,starts_on,expires_on,"
      "attachment_id,archived,created_at) VALUES(?,?,?,?,?,?,?,?,?) ON CONFLICT(id) DO UPDATE "
      "SET kind=excluded.kind,provider=excluded.provider,number=excluded.number,"
      "starts_on=excluded.starts_on,expires_on=excluded.expires_on,"
      "attachment_id=excluded.attachment_id,archived=excluded.archived",
      {SqlValue(*saved.id), SqlValue(saved.kind), record_text_value(saved.provider),
       record_text_value(saved.number), record_text_value(saved.starts_on),
       record_text_value(saved.expires_on), record_text_value(saved.attachment_id),
       SqlValue(std::int64_t{saved.archived ? 1 : 0}), SqlValue(now)}));
  core::Json detail = core::Json::object();
  detail["id"] = *saved.id;
  detail["kind"] = saved.kind;
  detail["archived"] = saved.archived;
  TAVORO_TRY(write_audit_log(books, kAuditHrComplianceSaved, detail));
  return saved;
}

core::Result<ComplianceRecord> read_compliance_record_row(const RowMap& row) {
  ComplianceRecord record;
  const std::string_view id = TAVORO_TRY(row_str(row, "id"));
  record.id = std::string(id);
  const std::string_view kind = TAVORO_TRY(row_str(row, "kind"));
  record.kind = std::string(kind);
  record.provider = TAVORO_TRY(row_text(row, "provider"));
  record.number = TAVORO_TRY(row_text(row, "number"));
  record.starts_on = TAVORO_TRY(row_optional_date(row, "starts_on"));
  record.expires_on = TAVORO_TRY(row_optional_date(row, "expires_on"));
  record.attachment_id = TAVORO_TRY(row_text(row, "attachment_id"));
  const std::int64_t archived = TAVORO_TRY(row_int(row, "archived"));
  record.archived = archived != 0;
  return record;
}

// Uses the same keys as record_fields, so a change to one has to be made in the other. Missing
// values still appear under their key.
core::Json serialize_compliance_record(const ComplianceRecord& record) {
  core::Json out = core::Json::object();
  out["id"] = optional_text_json(record.id);
  out["kind"] = record.kind;
  out["provider"] = optional_text_json(record.provider);
  out["number"] = optional_text_json(record.number);
  out["startsOn"] = optional_text_json(record.starts_on);
  out["expiresOn"] = optional_text_json(record.expires_on);
  out["attachmentId"] = optional_text_json(record.attachment_id);
  out["archived"] = record.archived;
  return out;
}

// One row that can't be read fails the whole list instead of being left out.
core::Result<std::vector<ComplianceRecord>> list_compliance_records(BooksContext& books) {
  TAVORO_TRY(require_hr_permission(books, "hr.view"));
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection, "SELECT * FROM hr_compliance_records ORDER BY kind,created_at,id"));
  std::vector<ComplianceRecord> records;
  records.reserve(rows.size());
  for (const RowMap& row : rows) {
    ComplianceRecord record = TAVORO_TRY(read_compliance_record_row(row));
    records.push_back(std::move(record));
  }
  return records;
}

// A record with no expiry never runs out, and the expiry day itself is still covered: one from
// 2024-03-01 to 2025-02-28 holds on 2025-02-28 but not on 2025-03-01. On 2024-02-29 it holds only
// with CoverStart::Ignored, which binds 1 to the bare placeholder and so makes the start condition
// true. No permission is checked here.
core::Result<bool> compliance_cover_held(BooksContext& books, std::string_view kind,
                                         std::string_view day, CoverStart started) {
  const SqlValue found = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT 1 FROM hr_compliance_records WHERE kind=? AND archived=0 AND "
      "(expires_on IS NULL OR expires_on>=?) AND (? OR starts_on IS NULL OR starts_on<=?)",
      {SqlValue(std::string(kind)), SqlValue(std::string(day)),
       SqlValue(std::int64_t{started == CoverStart::Ignored ? 1 : 0}),
       SqlValue(std::string(day))}));
  return !std::holds_alternative<std::monostate>(found);
}

}  // namespace tavoro::db
