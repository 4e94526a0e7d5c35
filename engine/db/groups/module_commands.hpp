// The bodies of listModules, previewModuleChange and setModuleEnabled.
#pragma once

#include <span>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"

namespace tavoro::db {

struct BooksContext;

// No arguments: every module with its switch, in table order.
core::Result<core::Json> list_modules_command(BooksContext& books, std::string_view method,
                                              std::span<const core::Json> args);

// Arguments: the module id (a text) and the wanted state (a boolean). The change
// as it would be; nothing is written.
core::Result<core::Json> preview_module_change_command(BooksContext& books, std::string_view method,
                                                       std::span<const core::Json> args);

// The same arguments; the applied change, in one write transaction.
core::Result<core::Json> set_module_enabled_command(BooksContext& books, std::string_view method,
                                                    std::span<const core::Json> args);

}  // namespace tavoro::db
