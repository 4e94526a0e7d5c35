// The one insert of a shift row, shared by planning and by copying a week.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"
#include "db/hr/shifts/shifts.hpp"

namespace tavoro::db {

// The planning columns of a shift.
struct ShiftColumns {
  std::string id;
  std::string employee_id;
  std::string date;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint32_t break_minutes = 0;
  bool overnight = false;
  std::optional<std::string> template_id;
  std::string label;
  ShiftColour colour = ShiftColour::Slate;
  std::optional<std::string> branch_id;
  std::string note;
};

// A new active shift by the current actor now; with `update_existing`, a row
// of the id already there takes the planning columns and keeps its status,
// marks and creation.
core::Status write_shift_row(BooksContext& books, const ShiftColumns& columns,
                             bool update_existing);

// Columns of shift and template rows; anything out of their rules is
// STORAGE_ERROR.
core::Result<std::string> stored_text(const RowMap& row, std::string_view column);
core::Result<std::uint32_t> stored_minute(const RowMap& row, std::string_view column);
core::Result<bool> stored_flag(const RowMap& row, std::string_view column);
core::Result<ShiftColour> stored_colour(const RowMap& row);

// "{start} to {end}" of the stored times.
std::string shift_times_text(const StoredShift& shift);

}  // namespace tavoro::db
