// The file work of the bundle store: bounded reads of its own files, atomic
// replacement, content checks of objects and the deletion of unkept entries.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "desktop/screens/bundle_manifest.hpp"

namespace tavoro::desktop::screens {

// SHA-256 of the bytes as 64 lower-case hexadecimal characters.
std::string sha256_hex(std::string_view bytes);

// The length equals `size` and the content hashes to `sha256`.
bool object_matches(std::string_view bytes, const Entry& entry);

// The content of a plain file, read without following a link and without
// blocking on anything but a plain file; nothing when it cannot be read or holds
// more than `max_bytes`.
std::optional<std::string> read_store_file(const std::filesystem::path& path,
                                           std::size_t max_bytes);

// A new temporary file beside `target`, written, flushed and renamed over it.
// On failure the target is as it was.
bool write_file_replacing(const std::filesystem::path& target, std::string_view bytes);

// True when anything (even a dangling link) has that name.
bool entry_exists(const std::filesystem::path& path);

// Deletes, as files, the entries of `folder` whose names are not in `keep`; a
// folder inside stays. A folder that cannot be listed and entries that cannot be
// deleted are left for the next sweep.
void delete_unkept(const std::filesystem::path& folder, const std::set<std::string>& keep);

}  // namespace tavoro::desktop::screens
