// Reads a program update's ustar archive and lays its files over the program's
// folder, one rename a file, putting back what it replaced when a step fails.
#include "desktop/lib/update_package.hpp"

#include <algorithm>
#include <cstdint>
#include <set>
#include <system_error>

#include "desktop/platform/temp_file.hpp"

namespace tavoro::desktop {
namespace {

constexpr std::size_t kBlock = 512;
// The folder inside the program's folder where new files wait and old ones are kept
// until the install is done; it is the installer's own and is emptied each time.
constexpr std::string_view kWorkFolder = ".tavoro-update";

std::unexpected<DesktopError> unreadable() {
  return std::unexpected(
      DesktopError{DesktopErrorCode::Unavailable, std::string(kPackageUnreadable)});
}

std::unexpected<DesktopError> install_failed() {
  return std::unexpected(DesktopError{DesktopErrorCode::FileAccess, std::string(kInstallFailed)});
}

// A NUL-terminated (or full-width) text field of a header.
std::string_view field(std::string_view header, std::size_t at, std::size_t width) {
  const std::string_view raw = header.substr(at, width);
  // Without a NUL, find() gives npos and the minimum keeps the full width.
  return raw.substr(0, std::min(raw.find('\0'), raw.size()));
}

// An octal number field, padded with spaces or NULs.
std::optional<std::uint64_t> octal(std::string_view header, std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  bool digits = false;
  for (const char c : header.substr(at, width)) {
    if (c == ' ' || c == '\0') {
      if (digits) break;
      continue;
    }
    if (c < '0' || c > '7' || value > (UINT64_MAX >> 3)) return std::nullopt;
    value = value * 8 + static_cast<std::uint64_t>(c - '0');
    digits = true;
  }
  if (!digits) return std::nullopt;
  return value;
}

// The sum covers all 512 header bytes, with the checksum field itself counted as eight spaces,
// since its digits cannot be part of their own sum. The header must be a full block.
bool checksum_holds(std::string_view header) {
  const auto stored = octal(header, 148, 8);
  std::uint64_t sum = 0;
  for (std::size_t at = 0; at < kBlock; ++at) {
    sum += (at >= 148 && at < 156) ? static_cast<unsigned char>(' ')
                                   : static_cast<unsigned char>(header[at]);
  }
  return stored && *stored == sum;
}

// A name the folder can hold: relative, and every part a plain name.
bool plain_relative(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

bool zero_block(std::string_view block) {
  return std::ranges::all_of(block, [](char c) { return c == '\0'; });
}

}  // namespace

// Walks the archive block by block until the first zero block, and refuses the whole package at
// the first entry it cannot accept. `at` never passes the package size at the top of the loop, so
// the subtraction there cannot wrap. An archive that ends without a zero block, or holds no
// entries, is unreadable.
DesktopResult<std::vector<PackageEntry>> read_update_package(std::string_view package) {
  std::vector<PackageEntry> entries;
  std::set<std::string, std::less<>> seen;
  std::size_t at = 0;
  while (true) {
    if (package.size() - at < kBlock) return unreadable();
    const std::string_view header = package.substr(at, kBlock);
    at += kBlock;
    if (zero_block(header)) break;
    if (!checksum_holds(header) || !field(header, 257, 6).starts_with("ustar")) return unreadable();
    const char type = header[156];
    const bool folder = type == '5';
    // '0' and a NUL both mark a regular file. Links, devices and extension headers are refused.
    if (!folder && type != '0' && type != '\0') return unreadable();
    std::string path(field(header, 345, 155));
    if (!path.empty()) path += '/';
    path += field(header, 0, 100);
    while (folder && path.ends_with('/')) path.pop_back();
    const auto size = octal(header, 124, 12);
    const auto mode = octal(header, 100, 8);
    // The size is compared with the bytes left before the content is cut out. insert() comes last
    // and fails on a repeated path; as folders have lost their final slash, a folder "a/" and a
    // file "a" also collide.
    if (!plain_relative(path) || !size || !mode || (folder && *size != 0) ||
        *size > package.size() - at || !seen.insert(path).second) {
      return unreadable();
    }
    entries.push_back(PackageEntry{.path = std::move(path),
                                   .folder = folder,
                                   .executable = (*mode & 0100) != 0,
                                   .content = package.substr(at, *size)});
    // Content is padded to whole blocks: 15 bytes advance by 512, 513 by 1024, and 0 by nothing.
    at += (*size + kBlock - 1) / kBlock * kBlock;
    if (at > package.size()) return unreadable();
  }
  if (entries.empty()) return unreadable();
  return entries;
}

namespace {

struct Replaced {
  std::filesystem::path target;
  std::optional<std::filesystem::path> backup;  // nothing: the file is new
};

// Installs in three passes: write every new file into the work folder, create the needed folders,
// then swap files by rename. A failure in the first two passes leaves the existing files
// untouched; one in the third is undone through replaced_. The work folder lies inside the
// program's folder to keep the renames short moves within it.
class Installer {
 public:
  Installer(const std::filesystem::path& folder) : folder_(folder), work_(folder / kWorkFolder) {}

  // The backups live in this folder too, so put_back() has to run before the installer is
  // destroyed.
  ~Installer() {
    std::error_code ignored;
    std::filesystem::remove_all(work_, ignored);
  }

  DesktopStatus run(const std::vector<PackageEntry>& entries) {
    std::error_code error;
    std::filesystem::remove_all(work_, error);
    // create_directory() makes one level only, so a missing program folder fails here.
    if (error || !std::filesystem::create_directory(work_, error) || error) return install_failed();
    std::vector<std::filesystem::path> staged;
    for (const PackageEntry& entry : entries) {
      if (entry.folder) {
        // An empty path holds the folder's place, so that staged[index] belongs to entries[index].
        staged.emplace_back();
        continue;
      }
      auto file = stage(entry, staged.size());
      if (!file) return std::unexpected(file.error());
      staged.push_back(std::move(*file));
    }
    for (const PackageEntry& entry : entries) {
      const auto parent =
          entry.folder ? folder_ / entry.path : (folder_ / entry.path).parent_path();
      std::filesystem::create_directories(parent, error);
      if (error || !std::filesystem::is_directory(parent)) return install_failed();
    }
    for (std::size_t index = 0; index < entries.size(); ++index) {
      if (entries[index].folder) continue;
      if (!replace(folder_ / entries[index].path, staged[index], index)) {
        put_back();
        return install_failed();
      }
    }
    return {};
  }

 private:
  // Writes and syncs the content under a temporary name, then gives it its final staged name, such
  // as "new-0". Only the executable bit of the package's mode counts: files get 0755 or 0644.
  DesktopResult<std::filesystem::path> stage(const PackageEntry& entry, std::size_t index) {
    auto file = platform::TempFile::create_in(work_);
    const auto target = work_ / ("new-" + std::to_string(index));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(entry.content.data());
    if (!file || !file->write_all({bytes, entry.content.size()}) || !file->sync() ||
        !file->persist(target)) {
      return install_failed();
    }
    using std::filesystem::perms;
    const perms mode = entry.executable ? perms::owner_all | perms::group_read | perms::group_exec |
                                              perms::others_read | perms::others_exec
                                        : perms::owner_read | perms::owner_write |
                                              perms::group_read | perms::others_read;
    std::error_code error;
    std::filesystem::permissions(target, mode, error);
    if (error) return install_failed();
    return target;
  }

  bool replace(const std::filesystem::path& target, const std::filesystem::path& staged,
               std::size_t index) {
    std::error_code error;
    // symlink_status() does not follow a link, so a link at the target is itself moved aside and
    // not the file it points to.
    const auto status = std::filesystem::symlink_status(target, error);
    Replaced done{target, std::nullopt};
    if (!error && std::filesystem::exists(status)) {
      if (std::filesystem::is_directory(status)) return false;
      done.backup = work_ / ("old-" + std::to_string(index));
      std::filesystem::rename(target, *done.backup, error);
      if (error) return false;
    }
    std::filesystem::rename(staged, target, error);
    if (error) {
      // This file is not in replaced_ yet, so put_back() would miss it; its backup is returned
      // here.
      if (done.backup) std::filesystem::rename(*done.backup, target, error);
      return false;
    }
    replaced_.push_back(std::move(done));
    return true;
  }

  // Undoes the finished swaps, newest first: a file with a backup gets it back, and a file that
  // was new is removed.
  void put_back() {
    for (auto it = replaced_.rbegin(); it != replaced_.rend(); ++it) {
      std::error_code ignored;
      if (it->backup) {
        std::filesystem::rename(*it->backup, it->target, ignored);
      } else {
        std::filesystem::remove(it->target, ignored);
      }
    }
  }

  std::filesystem::path folder_;
  std::filesystem::path work_;
  std::vector<Replaced> replaced_;
};

}  // namespace

// Both checks come before anything on disk changes. The program must be a file with its executable
// bit set, at exactly executable_name. Entries in the work folder are refused because that folder
// is deleted at the end; a name such as ".tavoro-update-x" is still allowed.
DesktopStatus install_update_package(const std::vector<PackageEntry>& entries,
                                     const std::filesystem::path& program_folder,
                                     std::string_view executable_name) {
  const bool carries_program = std::ranges::any_of(entries, [&](const PackageEntry& entry) {
    return !entry.folder && entry.executable && entry.path == executable_name;
  });
  if (!carries_program) {
    return std::unexpected(
        DesktopError{DesktopErrorCode::Unavailable, std::string(kPackageWithoutProgram)});
  }
  for (const PackageEntry& entry : entries) {
    if (entry.path == kWorkFolder || entry.path.starts_with(std::string(kWorkFolder) + "/")) {
      return unreadable();
    }
  }
  Installer installer(program_folder);
  return installer.run(entries);
}

}  // namespace tavoro::desktop
