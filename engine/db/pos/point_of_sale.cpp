// Stand-in: What the till answers before held sales and the sales checkout of API keys
// land: no held sale has a branch, and the VAT rate of a public-surface line.
#include <nlohmann/json.hpp>

#include "db/pos/pos.hpp"

namespace tavoro::db {

std::string_view pos_held_branch_sql() {
  return {};
}

core::Result<std::int64_t> api_line_vat_rate(BooksContext&, std::string_view tax_class,
                                             std::string_view) {
  if (tax_class == "zero_rated" || tax_class == "exempt" || tax_class == "non_vat") return 0;
  if (tax_class == "reduced") {
    return std::unexpected(core::invalid_input(
        "Reduced-rate lines are not available through the API yet; use the app"));
  }
  return std::unexpected(
      core::invalid_input("This book is not VAT-registered: send taxClass non_vat"));
}

}  // namespace tavoro::db
