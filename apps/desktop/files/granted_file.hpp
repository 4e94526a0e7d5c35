// The disk work behind a used grant: reading a chosen file whole, and replacing
// one in a single step through a temporary file in the same folder. Both run as
// blocking jobs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include "desktop/lib/desktop_error.hpp"
#include "desktop/platform/file_io.hpp"
#include "desktop/platform/random_source.hpp"

namespace tavoro::desktop::files {

// 50 MiB: the largest file read or written, held whole in memory.
inline constexpr std::size_t kMaxFileBytes = 52'428'800;

// Opens the path without following a final link; a link, a folder or anything
// but a plain file is PERMISSION_DENIED, an open or read failure FILE_ACCESS, and
// more than kMaxFileBytes (by its size, or by what arrives while reading, should
// it grow) TOO_LARGE. Never reads more than kMaxFileBytes + 1 bytes.
DesktopResult<platform::Bytes> read_granted_file(const std::filesystem::path& path);

// TOO_LARGE above kMaxFileBytes; INVALID_INPUT for a path without a folder; any
// failure to create, write, flush or rename the temporary file FILE_ACCESS, after
// which the target is as it was and the temporary file is gone.
DesktopStatus write_granted_file(const std::filesystem::path& path,
                                 std::span<const std::uint8_t> body,
                                 platform::RandomSource& random = platform::secure_random());

}  // namespace tavoro::desktop::files
