// Writing amounts for the assistant.
#include "db/books/metrics/read_scope.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/books/company/company.hpp"

namespace tavoro::db {

core::Result<core::CurrencyStyle> ai_money_style(BooksContext& books) {
  const Company company = TAVORO_TRY(require_company(books));
  const std::uint8_t exponent = core::currency_exponent(company.currency);
  return core::CurrencyStyle{company.currency, company.currency, exponent};
}

core::Result<core::Json> write_read_money(const core::CurrencyStyle& style, core::Amount amount) {
  TAVORO_TRY(core::safe_amount(amount));
  core::Json out = core::Json::object();
  out["value_minor"] = amount;
  out["display"] = TAVORO_TRY(core::format_money(amount, style, true));
  return out;
}

}  // namespace tavoro::db
