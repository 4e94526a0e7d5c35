// What the books ask of the contacts register: a name, whether an id is one, the
// global search's hits and the contact made with an external reference.
#include <nlohmann/json.hpp>
#include <variant>

#include "core/identifier.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/sales_links/sales_links.hpp"

namespace tavoro::db {
namespace {

// A stored contact id, which documents and entry lines point at: a value that
// is not one is a damaged row.
core::Result<std::optional<std::string>> stored_contact_id(const SqlValue& value) {
  if (std::holds_alternative<std::monostate>(value)) return std::nullopt;
  const auto* id = std::get_if<std::string>(&value);
  if (id == nullptr || !core::check_identifier(*id)) {
    return std::unexpected(core::storage_error());
  }
  return *id;
}

}  // namespace

core::Result<std::string> contact_name(BooksContext& books, std::string_view contact_id) {
  const SqlValue name = TAVORO_TRY(query_scalar(
      books.connection, "SELECT name FROM contacts WHERE id=?", {std::string(contact_id)}));
  if (std::holds_alternative<std::monostate>(name)) {
    return std::unexpected(core::invalid_input("Contact not found"));
  }
  const auto* text = std::get_if<std::string>(&name);
  if (text == nullptr) return std::unexpected(core::storage_error());
  return *text;
}

core::Result<bool> contact_exists(BooksContext& books, std::string_view id) {
  const SqlValue found = TAVORO_TRY(
      query_scalar(books.connection, "SELECT 1 FROM contacts WHERE id=?", {std::string(id)}));
  return !std::holds_alternative<std::monostate>(found);
}

core::Result<core::Json> search_contacts(BooksContext& books, std::string_view pattern,
                                         std::string_view text, std::int64_t limit) {
  core::Json hits = core::Json::array();
  const auto add = [&](RowMap&& row) -> core::Result<RowFlow> {
    const std::string_view id = TAVORO_TRY(row_str(row, "id"));
    if (!core::check_identifier(id)) return std::unexpected(core::storage_error());
    const std::string_view name = TAVORO_TRY(row_str(row, "name"));
    const std::string_view kind = TAVORO_TRY(row_str(row, "kind"));
    hits.push_back({{"id", id}, {"name", name}, {"kind", kind}});
    return RowFlow::Continue;
  };
  // A phone number or a tax PIN is matched whole; a name or an email anywhere.
  TAVORO_TRY(query_each_row(
      books.connection,
      "SELECT id,name,kind FROM contacts WHERE name LIKE ?1 ESCAPE '\\' OR phone=?2 OR email "
      "LIKE ?1 ESCAPE '\\' OR tax_id=?2 ORDER BY name COLLATE NOCASE LIMIT ?3",
      {std::string(pattern), std::string(text), limit}, add));
  return hits;
}

core::Result<std::optional<std::string>> contact_id_by_external_ref(BooksContext& books,
                                                                    std::string_view reference) {
  const SqlValue id = TAVORO_TRY(query_scalar(
      books.connection, "SELECT id FROM contacts WHERE external_ref=?", {std::string(reference)}));
  return stored_contact_id(id);
}

}  // namespace tavoro::db
