// The employer's own cover and registrations that the law asks for once there
// is staff: the work-injury insurance, the workplace registration with the
// safety office, and any other such record. They belong to no employee; a
// record that no longer applies is archived, never deleted.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

struct ComplianceRecord {
  std::optional<std::string> id;  // none: a new record
  std::string kind;               // wiba, doshs_registration or other, checked by the save
  std::optional<std::string> provider;
  std::optional<std::string> number;
  std::optional<std::string> starts_on;
  std::optional<std::string> expires_on;  // none: open-ended cover
  std::optional<std::string> attachment_id;
  bool archived = false;

  bool operator==(const ComplianceRecord&) const = default;
};

// The argument of saveComplianceRecord, an object or its eight values in order:
// the input check, the record, then each date read as a real calendar day (the
// standard date error otherwise).
core::Result<ComplianceRecord> read_compliance_record_input(const core::Json& argument);

// saveComplianceRecord's checks in their order, then the write, all in one
// write transaction; the reply is the saved record with its id.
core::Result<ComplianceRecord> save_compliance_record(BooksContext& books,
                                                      const ComplianceRecord& record);

// The write step inside the caller's transaction: inserted with created_at now,
// or, for an id already kept, replaced in place keeping its created_at; audited.
core::Result<ComplianceRecord> write_compliance_record(BooksContext& books,
                                                       const ComplianceRecord& record);

// One row of SELECT * on hr_compliance_records; a stored date that does not
// read fails with the date error.
core::Result<ComplianceRecord> read_compliance_record_row(const RowMap& row);

// Every field written, absent ones as null.
core::Json serialize_compliance_record(const ComplianceRecord& record);

// Every record, archived ones too, by kind, then first save, then id.
core::Result<std::vector<ComplianceRecord>> list_compliance_records(BooksContext& books);

// Whether a record of the kind covers the day: not archived and not expired by
// then, and, when `started` asks for it, already begun.
enum class CoverStart : std::uint8_t { Ignored, Required };
core::Result<bool> compliance_cover_held(BooksContext& books, std::string_view kind,
                                         std::string_view day, CoverStart started);

}  // namespace tavoro::db
