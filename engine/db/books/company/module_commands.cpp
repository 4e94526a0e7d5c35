// Module switch commands: argument reading and replies around the module
// switches of the open book.
#include "db/books/company/module_commands.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/books/company/module_switches.hpp"

namespace tavoro::db {

// The arguments are ignored, so extra ones are not refused here.
static core::Result<core::Json> list_modules_command(BooksContext& books, std::string_view,
                                                     std::span<const core::Json>) {
  return list_modules(books);
}

// Shares its argument reader and reply format with the command that makes the change, so a caller
// can send the same arguments to both and compare the replies.
static core::Result<core::Json> preview_module_change_command(BooksContext& books, std::string_view,
                                                              std::span<const core::Json> args) {
  const ModuleChangeRequest request = TAVORO_TRY(read_module_change_args(args));
  const ModuleChange change = TAVORO_TRY(preview_module_change(books, request));
  return module_change_json(change);
}

// The reply describes the change as planned and applied inside the write; the switches are not
// read again for it.
static core::Result<core::Json> set_module_enabled_command(BooksContext& books, std::string_view,
                                                           std::span<const core::Json> args) {
  const ModuleChangeRequest request = TAVORO_TRY(read_module_change_args(args));
  const ModuleChange change = TAVORO_TRY(set_module_enabled(books, request));
  return module_change_json(change);
}

// The array has static storage, so a table that merely refers to it stays valid after the return.
BindingTable module_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"listModules", list_modules_command},
      {"previewModuleChange", preview_module_change_command},
      {"setModuleEnabled", set_module_enabled_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
