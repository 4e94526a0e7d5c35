// Reading the stock tables' columns: reals that may have been stored as
// integers, flags, and amounts held to the safe range.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

// A real or an integer widened; missing, null or another type is STORAGE_ERROR.
core::Result<double> row_real(const RowMap& row, std::string_view column);
// As row_real, with null read as none.
core::Result<std::optional<double>> row_optional_real(const RowMap& row, std::string_view column);
// An integer within the safe range, else INVALID_AMOUNT.
core::Result<core::Amount> row_amount(const RowMap& row, std::string_view column);
core::Result<std::optional<core::Amount>> row_optional_amount(const RowMap& row,
                                                              std::string_view column);
// True when the stored integer is not 0.
core::Result<bool> row_flag(const RowMap& row, std::string_view column);
// A valid record id, or none for null; anything else fails the identifier rule.
core::Result<std::optional<std::string>> row_optional_id(const RowMap& row,
                                                         std::string_view column);
core::Result<std::string> row_id(const RowMap& row, std::string_view column);

}  // namespace tavoro::db
