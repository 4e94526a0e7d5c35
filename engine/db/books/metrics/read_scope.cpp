// Amounts for the assistant in the book's currency.
#include "db/books/metrics/read_scope.hpp"

#include "core/result.hpp"
#include "db/books/company/company.hpp"

namespace tavoro::db {

core::Result<core::CurrencyStyle> ai_money_style(BooksContext& books) {
  const Company company = TAVORO_TRY(require_company(books));
  const std::uint8_t exponent = core::currency_exponent(company.currency);
  return core::CurrencyStyle{company.currency, company.currency, exponent};
}

}  // namespace tavoro::db
