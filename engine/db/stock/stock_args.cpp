/*
 * Converts JSON numbers to doubles and reports other types as a field error.
 */
#include "db/stock/stock_args.hpp"

#include <nlohmann/json.hpp>

namespace tavoro::db {

core::Result<double> as_stock_number(const core::Json& value) {
  // Tested first, since get<double> throws on a string such as "5".
  if (!value.is_number()) return std::unexpected(core::fields_error());
  return value.get<double>();
}

}  // namespace tavoro::db
