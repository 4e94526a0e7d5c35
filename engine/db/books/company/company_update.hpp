// Changing the company record after set-up: only its name and the day its books
// start. Moving the start is refused while opening balances stand on another day
// than the one before it, since they would no longer open the books.
#pragma once

#include <optional>
#include <string>

#include "core/arg_record.hpp"
#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/books/company/company.hpp"

namespace tavoro::db {

inline constexpr std::size_t kMaxCompanyNameBytes = 256;
inline constexpr std::string_view kEnterBusinessName = "Enter the business name";

// The argument of updateCompany; null counts as absent, any other key is refused.
struct CompanyPatch {
  std::optional<std::string> name;
  std::optional<std::string> start_date;

  bool operator==(const CompanyPatch&) const = default;
};

constexpr auto record_fields(core::RecordTag<CompanyPatch>) {
  return core::fields(core::member<&CompanyPatch::name, core::as_text>("name"),
                      core::member<&CompanyPatch::start_date, core::as_date>("startDate"));
}

// Applies the patch to the book's company and stores it (lockDate null) with the
// audit event company.update {name, startDate}, in one write. Returns the record
// as changed, carrying the lock in force read before the write. "No company",
// "Enter the business name", the text limit and the opening-balances refusal
// leave the book as it was.
core::Result<Company> update_company(BooksContext& books, const CompanyPatch& patch);

// Whether a company record made elsewhere may replace this book's, as
// updateCompany would change it: the first record must read as one; after that
// only the name and the start date may differ, by updateCompany's rules (the
// lock date is never the record's). Otherwise INVALID_INPUT "Only the business
// name and start date can change", or the rule's own refusal.
core::Status check_company_replacement(BooksContext& books, std::string_view text);

}  // namespace tavoro::db
