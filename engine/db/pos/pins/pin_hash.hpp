// How a staff PIN is kept: an Argon2id hash (version 19, 19,456 KiB, 2 passes,
// 1 lane, 32 bytes) in the PHC string form, salted from a fresh host id and the
// person's id, since the engine reads no random source of its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace tavoro::db {

// "$argon2id$v=19$m=19456,t=2,p=1$<salt>$<hash>", 97 characters: the salt is the
// first 16 bytes of SHA-256 over "<fresh id>|<staff id>", salt and hash in
// base64 without padding.
std::string hash_staff_pin(std::string_view pin, std::string_view fresh_id,
                           std::string_view staff_id);

enum class PinMatch { Match, NoMatch };

// Hashes the typed PIN with the stored string's own parameters and salt and
// compares in constant time. A stored text that is no PHC string is
// STORAGE_ERROR; one whose algorithm, version or parameters this engine will
// not run is NoMatch, as is a wrong PIN.
core::Result<PinMatch> match_staff_pin(std::string_view pin, std::string_view stored);

}  // namespace tavoro::db
