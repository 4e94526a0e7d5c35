// Reading the company record.
#include "db/books/company/company.hpp"

#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/damaged_record.hpp"
#include "core/money_text.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/books/company/lock_in_force.hpp"

namespace tavoro::db {

// The reader of stored records works from this list. startDate is marked required although the
// struct member is optional, so a missing or null start date damages the record, while lockDate
// may be absent.
constexpr auto record_fields(core::RecordTag<Company>) {
  using R = Company;
  return core::fields(
      core::member<&R::name, core::as_text>("name"),
      core::member<&R::pack_id, core::as_text>("packId"),
      core::member<&R::pack_version, core::as_text>("packVersion"),
      core::member<&R::currency, core::as_text>("currency"),
      core::member<&R::fiscal_year_start, core::as_text>("fiscalYearStart"),
      core::member<&R::created_at, core::as_text>("createdAt"),
      core::member<&R::start_date, core::as_date>("startDate", core::Presence::Required),
      core::member<&R::lock_date, core::as_text>("lockDate"));
}

// Whatever the reader objects to, the caller gets the one damaged-record error; the detail is
// dropped here.
core::Result<Company> read_company(std::string_view text) {
  const core::Json value = core::parse_json(text);
  auto company = core::read_record_detail<Company>(value);  // a discarded value is no object
  if (!company) return std::unexpected(core::damaged_record(kCompanyRecordName));
  return std::move(*company);
}

// No stored text is a normal answer, not an error; text that does not read as a record is an
// error.
core::Result<std::optional<Company>> get_company(BooksContext& books) {
  const std::optional<std::string> text = TAVORO_TRY(get_meta_value(books, kCompanyMetaKey));
  if (!text) return std::nullopt;
  Company company = TAVORO_TRY(read_company(*text));
  // Overwrites whatever lockDate the stored text carried, so callers see only the lock in force.
  company.lock_date = TAVORO_TRY(lock_in_force(books));
  return company;
}

// Reads the stored text itself instead of calling get_company, which would also work out the lock.
core::Result<std::uint8_t> book_currency_exponent(BooksContext& books) {
  const std::optional<std::string> text = TAVORO_TRY(get_meta_value(books, kCompanyMetaKey));
  if (!text) return core::currency_exponent("KES");
  const Company company = TAVORO_TRY(read_company(*text));
  return core::currency_exponent(company.currency);
}

core::Result<Company> require_company(BooksContext& books) {
  std::optional<Company> company = TAVORO_TRY(get_company(books));
  if (!company) return std::unexpected(core::invalid_input("No company"));
  return std::move(*company);
}

// Works on a copy, so the caller's company keeps its lock date while the stored text gets null.
core::Status save_company(BooksContext& books, const Company& company) {
  Company stored = company;
  stored.lock_date.reset();
  const std::string text = TAVORO_TRY(compact_json_text(serialize_company(stored)));
  return set_meta_value(books, kCompanyMetaKey, text);
}

core::Json optional_text_json(const std::optional<std::string>& text) {
  return text ? core::Json(*text) : core::Json(nullptr);
}

// Gives both the reply and the stored text. A key added here must be added to record_fields too,
// or read_company will refuse the records that save_company writes.
core::Json serialize_company(const Company& company) {
  core::Json object = core::Json::object();
  object["name"] = company.name;
  object["packId"] = company.pack_id;
  object["packVersion"] = company.pack_version;
  object["currency"] = company.currency;
  object["fiscalYearStart"] = company.fiscal_year_start;
  object["createdAt"] = company.created_at;
  object["startDate"] = optional_text_json(company.start_date);
  object["lockDate"] = optional_text_json(company.lock_date);
  return object;
}

}  // namespace tavoro::db
