// updateCompany's write: the name and start date rules, the opening-balance
// guard, and the record stored again with its audit event.
#include "db/books/company/company_update.hpp"

#include <nlohmann/json.hpp>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditCompanyUpdate{"company.update", kAuditOpen};

// A live opening entry (neither a reversal nor reversed) dated on any day but
// the one given.
constexpr std::string_view kOpeningElsewhere =
    "SELECT e.date FROM entries e WHERE e.source='opening' AND e.date<>? AND e.reverses_id IS NULL "
    "AND NOT EXISTS(SELECT 1 FROM entries r WHERE r.reverses_id=e.id) LIMIT 1";

// Opening balances sit on the day before the start, so a new start is refused
// while they stand anywhere else.
core::Status check_opening_balances(BooksContext& books, const std::string& start_date) {
  const std::string day_before = TAVORO_TRY(core::add_days(start_date, -1));
  const std::optional<RowMap> row =
      TAVORO_TRY(query_first_row(books.connection, kOpeningElsewhere, {day_before}));
  if (!row) return {};
  const std::string_view dated = TAVORO_TRY(row_str(*row, "date"));
  return std::unexpected(core::invalid_input(
      "Your opening balances are dated " + std::string(dated) + ". To start on " + start_date +
      ", reverse them first, then enter the balances at the end of " + day_before));
}

core::Result<Company> patched_company(BooksContext& books, const CompanyPatch& patch) {
  Company company = TAVORO_TRY(require_company(books));
  if (patch.name) {
    TAVORO_TRY(check_required_text(*patch.name, kMaxCompanyNameBytes, kEnterBusinessName));
    company.name = std::string(trim_white_space(*patch.name));
  }
  if (patch.start_date && patch.start_date != company.start_date) {
    TAVORO_TRY(check_opening_balances(books, *patch.start_date));
    company.start_date = patch.start_date;
  }
  return company;
}

}  // namespace

core::Status check_company_replacement(BooksContext& books, std::string_view text) {
  const core::EngineError refused =
      core::invalid_input("Only the business name and start date can change");
  auto arriving = read_company(text);
  if (!arriving) return std::unexpected(refused);
  const std::optional<std::string> stored = TAVORO_TRY(get_meta_value(books, kCompanyMetaKey));
  if (!stored) return {};
  const Company patched =
      TAVORO_TRY(patched_company(books, CompanyPatch{arriving->name, arriving->start_date}));
  arriving->lock_date = patched.lock_date;
  if (patched != *arriving) return std::unexpected(refused);
  return {};
}

core::Result<Company> update_company(BooksContext& books, const CompanyPatch& patch) {
  Company company;
  const WriteBody store = [&](BooksContext& inner) -> core::Status {
    company = TAVORO_TRY(patched_company(inner, patch));
    TAVORO_TRY(save_company(inner, company));
    const core::Json detail{{"name", company.name},
                            {"startDate", optional_text_json(company.start_date)}};
    return write_audit_log(inner, kAuditCompanyUpdate, detail);
  };
  TAVORO_TRY(write_transaction(books, store));
  return company;
}

}  // namespace tavoro::db
