// Whether a run changed a table: its largest rowid, and for the tables whose
// rows are replaced in place the ids of their rows. The names come from the
// extension and assistant machinery, so only tables of the book's own schema are
// read, and each name goes into the SQL as a quoted identifier.
#include <nlohmann/json.hpp>
#include <string>

#include "core/result.hpp"
#include "db/approvals/approval_internals.hpp"

namespace tavoro::db {
namespace {

std::string quoted_identifier(std::string_view name) {
  std::string out = "\"";
  for (const char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::optional<std::string_view> replaced_in_place_column(std::string_view table) {
  if (table == "approval_submissions") return "submission_id";
  if (table == "bill_lines" || table == "purchase_order_lines") return "id";
  return std::nullopt;
}

}  // namespace

core::Result<core::Json> table_change_marks(BooksContext& books,
                                            std::span<const std::string> tables) {
  core::Json marks = core::Json::array();
  for (const std::string& table : tables) {
    const SqlValue known = TAVORO_TRY(query_scalar(
        books.connection, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?", {table}));
    if (std::holds_alternative<std::monostate>(known)) {
      return std::unexpected(core::invalid_input("Unknown table"));
    }
    const std::string name = quoted_identifier(table);
    const SqlValue top =
        TAVORO_TRY(query_scalar(books.connection, "SELECT COALESCE(MAX(rowid),0) FROM " + name));
    const auto* number = std::get_if<std::int64_t>(&top);
    if (number == nullptr) return std::unexpected(core::storage_error());
    core::Json mark = core::Json::object();
    mark["table"] = table;
    mark["maxRowid"] = *number;
    if (const auto column = replaced_in_place_column(table)) {
      const SqlValue ids = TAVORO_TRY(query_scalar(
          books.connection,
          "SELECT COALESCE(json_group_array(" + std::string(*column) + "),'[]') FROM " + name));
      const auto* text = std::get_if<std::string>(&ids);
      if (text == nullptr) return std::unexpected(core::storage_error());
      mark["ids"] = *text;
    }
    marks.push_back(std::move(mark));
  }
  return marks;
}

}  // namespace tavoro::db
