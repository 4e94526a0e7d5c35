// Module switch commands: argument reading and replies around the module
// switches of the open book.
#include "db/groups/module_commands.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/module_switches.hpp"

namespace tavoro::db {

core::Result<core::Json> list_modules_command(BooksContext& books, std::string_view,
                                              std::span<const core::Json>) {
  // The listing is already the reply, so it needs no conversion step here.
  return list_modules(books);
}

core::Result<core::Json> preview_module_change_command(BooksContext& books, std::string_view,
                                                       std::span<const core::Json> args) {
  // Preview and set read their arguments through the same function, so both accept and refuse the
  // same input. A bad argument returns here, before the book is used.
  const ModuleChangeRequest request = TAVORO_TRY(read_module_change_args(args));
  const ModuleChange change = TAVORO_TRY(preview_module_change(books, request));
  return module_change_json(change);
}

core::Result<core::Json> set_module_enabled_command(BooksContext& books, std::string_view,
                                                    std::span<const core::Json> args) {
  const ModuleChangeRequest request = TAVORO_TRY(read_module_change_args(args));
  // The applied change has the same type as the previewed one, so module_change_json gives both
  // replies one shape.
  const ModuleChange change = TAVORO_TRY(set_module_enabled(books, request));
  return module_change_json(change);
}

}  // namespace tavoro::db
