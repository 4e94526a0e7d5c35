/*
 * Binds the package methods by name to thin bodies that pass the call's arguments on to the
 * extensions domain. The domain receives the books' feature check and current day as a set of
 * functions, kBookCalls, so those lookups are supplied from here. Results and errors go back to
 * the caller unchanged.
 */
#include "db/entry/extension_package_bindings.hpp"

#include <nlohmann/json.hpp>

#include "db/books/company/books_today.hpp"
#include "db/books/company/module_switches.hpp"
#include "db/ext/ext.hpp"

namespace tavoro::db {
namespace {

// These two wrappers give the company functions the signatures used to fill ExtBookCalls.
core::Status books_feature_enabled(BooksContext& books, std::string_view feature_id) {
  return feature_enabled(books, feature_id);
}

core::Result<std::string> books_today_of(BooksContext& books) {
  return books_today(books);
}

constexpr ExtBookCalls kBookCalls{.feature_enabled = books_feature_enabled,
                                  .books_today = books_today_of};

// The method name is left unnamed here and in the bodies below, since each is bound to a single
// method and has no choice to make by name.
core::Result<core::Json> ext_inspect_body(BooksContext& books, std::string_view,
                                          std::span<const core::Json> args) {
  return ext_inspect(books, args, kBookCalls);
}

core::Result<core::Json> ext_install_body(BooksContext& books, std::string_view,
                                          std::span<const core::Json> args) {
  return ext_install(books, args, kBookCalls);
}

// Binding, like uninstalling below, is handed no book calls, so neither receives the feature check
// or today's date from here.
core::Result<core::Json> ext_bind_body(BooksContext& books, std::string_view,
                                       std::span<const core::Json> args) {
  return ext_bind(books, args);
}

core::Result<core::Json> ext_set_enabled_body(BooksContext& books, std::string_view,
                                              std::span<const core::Json> args) {
  return ext_set_enabled(books, args, kBookCalls);
}

core::Result<core::Json> ext_upgrade_body(BooksContext& books, std::string_view,
                                          std::span<const core::Json> args) {
  return ext_upgrade(books, args, kBookCalls);
}

core::Result<core::Json> ext_uninstall_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  return ext_uninstall(books, args);
}

}  // namespace

std::span<const BindingTable> extension_package_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"extInspect", ext_inspect_body}, {"extInstall", ext_install_body},
      {"extBind", ext_bind_body},       {"extSetEnabled", ext_set_enabled_body},
      {"extUpgrade", ext_upgrade_body}, {"extUninstall", ext_uninstall_body},
  };
  // Static because the returned span points into this array and must stay valid after the function
  // returns.
  static const BindingTable kTables[] = {kBindings};
  return kTables;
}

}  // namespace tavoro::db
