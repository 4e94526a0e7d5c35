// The space key of device sync, kept in meta sync.key sealed with a key the
// host holds (the desktop keeps it in the credential store), so neither the
// book file nor a whole-book export carries it in the clear. The engine opens
// it where it derives the claim keys from it; the interface reads it back
// opened through syncKey.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace tavoro::db {

struct BooksContext;

inline constexpr std::string_view kSyncKeyMetaKey = "sync.key";

// The host's sealing of a book's device-only secrets; the host binds in the
// business, so a sealed value moved to another book does not open.
struct MetaSealer {
  std::function<core::Result<std::string>(std::string_view meta_key, std::string_view plain)> seal;
  // None when the value does not open here: sealed on another device (a book
  // restored or moved), for another business or key, or changed.
  std::function<core::Result<std::optional<std::string>>(std::string_view meta_key,
                                                         std::string_view sealed)>
      open;
};

// Gives the open book the host's sealer. Every host gives one (the desktop's
// credential store, the browser's device key, the command-line tool's key file;
// key_sealer.hpp); a book given none, as in the engine's own tests, keeps the key
// as it was given.
void set_meta_sealer(BooksContext& books, MetaSealer sealer);

// Stores the key under sync.key: {"v":1,"sealed":"…"} when the host seals.
core::Status store_sync_key(BooksContext& books, std::string_view key);

// The key as it was stored; none when sync has no key, or its sealed value does
// not open on this device. A stored value that is no sealed form is taken as the
// key itself.
core::Result<std::optional<std::string>> read_sync_key(BooksContext& books);

}  // namespace tavoro::db
