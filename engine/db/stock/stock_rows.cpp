/*
 * Cells of a fetched row become typed values here, and a cell of the wrong shape becomes an error
 * instead of a guess. The optional readers do the lookup and the checks; row_real, row_amount and
 * row_id call them and turn null into a storage error. Flags and ids start from the store's own
 * integer and text readers.
 */
#include "db/stock/stock_rows.hpp"

#include <nlohmann/json.hpp>
#include <variant>

#include "core/identifier.hpp"
#include "core/result.hpp"

namespace tavoro::db {

core::Result<std::optional<double>> row_optional_real(const RowMap& row, std::string_view column) {
  const auto found = row.find(column);
  // A column absent from the row is an error even for an optional value; only a stored null reads
  // as none.
  if (found == row.end()) return std::unexpected(core::storage_error());
  if (std::holds_alternative<std::monostate>(found->second)) return std::nullopt;
  if (const auto* real = std::get_if<double>(&found->second)) return *real;
  if (const auto* whole = std::get_if<std::int64_t>(&found->second)) {
    // A quantity stored as the integer 10 reads as 10.0; beyond 2^53 the widening may round.
    return static_cast<double>(*whole);
  }
  return std::unexpected(core::storage_error());
}

core::Result<double> row_real(const RowMap& row, std::string_view column) {
  const std::optional<double> value = TAVORO_TRY(row_optional_real(row, column));
  if (!value) return std::unexpected(core::storage_error());
  return *value;
}

core::Result<std::optional<core::Amount>> row_optional_amount(const RowMap& row,
                                                              std::string_view column) {
  const auto found = row.find(column);
  if (found == row.end()) return std::unexpected(core::storage_error());
  if (std::holds_alternative<std::monostate>(found->second)) return std::nullopt;
  // Only an integer passes: a real such as 180.0 is refused, not rounded.
  const auto* whole = std::get_if<std::int64_t>(&found->second);
  if (!whole) return std::unexpected(core::storage_error());
  const core::Amount amount = TAVORO_TRY(core::safe_amount(*whole));
  return amount;
}

core::Result<core::Amount> row_amount(const RowMap& row, std::string_view column) {
  const std::optional<core::Amount> amount = TAVORO_TRY(row_optional_amount(row, column));
  if (!amount) return std::unexpected(core::storage_error());
  return *amount;
}

core::Result<bool> row_flag(const RowMap& row, std::string_view column) {
  const std::int64_t value = TAVORO_TRY(row_int(row, column));
  return value != 0;
}

core::Result<std::optional<std::string>> row_optional_id(const RowMap& row,
                                                         std::string_view column) {
  std::optional<std::string> id = TAVORO_TRY(row_text(row, column));
  // Null skips the identifier check and stays none.
  if (id) TAVORO_TRY(core::check_identifier(*id));
  return id;
}

core::Result<std::string> row_id(const RowMap& row, std::string_view column) {
  std::optional<std::string> id = TAVORO_TRY(row_optional_id(row, column));
  if (!id) return std::unexpected(core::storage_error());
  return std::move(*id);
}

}  // namespace tavoro::db
