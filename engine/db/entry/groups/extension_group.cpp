// Group 10: extension install and records. Its 18 names in the order the group
// compares them: the package methods, then the record methods. Bodies come from
// the extensions domain; a name it does not bind yet is answered "not mine".
#include <array>
#include <nlohmann/json.hpp>

#include "db/entry/command_group.hpp"
#include "db/entry/groups/group_table.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kExtensionMethods[] = {
    // Packages
    "extInspect",
    "extList",
    "extManifest",
    "extInstall",
    "extBind",
    "extSetEnabled",
    "extUpgrade",
    "extUninstall",
    // Records
    "xrCreate",
    "xrUpdate",
    "xrGet",
    "xrList",
    "xrLinked",
    "xrReport",
    "xrTransition",
    "xrSubmit",
    "xrDiscard",
    "xrRevealField",
};

constexpr std::array kExtensionOrder{MethodNames{kExtensionMethods}};

}  // namespace

std::span<const MethodNames> extension_method_order() {
  return kExtensionOrder;
}

GroupOutcome serve_extension_commands(BooksContext& books, std::string_view method,
                                      std::span<const core::Json> args) {
  static const MethodIndex index(kExtensionOrder);
  return serve_method_table(index, books, method, args);
}

}  // namespace tavoro::db
