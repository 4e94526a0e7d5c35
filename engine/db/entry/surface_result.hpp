// The replies of public operations: a method's reply projected through the op's
// result fields with the surface's own value formats, and the paging of list
// ops (limit, updatedSince and an opaque cursor over the op's list keys).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/entry/surface_op.hpp"

namespace tavoro::db {

inline constexpr std::size_t kDefaultSurfaceLimit = 100;
inline constexpr std::size_t kMaxSurfaceLimit = 100;
inline constexpr std::size_t kMaxCursorChars = 2048;

// An object holding, for each field in order, the value at its source path in
// the surface's format; a missing value leaves the field out.
core::Json project_surface_result(std::span<const SurfaceField> fields, const core::Json& value);

// Minor units as a decimal text with two places ("-0.50").
std::string money_text(const core::Json& units);

// A number rounded to thousandths (half away from zero), without trailing zeros
// or point; none for a value that is not a finite number.
std::optional<std::string> quantity_text(const core::Json& number);

// The paging members of a list op's body, checked.
struct SurfacePaging {
  std::size_t limit = kDefaultSurfaceLimit;
  std::optional<std::string> updated_since;
  std::optional<std::vector<core::Json>> cursor;  // key values of the last row returned
};

// Reads `limit`, `updatedSince` and `cursor` from the paging members (an object;
// null members count as absent) with the surface's refusals.
core::Result<SurfacePaging> read_surface_paging(const SurfaceOp& op, const core::Json& paging);

struct SurfacePage {
  std::vector<core::Json> rows;     // the kept rows, projected
  std::optional<std::string> next;  // set when rows were cut off
};

// The rows at the op's rows path, filtered by updatedSince, sorted descending by
// the list keys (stable), cut after the cursor and at the limit, then projected.
SurfacePage page_surface_rows(const SurfaceOp& op, const core::Json& reply,
                              const SurfacePaging& paging);

// The key values as a compact JSON array, written as lowercase hexadecimal.
std::string encode_surface_cursor(const std::vector<core::Json>& keys);

// The key values of a cursor text, or none when it is not one this layer wrote
// (too long, odd length, not hexadecimal, not a JSON array).
std::optional<std::vector<core::Json>> decode_surface_cursor(std::string_view text);

}  // namespace tavoro::db
