// The checks between the web page's wishes, the native dialog and a grant: the
// file name the page may propose, and the path the user chose, which becomes the
// grant's path only when it names a plain file of the right kind in a real folder.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "desktop/files/file_kind.hpp"
#include "desktop/lib/desktop_error.hpp"

namespace tavoro::desktop::files {

inline constexpr std::size_t kMaxSuggestedNameBytes = 180;
// Characters no proposed name may hold, besides controls (below U+0020 and
// U+007F to U+009F).
inline constexpr std::string_view kForbiddenNameCharacters = "/\\:*?\"<>|";

// 1 to 180 bytes of UTF-8, not starting with ".", none of the characters above,
// ending in "." and the kind's extension, letter case included. INVALID_INPUT
// otherwise.
DesktopStatus check_suggested_name(std::string_view name, FileKind kind);

// The grant path for a dialog's answer: the extension must be the kind's (letter
// case included); what exists there must not be a folder, a link or any other
// non-plain file (PERMISSION_DENIED), while nothing there is fine (a new file in
// a save dialog); the folder part must resolve to an existing folder with links
// followed (FILE_ACCESS otherwise). Answers the canonical folder joined with the
// file name. A path holding a NUL byte is INVALID_INPUT: the system would read
// only the part before it.
DesktopResult<std::filesystem::path> check_chosen_path(const std::filesystem::path& chosen,
                                                       FileKind kind);

// Whether a file name is valid UTF-8 (it is handed to the web page as text).
bool is_unicode_name(std::string_view name);

}  // namespace tavoro::desktop::files
