// ZIP archives and DEFLATE with limits (see zip_archive.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "importers/importers.hpp"

namespace tavoro::importers {

inline constexpr std::size_t kMaxZipEntries = 4'096;
// Bytes inflated from one workbook, all its parts together.
inline constexpr std::size_t kMaxInflatedBytes = 67'108'864;  // 64 MiB

struct ZipEntry {
  std::string name;
  std::uint32_t method = 0;
  std::size_t compressed_size = 0;
  std::size_t size = 0;
  std::size_t local_header = 0;
};

// The central directory; more than kMaxZipEntries entries is too large to read.
Result<std::vector<ZipEntry>> zip_entries(std::span<const std::uint8_t> bytes);
// One entry's bytes, stored or deflated; `budget` is what may still be inflated
// and shrinks by what this entry took.
Result<std::string> zip_read(std::span<const std::uint8_t> bytes, const ZipEntry& entry,
                             std::size_t& budget);

}  // namespace tavoro::importers
