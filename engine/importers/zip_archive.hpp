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
// Bytes inflated from the parts of one workbook that hold no cells (its workbook,
// relations, styles and shared strings), all together: what the cell budget
// cannot bound.
inline constexpr std::size_t kMaxInflatedBytes = 67'108'864;  // 64 MiB
// A sheet's part inflates to at most this many bytes for each cell the budget has
// left, so the cell budget bounds a sheet's markup as it bounds its cells: a sheet
// of the budget's narrow cells, each with its reference, style and type, is read,
// and one of nothing but markup stops at the same count.
inline constexpr std::size_t kMaxSheetBytesPerCell = 64;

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
