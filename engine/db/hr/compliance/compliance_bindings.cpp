/*
 * Connects the compliance method names to the functions that do the work. Each body reads its
 * arguments, calls the compliance code and turns the result into JSON, and a failure at any step
 * is returned as it is. For listing and saving, the permission checks sit in the functions called,
 * not here.
 */
#include "db/hr/compliance/compliance_bindings.hpp"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/hr/compliance/compliance_records.hpp"
#include "db/hr/compliance/compliance_summary.hpp"
#include "db/hr/reminders/reminder_day.hpp"

namespace tavoro::db {
namespace {

core::Result<core::Json> hr_compliance_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  const std::string day = TAVORO_TRY(hr_day_argument(books, argument_at(args, 0)));
  const HrCompliance compliance = TAVORO_TRY(hr_compliance(books, day));
  return hr_compliance_json(compliance);
}

// Arguments are ignored, and archived records are listed too.
core::Result<core::Json> hr_compliance_records_body(BooksContext& books, std::string_view,
                                                    std::span<const core::Json>) {
  const std::vector<ComplianceRecord> records = TAVORO_TRY(list_compliance_records(books));
  core::Json out = core::Json::array();
  for (const ComplianceRecord& record : records) {
    out.push_back(serialize_compliance_record(record));
  }
  return out;
}

// Answers with the saved record, so the caller learns the id given to a new one.
core::Result<core::Json> save_compliance_record_body(BooksContext& books, std::string_view,
                                                     std::span<const core::Json> args) {
  const ComplianceRecord record = TAVORO_TRY(read_compliance_record_input(argument_at(args, 0)));
  const ComplianceRecord saved = TAVORO_TRY(save_compliance_record(books, record));
  return serialize_compliance_record(saved);
}

}  // namespace

BindingTable hr_compliance_bindings() {
  // Static storage keeps the rows alive after the call returns.
  static constexpr MethodBinding kBindings[] = {
      {"hrCompliance", hr_compliance_body},
      {"hrComplianceRecords", hr_compliance_records_body},
      {"saveComplianceRecord", save_compliance_record_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
