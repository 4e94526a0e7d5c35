// A program update's package and laying it over the program's own folder. The
// package is a plain POSIX tar archive (ustar) of the program's folder, read here
// rather than by an outside tool, so that nothing in it can name a place outside
// that folder: only regular files and folders under relative names are taken.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/lib/desktop_error.hpp"

namespace tavoro::desktop {

struct PackageEntry {
  std::string path;  // relative, "/"-separated, no "." or ".." parts
  bool folder = false;
  bool executable = false;
  std::string_view content;  // a view into the package's bytes
};

inline constexpr std::string_view kPackageUnreadable =
    "The downloaded update is not a package Tavoro can install.";
inline constexpr std::string_view kPackageWithoutProgram =
    "The downloaded update does not hold the Tavoro program.";
inline constexpr std::string_view kInstallFailed =
    "Tavoro could not install the update. The version you have is unchanged.";

// The entries of a package, in its order; refused whole when any header is
// damaged, names a place outside the folder, or holds anything but a file or a
// folder (a link, a device).
DesktopResult<std::vector<PackageEntry>> read_update_package(std::string_view package);

// Lays the package over `program_folder`: every file is written beside the rest
// under a temporary name first, then each replaces its old copy by one rename,
// so a reader sees the old file or the new one. Files the package does not carry
// stay. The package must carry `executable_name` as an executable file. On a
// failure every file already replaced is put back.
DesktopStatus install_update_package(const std::vector<PackageEntry>& entries,
                                     const std::filesystem::path& program_folder,
                                     std::string_view executable_name);

}  // namespace tavoro::desktop
