// The book's branches, departments and projects as records: the row read, the
// reply object, and the list every reader of dimensions starts from.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/input_records.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

struct Dimension {
  std::string id;
  DimensionKind kind = DimensionKind::Branch;
  std::string code;
  std::string name;
  bool archived = false;
  bool is_default = false;

  bool operator==(const Dimension&) const = default;
};

// "branch", "department" or "project".
std::string_view dimension_kind_word(DimensionKind kind);

// {id, kind, code, name, archived, isDefault}.
core::Json serialize_dimension(const Dimension& dimension);

// A `dimensions` row read by column name; a kind other than the three words is
// a STORAGE_ERROR.
core::Result<Dimension> read_dimension_row(const RowMap& row);

// The dimension of that id, none when there is no such row.
core::Result<std::optional<Dimension>> find_dimension(BooksContext& books, std::string_view id);

// The dimensions of the kind and archived state asked for (none: any), or
// those of these ids each found by its key, by kind (branch, department,
// project), then code in plain text order, then id.
core::Result<std::vector<Dimension>> list_dimensions(
    BooksContext& books, std::optional<DimensionKind> kind, std::optional<bool> archived,
    const std::optional<std::vector<std::string>>& ids = std::nullopt);

}  // namespace tavoro::db
