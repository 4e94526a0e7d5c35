// The books host as a shell module: the NativeBooks state and the commands
// `db_request` (the engine through the books holder), `books_delete` (a
// business's book folder, under the holder's lock) and `books_directory`.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "desktop/db/native_books.hpp"
#include "desktop/lib/host_commands.hpp"
#include "desktop/lib/shell_modules.hpp"

namespace tavoro::desktop {

// `roaming_data` is the application data folder, nothing when it cannot be
// resolved (db_request then answers STORAGE_ERROR, books_directory FILE_ACCESS).
void register_books_commands(HostCommands& commands, std::shared_ptr<NativeBooks> books,
                             std::optional<std::filesystem::path> roaming_data);

ShellModule books_module();

}  // namespace tavoro::desktop
