// The window geometry file: size, position and maximised state of each window by
// label, kept as JSON in ".window-state.json" of the configuration folder. A file
// that cannot be read, or an entry that is not sound, is ignored.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tavoro::desktop::platform {

inline constexpr std::string_view kWindowStateFileName = ".window-state.json";
// Sizes beyond this are not a window anyone had; such an entry is ignored.
inline constexpr std::uint32_t kMaxWindowSide = 100'000;

struct WindowGeometry {
  std::uint32_t width = 0;  // logical pixels, the size when not maximised
  std::uint32_t height = 0;
  std::optional<std::pair<std::int32_t, std::int32_t>> position;
  bool maximized = false;

  bool operator==(const WindowGeometry&) const = default;
};

using GeometryTable = std::map<std::string, WindowGeometry, std::less<>>;

GeometryTable parse_geometry(std::string_view json_text);
std::string serialize_geometry(const GeometryTable& table);

// An empty table when the file is missing or unreadable.
GeometryTable load_geometry(const std::filesystem::path& file);
// Writes through a temporary file beside it, so a reader sees the old or the
// new table whole; creates the folder when missing.
bool save_geometry(const std::filesystem::path& file, const GeometryTable& table);

}  // namespace tavoro::desktop::platform
