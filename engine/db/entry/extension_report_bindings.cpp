/*
 * Binds xrReport to a body that runs an extension report with today's date and the module switches
 * supplied as callbacks.
 */
#include "db/entry/extension_report_bindings.hpp"

#include <nlohmann/json.hpp>

#include "db/books/company/books_today.hpp"
#include "db/books/company/module_switches.hpp"
#include "db/ext/ext.hpp"

namespace tavoro::db {
namespace {

core::Result<core::Json> xr_report_body(BooksContext& books, std::string_view,
                                        std::span<const core::Json> args) {
  // Both callbacks hold books by reference, so reads must not outlive this call.
  const XrReportReads reads{
      .today = [&books] { return books_today(books); },
      .module_on = [&books](std::string_view module) -> core::Result<bool> {
        const core::Status on = feature_enabled(books, module);
        if (on) return true;
        // A module that is off is an ordinary answer, false; any other error is passed on so that
        // a failed lookup is not mistaken for a switched-off module.
        if (on.error().code == "MODULE_OFF") return false;
        return std::unexpected(on.error());
      },
  };
  return run_xr_report(books, argument_at(args, 0), reads);
}

}  // namespace

std::span<const BindingTable> extension_report_bindings() {
  static constexpr MethodBinding kBindings[] = {{"xrReport", xr_report_body}};
  static const BindingTable kTables[] = {kBindings};
  return kTables;
}

}  // namespace tavoro::db
