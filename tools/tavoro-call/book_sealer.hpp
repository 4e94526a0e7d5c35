// The command-line host's sealer of a book's device-only secrets (the sync
// space key). Its key is a file of its own, not the desktop's credential store:
// the tool runs in tests and scripts where no session bus or unlocked keyring
// is, and a key of its own keeps a book it sealed from opening under the
// desktop's key. The file sits beside the book's folder, so every book of one
// books folder shares it as one device's books share its key, and a copied or
// exported book folder leaves it behind.
#pragma once

#include <filesystem>
#include <string_view>

#include "db/base/sync/sync_key.hpp"

namespace tavoro::tools {

inline constexpr std::string_view kSealingKeyFileName = "tavoro-sealing.key";

// "<books folder>/tavoro-sealing.key" for "<books folder>/<business>/<book file>".
std::filesystem::path sealing_key_path(const std::filesystem::path& book);

// Seals under the key file, making it (owner-only) on the first seal; the name
// of the book's folder is the business bound in. A missing key file opens
// nothing; a key file that anyone but its owner may read, or that is no key,
// fails as KEYCHAIN_UNAVAILABLE and is never overwritten.
db::MetaSealer book_file_sealer(const std::filesystem::path& book);

}  // namespace tavoro::tools
