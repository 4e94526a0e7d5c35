#include "db/books/metrics/read_period.hpp"

#include "core/result.hpp"
#include "db/books/company/books_today.hpp"
#include "db/books/company/company.hpp"

namespace tavoro::db {

core::Result<ResolvedReadPeriod> resolve_read_period(BooksContext& books,
                                                     const std::optional<ReadPeriod>& period) {
  const Company company = TAVORO_TRY(require_company(books));
  auto today = books_today(books);
  // An unknown zone or an unreadable clock is the period error; storage
  // failures pass as they are.
  if (!today && today.error().code == "INVALID_INPUT") {
    return std::unexpected(core::invalid_input(kReadPeriodError));
  }
  if (!today) return std::unexpected(std::move(today).error());
  return resolve_period_dates(*today, company.fiscal_year_start, period.value_or(ReadPeriod{}));
}

}  // namespace tavoro::db
