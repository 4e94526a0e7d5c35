// Proposed names and chosen paths.
#include "desktop/files/chosen_path.hpp"

#include <optional>
#include <string>
#include <system_error>

#include "core/unicode_text.hpp"

namespace tavoro::desktop::files {
namespace {

// Refuses the control characters below 0x20 and from 0x7F to 0x9F, then the listed ASCII ones. The
// c < 0x80 test must come before the cast: U+012F would otherwise narrow to 0x2F and be judged as
// a slash.
bool is_forbidden_name_character(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  return c < 0x80 && kForbiddenNameCharacters.find(static_cast<char>(c)) != std::string_view::npos;
}

// The extension carries no dot, so the dot before it is checked apart. The size test keeps that
// index in range: with a three-letter extension, a five-byte name has its dot at index 1. Case
// must match.
bool has_kind_extension(std::string_view name, FileKind kind) {
  const std::string_view extension = file_kind_extension(kind);
  return name.size() > extension.size() && name.ends_with(extension) &&
         name[name.size() - extension.size() - 1] == '.';
}

// Something is there and it is not a plain file: a folder, a link, a device, a
// pipe or a socket. A failed look (nothing there) is no objection.
bool is_non_plain_entry(const std::filesystem::path& path) {
  std::error_code error;
  // The entry itself: a link is looked at, never followed.
  const std::filesystem::file_status entry = std::filesystem::symlink_status(path, error);
  if (error) return false;
  return entry.type() != std::filesystem::file_type::regular;
}

// Resolves links and dot segments, which needs the folder to exist. A missing folder, a failed
// look or something other than a folder gives no value.
std::optional<std::filesystem::path> canonical_folder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::path resolved = std::filesystem::canonical(folder, error);
  if (error || !std::filesystem::is_directory(resolved, error) || error) return std::nullopt;
  return resolved;
}

}  // namespace

// next_code_point moves pos forward, and the first malformed sequence ends the check. An empty
// name passes.
bool is_unicode_name(std::string_view name) {
  std::size_t pos = 0;
  while (pos < name.size()) {
    if (!core::next_code_point(name, pos)) return false;
  }
  return true;
}

DesktopStatus check_suggested_name(std::string_view name, FileKind kind) {
  // The limit counts bytes, so a character outside ASCII uses up more than one.
  if (name.empty() || name.size() > kMaxSuggestedNameBytes || name.front() == '.') {
    return fail(DesktopErrorCode::InvalidInput);
  }
  std::size_t pos = 0;
  while (pos < name.size()) {
    const std::optional<char32_t> c = core::next_code_point(name, pos);
    if (!c || is_forbidden_name_character(*c)) return fail(DesktopErrorCode::InvalidInput);
  }
  if (!has_kind_extension(name, kind)) return fail(DesktopErrorCode::InvalidInput);
  return {};
}

DesktopResult<std::filesystem::path> check_chosen_path(const std::filesystem::path& chosen,
                                                       FileKind kind) {
  // System calls end a path at the first NUL, so the extension checked below could belong to text
  // the system never reads.
  if (chosen.native().find('\0') != std::string::npos) return fail(DesktopErrorCode::InvalidInput);
  const std::string wanted_extension = "." + std::string(file_kind_extension(kind));
  if (chosen.extension().native() != wanted_extension) {
    return fail(DesktopErrorCode::InvalidInput);
  }
  // Looked at before any resolving, so a link is refused as a link. An existing plain file passes.
  if (is_non_plain_entry(chosen)) return fail(DesktopErrorCode::PermissionDenied);
  if (!chosen.has_parent_path()) return fail(DesktopErrorCode::InvalidInput);
  const std::optional<std::filesystem::path> folder = canonical_folder(chosen.parent_path());
  if (!folder) return fail(DesktopErrorCode::FileAccess);
  const std::filesystem::path name = chosen.filename();
  if (name.empty() || name == "." || name == "..") return fail(DesktopErrorCode::InvalidInput);
  // Only the folder is resolved; the name is kept as chosen. If /out links to /data/out,
  // /out/a.pdf becomes /data/out/a.pdf.
  return *folder / name;
}

}  // namespace tavoro::desktop::files
