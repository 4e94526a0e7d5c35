// Bounded reads, atomic writes and sweeping within the bundle store's folder.
#include "desktop/screens/store_files.hpp"

#include <cstdint>
#include <span>
#include <system_error>

#include "core/sha256.hpp"
#include "desktop/platform/file_io.hpp"
#include "desktop/platform/temp_file.hpp"

namespace tavoro::desktop::screens {

std::string sha256_hex(std::string_view bytes) {
  return core::to_hex_lower(core::sha256(bytes));
}

bool object_matches(std::string_view bytes, const Entry& entry) {
  return bytes.size() == entry.size && sha256_hex(bytes) == entry.sha256;
}

std::optional<std::string> read_store_file(const std::filesystem::path& path,
                                           std::size_t max_bytes) {
  const auto fd = platform::open_for_reading_no_follow(path);
  if (!fd) return std::nullopt;
  const auto facts = platform::open_file_facts(fd->get());
  if (!facts || !facts->plain_file) return std::nullopt;
  // One byte past the limit tells a file that is too long from one that fits.
  auto bytes =
      platform::read_at_most(fd->get(), max_bytes + 1, static_cast<std::size_t>(facts->size));
  if (!bytes || bytes->size() > max_bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

bool write_file_replacing(const std::filesystem::path& target, std::string_view bytes) {
  auto temp = platform::TempFile::create_in(target.parent_path());
  if (!temp) return false;
  const std::span<const std::uint8_t> content(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                              bytes.size());
  return temp->write_all(content).has_value() && temp->sync().has_value() &&
         temp->persist(target).has_value();
}

bool entry_exists(const std::filesystem::path& path) {
  std::error_code error;
  // The link's own entry, not what it points to.
  (void)std::filesystem::symlink_status(path, error);
  return !error;
}

void delete_unkept(const std::filesystem::path& folder, const std::set<std::string>& keep) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return;
  for (const std::filesystem::directory_iterator end; entries != end; entries.increment(error)) {
    if (error) return;
    // Names are compared as bytes, so names that are not valid Unicode go too.
    const std::filesystem::path& path = entries->path();
    if (!keep.contains(path.filename().native())) (void)platform::remove_file(path);
  }
}

}  // namespace tavoro::desktop::screens
