#include "db/books/company/paper_money.hpp"

#include "core/amount_text.hpp"
#include "core/result.hpp"
#include "db/books/company/company.hpp"

namespace tavoro::db {

std::string PaperMoney::operator()(core::Amount amount) const {
  // A style from the currency table always writes; the plain text stands in
  // should one ever not.
  return core::format_money(amount, style_, true).value_or(core::format_amount_text(amount));
}

std::optional<std::string> PaperMoney::line(std::string_view label, core::Amount amount) const {
  if (amount == 0) return std::nullopt;
  return std::string(label) + ": " + (*this)(amount);
}

core::Result<PaperMoney> paper_money(BooksContext& books) {
  const std::optional<Company> company = TAVORO_TRY(get_company(books));
  return PaperMoney(core::currency_style(company ? company->currency : "KES"));
}

}  // namespace tavoro::db
