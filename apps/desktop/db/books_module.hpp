// The books host as a shell module: the NativeBooks state and the commands
// `db_request` (the engine through the books holder), `books_delete` (a
// business's book folder, under the holder's lock) and `books_directory`.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "desktop/db/native_books.hpp"
#include "desktop/lib/host_commands.hpp"
#include "desktop/lib/shell_modules.hpp"
#include "desktop/platform/credential_store.hpp"

namespace tavoro::desktop {

// `roaming_data` is the application data folder, nothing when it cannot be
// resolved (db_request then answers STORAGE_ERROR, books_directory FILE_ACCESS).
void register_books_commands(HostCommands& commands, std::shared_ptr<NativeBooks> books,
                             std::optional<std::filesystem::path> roaming_data);

// Each book's sealer of the secrets the engine keeps for this device alone (the
// sync space key): the page's sealing, under the credential store's key.
BookSealers book_sealers(platform::CredentialStore& store, std::string service_name);

ShellModule books_module();

}  // namespace tavoro::desktop
