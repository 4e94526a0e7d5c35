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
#include "db/purchases_links/purchases_links.hpp"
#include "db/sales_links/sales_links.hpp"
#include "db/stock/stock.hpp"

namespace tavoro::db {
namespace {

using RefLookup = core::Result<std::optional<std::string>> (*)(BooksContext&, std::string_view);

struct FamilyLookup {
  std::string_view family;
  RefLookup look_up;
};

// Each reference family and the domain that keeps its records.
constexpr FamilyLookup kFamilyLookups[] = {
    {"bill", bill_id_by_external_ref},
    {"contact", contact_id_by_external_ref},
    {"creditNote", credit_note_id_by_external_ref},
    {"invoice", invoice_id_by_external_ref},
    {"item", stock_item_id_by_external_ref},
    {"payment", invoice_payment_id_by_external_ref},
};

// An empty optional means that the family is known but no record has the reference. A family
// without a row is an internal error, so a family newly returned by surface_ref_family also needs
// a row in kFamilyLookups.
core::Result<std::optional<std::string>> look_up_external_ref(BooksContext& books,
                                                              std::string_view family,
                                                              std::string_view reference) {
  for (const FamilyLookup& row : kFamilyLookups) {
    if (row.family == family) return row.look_up(books, reference);
  }
  return std::unexpected(core::internal_error("a reference family without a look-up"));
}

}  // namespace

// The services hold a reference to books and see its current state, but acting_as_extension is
// worked out once, here. A host kept across a change of session_actor would still answer for the
// earlier actor.
SurfaceHost surface_host_for(BooksContext& books) {
  SurfaceHost host;
  host.call = [&books](std::string_view method, const std::vector<core::Json>& args) {
    return dispatch(books, method, args);
  };
  // The guard gets an empty argument list because it is asked about the method before the body has
  // been turned into arguments.
  host.extension_guard = [&books](std::string_view method) {
    return extension_guard(books, method, {});
  };
  host.external_ref_lookup = [&books](std::string_view family, std::string_view reference) {
    return look_up_external_ref(books, family, reference);
  };
  host.line_vat_rate = [&books](std::string_view tax_class, std::string_view date) {
    return api_line_vat_rate(books, tax_class, date);
  };
  host.books_today = [&books] { return books_today(books); };
  // Without a session actor the flag is false; the null check must come before via is read.
  host.acting_as_extension =
      books.session_actor && books.session_actor->via.kind == core::ActorViaKind::Extension;
  return host;
}

// The host is built anew for each call, so the flag matches the actor of that moment.
core::Result<core::Json> call_public_op(BooksContext& books, std::string_view op_name,
                                        const core::Json& body) {
  return call_surface_op(surface_host_for(books), op_name, body);
}

}  // namespace tavoro::db
