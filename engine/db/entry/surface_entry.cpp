// Binding the public surface to one books context.
#include "db/entry/surface_entry.hpp"

#include <nlohmann/json.hpp>
#include <variant>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/books/books.hpp"
#include "db/entry/access_gates.hpp"
#include "db/entry/entry.hpp"
#include "db/pos/pos.hpp"

namespace tavoro::db {
namespace {

// The id of the first row. An id stored as anything but text answers an empty
// id, which the look-up refuses as an invalid identifier.
core::Result<std::optional<std::string>> first_id(BooksContext& books, std::string_view sql,
                                                  std::string_view reference) {
  const std::optional<RowMap> row =
      TAVORO_TRY(query_first_row(books.connection, sql, {SqlValue(std::string(reference))}));
  if (!row) return std::nullopt;
  const auto id = row->find("id");
  if (id == row->end() || !std::holds_alternative<std::string>(id->second)) return std::string();
  return std::get<std::string>(id->second);
}

}  // namespace

SurfaceHost surface_host_for(BooksContext& books) {
  SurfaceHost host;
  host.call = [&books](std::string_view method, const std::vector<core::Json>& args) {
    return dispatch(books, method, args);
  };
  host.extension_guard = [&books](std::string_view method) {
    return extension_guard(books, method, {});
  };
  host.external_ref_query = [&books](std::string_view sql, std::string_view reference) {
    return first_id(books, sql, reference);
  };
  host.line_vat_rate = [&books](std::string_view tax_class, std::string_view date) {
    return api_line_vat_rate(books, tax_class, date);
  };
  host.books_today = [&books] { return books_today(books); };
  host.acting_as_extension =
      books.session_actor && books.session_actor->via.kind == core::ActorViaKind::Extension;
  return host;
}

core::Result<core::Json> call_public_op(BooksContext& books, std::string_view op_name,
                                        const core::Json& body) {
  return call_surface_op(surface_host_for(books), op_name, body);
}

}  // namespace tavoro::db
