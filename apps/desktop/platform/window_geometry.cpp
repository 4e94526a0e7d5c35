// Reading and writing the window geometry file.
#include "desktop/platform/window_geometry.hpp"

#include <unistd.h>

#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/json.hpp"

namespace tavoro::desktop::platform {
namespace {

using Json = nlohmann::ordered_json;

std::optional<std::uint32_t> side(const Json& entry, std::string_view name) {
  const auto found = entry.find(name);
  // The parser marks only integers without a minus sign as unsigned, so -5, 900.0 and "900" are
  // turned away here and get never has to convert.
  if (found == entry.end() || !found->is_number_unsigned()) return std::nullopt;
  const auto value = found->get<std::uint64_t>();
  // Compared in 64 bits before narrowing: 4294968196 would otherwise wrap to a plausible 900.
  if (value == 0 || value > kMaxWindowSide) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

std::optional<std::int32_t> coordinate(const Json& entry, std::string_view name) {
  const auto found = entry.find(name);
  // Unlike a side, a coordinate may be negative, as for a window partly off the left edge; this
  // test accepts integers of either sign.
  if (found == entry.end() || !found->is_number_integer()) return std::nullopt;
  const auto value = found->get<std::int64_t>();
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

std::optional<WindowGeometry> read_entry(const Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  const auto width = side(entry, "width");
  const auto height = side(entry, "height");
  const auto maximized = entry.find("maximized");
  // Size and maximised state are required, so lacking one of them drops the whole entry. The
  // position read below is optional.
  if (!width || !height || maximized == entry.end() || !maximized->is_boolean()) {
    return std::nullopt;
  }
  WindowGeometry geometry{*width, *height, std::nullopt, maximized->get<bool>()};
  const auto x = coordinate(entry, "x");
  const auto y = coordinate(entry, "y");
  // A position needs both halves: an entry with x 5 and no y keeps its size but gets no position.
  if (x && y) geometry.position = std::pair{*x, *y};
  return geometry;
}

}  // namespace

GeometryTable parse_geometry(std::string_view json_text) {
  GeometryTable table;
  const Json root = core::parse_json(json_text);
  if (root.is_discarded() || !root.is_object()) return table;
  for (const auto& [label, entry] : root.items()) {
    // An unsound entry is skipped on its own, and the other windows keep theirs.
    if (auto geometry = read_entry(entry)) table.emplace(label, *geometry);
  }
  return table;
}

std::string serialize_geometry(const GeometryTable& table) {
  Json root = Json::object();
  // The table is sorted by label and the ordered JSON keeps insertion order, so equal tables give
  // identical text.
  for (const auto& [label, geometry] : table) {
    Json entry = {{"width", geometry.width}, {"height", geometry.height}};
    // Both coordinates are written or neither, which matches what read_entry accepts as a
    // position.
    if (geometry.position) {
      entry["x"] = geometry.position->first;
      entry["y"] = geometry.position->second;
    }
    entry["maximized"] = geometry.maximized;
    root[label] = std::move(entry);
  }
  return root.dump(2);
}

GeometryTable load_geometry(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A first start without a file looks the same to the caller as a file with no usable entry.
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return parse_geometry(text.str());
}

bool save_geometry(const std::filesystem::path& file, const GeometryTable& table) {
  std::error_code error;
  // A folder that already exists is not an error.
  std::filesystem::create_directories(file.parent_path(), error);
  if (error) return false;
  // The temporary file sits in the target's own folder so that the rename stays within one file
  // system. The process id keeps two running programs from writing to the same temporary file.
  std::filesystem::path temporary = file;
  temporary += ".tmp-" + std::to_string(::getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << serialize_geometry(table);
    // Closing flushes the buffer, so a full disk shows in the stream's state before the rename.
    // Checked without it, a write still in the buffer would pass as done.
    out.close();
    if (!out) {
      std::filesystem::remove(temporary, error);
      return false;
    }
  }
  // On POSIX the rename replaces an existing file in one step, and it comes only after the new
  // content was written and closed.
  std::filesystem::rename(temporary, file, error);
  if (error) std::filesystem::remove(temporary, error);
  return !error;
}

}  // namespace tavoro::desktop::platform
