// Reading dimension rows.
#include "db/books/dimensions/dimension_store.hpp"

#include <nlohmann/json.hpp>
#include <utility>

#include "core/enum_words.hpp"
#include "core/result.hpp"
#include "db/base/named_rows.hpp"

namespace tavoro::db {

// The enumerator's number is the index into kDimensionKindWords, so the words must stand in the
// enumerators' order. The same words are stored in the kind column and written to the JSON and the
// CSV file.
std::string_view dimension_kind_word(DimensionKind kind) {
  return kDimensionKindWords[static_cast<std::size_t>(kind)];
}

core::Json serialize_dimension(const Dimension& dimension) {
  core::Json json = core::Json::object();
  json["id"] = dimension.id;
  json["kind"] = dimension_kind_word(dimension.kind);
  json["code"] = dimension.code;
  json["name"] = dimension.name;
  json["archived"] = dimension.archived;
  json["isDefault"] = dimension.is_default;
  return json;
}

core::Result<Dimension> read_dimension_row(const RowMap& row) {
  const std::string_view kind_word = TAVORO_TRY(row_str(row, "kind"));
  const std::optional<DimensionKind> kind =
      core::parse_enum_word<DimensionKind>(kDimensionKindWords, kind_word);
  if (!kind) return std::unexpected(core::storage_error());
  Dimension dimension;
  dimension.kind = *kind;
  dimension.id = TAVORO_TRY(row_str(row, "id"));
  dimension.code = TAVORO_TRY(row_str(row, "code"));
  dimension.name = TAVORO_TRY(row_str(row, "name"));
  const std::int64_t archived = TAVORO_TRY(row_int(row, "archived"));
  // Any number but zero reads as true, here and for is_default below.
  dimension.archived = archived != 0;
  const std::int64_t is_default = TAVORO_TRY(row_int(row, "is_default"));
  dimension.is_default = is_default != 0;
  return dimension;
}

core::Result<std::optional<Dimension>> find_dimension(BooksContext& books, std::string_view id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT * FROM dimensions WHERE id=?", {SqlValue(std::string(id))}));
  // A missing row is a success holding no value, so a caller can tell it from a query that failed.
  if (!row) return std::nullopt;
  Dimension dimension = TAVORO_TRY(read_dimension_row(*row));
  return dimension;
}

core::Result<std::vector<Dimension>> list_dimensions(
    BooksContext& books, std::optional<DimensionKind> kind, std::optional<bool> archived,
    const std::optional<std::vector<std::string>>& ids) {
  // The kind words sort in the order the lists show them: branch, department, project.
  const SqlValue kind_value = kind ? SqlValue(std::string(dimension_kind_word(*kind))) : SqlValue();
  // A filter left out is bound as NULL and archived=false as 0, which keeps "either state" apart
  // from "not archived".
  const SqlValue archived_value = archived ? SqlValue(std::int64_t{*archived ? 1 : 0}) : SqlValue();
  std::vector<Dimension> dimensions;
  // A row that can't be read ends the whole listing with its error; it is not skipped.
  const auto add = [&dimensions](RowMap&& row) -> core::Result<RowFlow> {
    Dimension dimension = TAVORO_TRY(read_dimension_row(row));
    dimensions.push_back(std::move(dimension));
    return RowFlow::Continue;
  };
  // A kind asked for is searched by its index: the stock locations read the
  // branches alone, however many projects the book keeps.
  std::string sql =
      kind ? "SELECT * FROM dimensions WHERE kind=?1" : "SELECT * FROM dimensions WHERE ?1 IS NULL";
  // Both uses of ?2 take the one bound value, and a NULL there switches the condition off.
  sql += " AND (?2 IS NULL OR archived=?2)";
  std::vector<SqlValue> params{kind_value, archived_value};
  // A list that is present but empty still adds the condition; only an absent one leaves it out.
  // The third parameter is pushed together with its ?3, so the bound values keep matching the
  // placeholders.
  if (ids) {
    SqlValue named = TAVORO_TRY(named_ids_param(*ids));
    sql += " AND id IN (SELECT value FROM json_each(?3))";
    params.push_back(std::move(named));
  }
  // The id comes last so that the order is fixed even where kind and code are equal.
  sql += " ORDER BY kind,code,id";
  TAVORO_TRY(query_each_row(books.connection, sql, params, add));
  return dimensions;
}

}  // namespace tavoro::db
