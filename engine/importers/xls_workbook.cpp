// XLS workbooks: the compound file (sectors chained through the allocation
// table, every chain bounded and checked for loops) and the BIFF8 records of its
// Workbook stream: shared strings across CONTINUE records, labels, numbers, RK
// numbers, formula results, and dates by their cell format.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "core/result.hpp"
#include "importers/reading.hpp"
#include "importers/spreadsheet.hpp"

namespace tavoro::importers {
namespace {

// Turns the raw bytes of an XLS file into sheets of text cells. read_xls opens the container,
// copies the workbook stream out of its scattered sectors into one string, reads the workbook-wide
// records, then walks each sheet from the offset those records gave. The order matters: cells
// refer by index to the shared strings and cell formats, so Globals has to be complete before
// read_sheet runs. Failures travel up as error results, and one failing sheet fails the whole
// workbook. A single CellBudget is spent across all the sheets.
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
// The header's own slots for allocation table sectors start at 0x4C, and 109 of them at four bytes
// each end exactly at byte 512, the minimum size open() accepts.
constexpr std::size_t kHeaderDifat = 109;
constexpr std::size_t kDirectoryEntryBytes = 128;
constexpr std::size_t kMiniSectorBytes = 64;
constexpr std::size_t kMaxRecordBytes = 8'224;

using Bytes = std::span<const std::uint8_t>;

std::uint32_t le16(Bytes b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8U);
}
std::uint32_t le32(Bytes b, std::size_t at) {
  return le16(b, at) | (le16(b, at + 2) << 16U);
}

// Returns the bare std::unexpected, so the same call converts to a Status or to a Result of
// whatever type the caller returns.
auto unreadable() {
  return std::unexpected(core::invalid_input(kUnreadableSpreadsheet));
}

// Holds a view of the file, not a copy, so the caller's bytes must outlive it. open() has to
// succeed before workbook_stream() is called, because the sector size, the allocation table and
// the start sectors are still defaults until then.
class CompoundFile {
 public:
  explicit CompoundFile(Bytes bytes) : bytes_(bytes) {}

  core::Status open() {
    if (bytes_.size() < 512) return unreadable();
    // The sector size is stored as a power of two: 9 gives 512 bytes and 12 gives 4096. Other
    // values are refused.
    const std::uint32_t shift = le16(bytes_, 0x1E);
    if (shift != 9 && shift != 12) return unreadable();
    sector_ = std::size_t{1} << shift;
    sectors_ = bytes_.size() / sector_ - 1;
    const std::size_t fat_sectors = le32(bytes_, 0x2C);
    directory_start_ = le32(bytes_, 0x30);
    mini_cutoff_ = le32(bytes_, 0x38);
    mini_fat_start_ = le32(bytes_, 0x3C);
    if (fat_sectors > sectors_) return unreadable();
    std::vector<std::uint32_t> fat_list;
    for (std::size_t i = 0; i < kHeaderDifat && fat_list.size() < fat_sectors; ++i) {
      fat_list.push_back(le32(bytes_, 0x4C + i * 4));
    }
    std::uint32_t difat = le32(bytes_, 0x44);
    std::size_t hops = 0;
    const std::size_t per_sector = sector_ / 4 - 1;
    // Sectors beyond the header's 109 are listed in linked sectors whose last slot holds the
    // number of the next one. With 512-byte sectors each carries 127 entries, so a table of 300
    // sectors takes 109 from the header, 127 from the first linked sector and 64 from the second.
    while (fat_list.size() < fat_sectors) {
      if (difat >= sectors_ || ++hops > sectors_) return unreadable();
      const std::size_t at = offset(difat);
      for (std::size_t i = 0; i < per_sector && fat_list.size() < fat_sectors; ++i) {
        fat_list.push_back(le32(bytes_, at + i * 4));
      }
      difat = le32(bytes_, at + per_sector * 4);
    }
    // The order of fat_list is the order of the table: entry n of fat_ must describe sector n, so
    // the sectors are appended in the sequence they were listed.
    for (const std::uint32_t sector : fat_list) {
      if (sector >= sectors_) return unreadable();
      const std::size_t at = offset(sector);
      for (std::size_t i = 0; i < sector_ / 4; ++i) fat_.push_back(le32(bytes_, at + i * 4));
    }
    return {};
  }

  // The sectors of a chain, refused when it leaves the file or comes back on itself.
  core::Result<std::vector<std::uint32_t>> chain(std::uint32_t start,
                                                 const std::vector<std::uint32_t>& table,
                                                 std::size_t limit) const {
    std::vector<std::uint32_t> sectors;
    std::vector<bool> seen(table.size(), false);
    std::uint32_t at = start;
    while (at != kEndOfChain) {
      // The table and the limit are checked separately because table sectors are filled whole: a
      // file of 40 sectors still has 128 entries in a 512-byte table sector, and entries 40 to 127
      // name nothing in the file. A start equal to kEndOfChain skips the loop and gives an empty
      // chain.
      if (at == kFreeSector || at >= table.size() || at >= limit || seen[at]) return unreadable();
      seen[at] = true;
      sectors.push_back(at);
      at = table[at];
    }
    return sectors;
  }

  // Copies whole sectors until size is covered, then cuts the padding of the last one. A chain too
  // short for the declared size is an error, not a shorter stream.
  core::Result<std::string> stream(std::uint32_t start, std::size_t size) const {
    const std::vector<std::uint32_t> sectors = TAVORO_TRY(chain(start, fat_, sectors_));
    std::string out;
    for (const std::uint32_t sector : sectors) {
      out.append(reinterpret_cast<const char*>(bytes_.data() + offset(sector)), sector_);
      if (out.size() >= size) break;
    }
    if (out.size() < size) return unreadable();
    out.resize(size);
    return out;
  }

  core::Result<std::string> workbook_stream() const {
    const std::string directory = TAVORO_TRY(stream_all(directory_start_));
    const Bytes dir(reinterpret_cast<const std::uint8_t*>(directory.data()), directory.size());
    std::optional<std::pair<std::uint32_t, std::size_t>> root;
    std::optional<std::pair<std::uint32_t, std::size_t>> book;
    for (std::size_t at = 0; at + kDirectoryEntryBytes <= dir.size(); at += kDirectoryEntryBytes) {
      // The length counts bytes, terminator included. The name field is 64 bytes wide and the
      // length sits right behind it, so a larger value is capped to keep the loop from reading
      // other fields as letters.
      const std::size_t name_bytes = std::min<std::size_t>(le16(dir, at + 0x40), 64);
      std::string name;
      for (std::size_t i = 0; i + 1 < name_bytes; i += 2) {
        const std::uint32_t unit = le16(dir, at + i);
        if (unit == 0) break;
        // Only ASCII names are compared below, so any other unit becomes '?', which cannot match
        // either name.
        name += unit < 0x80 ? static_cast<char>(unit) : '?';
      }
      const std::uint8_t type = dir[at + 0x42];
      const std::uint32_t start = le32(dir, at + 0x74);
      const std::size_t size = le32(dir, at + 0x78);
      // Type 5 is the root entry, whose data holds the mini stream; type 2 is an ordinary stream.
      // The first stream with either name wins.
      if (type == 5) root = std::make_pair(start, size);
      if (type == 2 && (name == "Workbook" || name == "Book") && !book)
        book = std::make_pair(start, size);
    }
    if (!book || book->second > bytes_.size()) return unreadable();
    // The cutoff comes from the header. With 4096, a stream of 5000 bytes is read through the main
    // table, while one of 3000 goes through the mini table as 47 pieces of 64 bytes, 3008 in all,
    // cut back to 3000.
    if (book->second >= mini_cutoff_) return stream(book->first, book->second);
    // A small stream lives in the mini stream, 64-byte sectors inside the root's data.
    if (!root || root->second > bytes_.size()) return unreadable();
    const std::string mini = TAVORO_TRY(stream(root->first, root->second));
    const std::string mini_fat_bytes = TAVORO_TRY(stream_all(mini_fat_start_));
    std::vector<std::uint32_t> mini_fat;
    const Bytes mf(reinterpret_cast<const std::uint8_t*>(mini_fat_bytes.data()),
                   mini_fat_bytes.size());
    for (std::size_t i = 0; i + 4 <= mf.size(); i += 4) mini_fat.push_back(le32(mf, i));
    // Here the numbers count 64-byte pieces of the mini stream, so the limit is how many whole
    // pieces it has. This keeps each append below inside mini.
    const std::vector<std::uint32_t> sectors =
        TAVORO_TRY(chain(book->first, mini_fat, mini.size() / kMiniSectorBytes));
    std::string out;
    for (const std::uint32_t sector : sectors)
      out.append(mini, sector * kMiniSectorBytes, kMiniSectorBytes);
    if (out.size() < book->second) return unreadable();
    out.resize(book->second);
    return out;
  }

 private:
  // The header takes the place of one sector, hence the plus one: with 512-byte sectors, sector 0
  // starts at byte 512 and sector 3 at 2048.
  std::size_t offset(std::uint32_t sector) const { return (std::size_t{sector} + 1) * sector_; }

  // For the directory and the mini table, which are read without a byte size: the chain alone
  // decides the length, so the result is a whole number of sectors. An absent chain gives an empty
  // string, not an error.
  core::Result<std::string> stream_all(std::uint32_t start) const {
    if (start == kEndOfChain) return std::string();
    const std::vector<std::uint32_t> sectors = TAVORO_TRY(chain(start, fat_, sectors_));
    std::string out;
    for (const std::uint32_t sector : sectors) {
      out.append(reinterpret_cast<const char*>(bytes_.data() + offset(sector)), sector_);
    }
    return out;
  }

  Bytes bytes_;
  std::size_t sector_ = 512;
  std::size_t sectors_ = 0;
  std::uint32_t directory_start_ = 0;
  std::size_t mini_cutoff_ = 4096;
  std::uint32_t mini_fat_start_ = kEndOfChain;
  std::vector<std::uint32_t> fat_;
};

// One record: data views the stream it was cut from, so it is valid only while that stream is, and
// next is where the following record's header begins.
struct Record {
  std::uint32_t type = 0;
  Bytes data;
  std::size_t next = 0;
};

// Each record starts with a 2-byte type and a 2-byte length. Returns nothing when the header or
// the data would pass the end of the stream; both record loops treat that as an unreadable file,
// so a stream must reach its EOF record.
std::optional<Record> record_at(Bytes stream, std::size_t at) {
  if (at + 4 > stream.size()) return std::nullopt;
  const std::size_t length = le16(stream, at + 2);
  if (length > kMaxRecordBytes || at + 4 + length > stream.size()) return std::nullopt;
  return Record{le16(stream, at), stream.subspan(at + 4, length), at + 4 + length};
}

// Appends characters as UTF-8. Narrow text holds one byte per character, taken as code points 0 to
// 255; wide text is UTF-16. The caller must have checked that count units fit in data from at.
void append_code_unit_text(std::string& out, Bytes data, std::size_t at, std::size_t count,
                           bool wide) {
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t cp = wide ? le16(data, at + i * 2) : data[at + i];
    if (wide && cp >= 0xD800 && cp <= 0xDBFF && i + 1 < count) {
      const std::uint32_t low = le16(data, at + (i + 1) * 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // A surrogate pair becomes one code point and uses up two units: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600, written as four bytes.
        cp = 0x10000 + ((cp - 0xD800) << 10U) + (low - 0xDC00);
        ++i;
      }
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6U));
      out += static_cast<char>(0x80 | (cp & 0x3FU));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12U));
      out += static_cast<char>(0x80 | ((cp >> 6U) & 0x3FU));
      out += static_cast<char>(0x80 | (cp & 0x3FU));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18U));
      out += static_cast<char>(0x80 | ((cp >> 12U) & 0x3FU));
      out += static_cast<char>(0x80 | ((cp >> 6U) & 0x3FU));
      out += static_cast<char>(0x80 | (cp & 0x3FU));
    }
  }
}

// A string inside one record: cch (8 or 16 bits), flags, characters.
std::optional<std::string> record_string(Bytes data, std::size_t at, bool short_count) {
  const std::size_t head = short_count ? 2 : 3;
  if (at + head > data.size()) return std::nullopt;
  const std::size_t count = short_count ? data[at] : le16(data, at);
  const std::uint8_t flags = data[at + head - 1];
  const bool wide = (flags & 1U) != 0;
  std::size_t start = at + head;
  // Optional fields sit between the flags and the characters: a 2-byte count of formatting runs
  // and a 4-byte size of extra data. They are stepped over, and what they describe follows the
  // characters, where it is ignored.
  if ((flags & 8U) != 0) start += 2;
  if ((flags & 4U) != 0) start += 4;
  if (start + count * (wide ? 2 : 1) > data.size()) return std::nullopt;
  std::string out;
  append_code_unit_text(out, data, start, count, wide);
  return out;
}

// The shared strings: the SST record and its CONTINUE records as one buffer with
// the places where each continuation begins (a string's characters that run into
// one start again with their own flags byte).
class SharedStrings {
 public:
  void add(Bytes part) {
    if (!data_.empty()) starts_.push_back(data_.size());
    data_.insert(data_.end(), part.begin(), part.end());
  }

  core::Result<std::vector<std::string>> read() {
    std::vector<std::string> strings;
    const Bytes d(data_.data(), data_.size());
    if (d.size() < 8) return strings;
    const std::size_t unique = le32(d, 4);
    std::size_t at = 8;
    // The declared count is only an upper bound; reading also stops when the data ends. Cells that
    // point past the strings found come out empty.
    for (std::size_t s = 0; s < unique && at < d.size(); ++s) {
      if (strings.size() >= kMaxFileCells)
        return std::unexpected(core::invalid_input(kTooLargeToRead));
      if (at + 3 > d.size()) return unreadable();
      std::size_t count = le16(d, at);
      std::uint8_t flags = d[at + 2];
      at += 3;
      std::size_t runs = 0;
      std::size_t ext = 0;
      if ((flags & 8U) != 0) {
        if (at + 2 > d.size()) return unreadable();
        runs = le16(d, at);
        at += 2;
      }
      if ((flags & 4U) != 0) {
        if (at + 4 > d.size()) return unreadable();
        ext = le32(d, at);
        at += 4;
      }
      std::string text;
      bool wide = (flags & 1U) != 0;
      // Takes as many characters as fit before the next boundary. For 10 narrow characters with 6
      // bytes left, the first pass takes 6, the second finds no room and reads the new flags byte,
      // and the last takes 4, which is 8 bytes if the new flags say wide. A string that ends
      // exactly on a boundary leaves the loop first, so the next string's header is not mistaken
      // for a flags byte.
      while (count > 0) {
        const std::size_t boundary = next_start(at);
        const std::size_t width = wide ? 2 : 1;
        const std::size_t room = (std::min(boundary, d.size()) - std::min(at, d.size())) / width;
        const std::size_t take = std::min(room, count);
        if (take == 0) {
          // No room is expected only exactly on a boundary. Anywhere else, half a wide character
          // is left over or the data has run out.
          if (at != boundary || at >= d.size()) return unreadable();
          wide = (d[at] & 1U) != 0;  // the continuation's own flags byte
          ++at;
          continue;
        }
        append_code_unit_text(text, d, at, take, wide);
        at += take * width;
        count -= take;
      }
      // The formatting runs, four bytes each, and the extra data follow the characters and must be
      // skipped to land on the next string.
      at += runs * 4 + ext;
      strings.push_back(std::move(text));
    }
    return strings;
  }

 private:
  std::size_t next_start(std::size_t at) const {
    const auto found = std::ranges::lower_bound(starts_, at);
    return found == starts_.end() ? data_.size() : *found;
  }

  std::vector<std::uint8_t> data_;
  std::vector<std::size_t> starts_;
};

// Unpacks a number squeezed into 32 bits. Bit 1 chooses a signed 30-bit integer over the top half
// of a double, and bit 0 divides by 100. 0xC0E7 has both set: shifted right by two it is 12345, so
// the value is 123.45. 0x3FF00000 has neither and is the double 1.0.
double rk_value(std::uint32_t rk) {
  double value = 0;
  if ((rk & 2U) != 0) {
    value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCU) << 32U;
    std::memcpy(&value, &bits, sizeof(value));
  }
  return (rk & 1U) != 0 ? value / 100 : value;
}

double double_at(Bytes data, std::size_t at) {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(data[at + i]) << (8U * i);
  double value = 0;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

// Whole numbers below 1e15 are printed without exponent or decimals, as 300000. The rest get 15
// significant digits, which hides binary rounding: 0.1 + 0.2 prints as 0.3. Infinity and NaN give
// an empty text.
std::string number_text(double value) {
  if (!std::isfinite(value)) return {};
  std::array<char, 40> buffer{};
  if (std::floor(value) == value && std::fabs(value) < 1e15) {
    std::snprintf(buffer.data(), buffer.size(), "%.0f", value);
  } else {
    std::snprintf(buffer.data(), buffer.size(), "%.15g", value);
  }
  return buffer.data();
}

// What the sheets need from the workbook part: date_xf is indexed by a cell's format index, and
// each sheet is paired with the stream offset of its first record.
struct Globals {
  std::vector<std::string> strings;
  std::vector<bool> date_xf;
  bool from_1904 = false;
  std::vector<std::pair<std::string, std::size_t>> sheets;
};

core::Result<Globals> read_globals(Bytes stream) {
  Globals globals;
  SharedStrings sst;
  std::map<std::uint32_t, bool> formats;
  std::vector<std::uint32_t> xf_formats;
  bool in_sst = false;
  std::size_t at = 0;
  std::size_t records = 0;
  for (;;) {
    const auto record = record_at(stream, at);
    if (!record) return unreadable();
    at = record->next;
    ++records;
    const Bytes d = record->data;
    if (records == 1 && record->type != 0x0809) return unreadable();
    // Other records can be continued too. Any record that is not CONTINUE closes the shared
    // strings, so a later continuation of something else is not added to them.
    if (record->type != 0x003C) in_sst = false;
    switch (record->type) {
      case 0x000A: {  // EOF
        // Strings and formats are resolved only here, once all their records have been collected,
        // so the order of FORMAT and XF records does not matter. A format defined in the file
        // takes precedence over the built-in meaning of its id.
        globals.strings = TAVORO_TRY(sst.read());
        for (const std::uint32_t id : xf_formats) {
          const auto custom = formats.find(id);
          globals.date_xf.push_back(custom != formats.end() ? custom->second
                                                            : is_builtin_date_format(id));
        }
        return globals;
      }
      case 0x002F:  // FILEPASS: the workbook is encrypted
        return unreadable();
      case 0x0022:
        if (d.size() >= 2) globals.from_1904 = le16(d, 0) == 1;
        break;
      case 0x041E:
        if (d.size() >= 2) {
          const auto code = record_string(d, 2, false);
          formats[le16(d, 0)] = code && is_date_format_code(*code);
        }
        break;
      case 0x00E0:
        if (d.size() >= 4) xf_formats.push_back(le16(d, 2));
        break;
      case 0x0085:
        // Byte 5 is the kind of sheet; only kind 0, a worksheet, is listed. A name that cannot be
        // read leaves the sheet in place with an empty name.
        if (d.size() >= 8 && d[5] == 0) {
          const auto name = record_string(d, 6, true);
          globals.sheets.emplace_back(name.value_or(std::string()), le32(d, 0));
        }
        break;
      case 0x00FC:
        sst.add(d);
        in_sst = true;
        break;
      case 0x003C:
        if (in_sst) sst.add(d);
        break;
      default:
        break;
    }
  }
}

// A sheet of this format has at most 65,536 rows, so the empty rows between its
// cells are kept as rows (each costs a cell of the budget); a row with cells costs
// its cells and no more, as a CSV line does.
core::Result<Rows> read_sheet(Bytes stream, std::size_t at, const Globals& globals,
                              CellBudget& budget) {
  Rows rows;
  // Grows the table to reach a cell, charging the budget before each resize so that a far-off cell
  // is refused before memory is taken. With 3 rows present, a cell at row 10, column 2 costs 7 for
  // the empty rows 3 to 9 and 3 for its own columns.
  const auto put = [&](std::size_t row, std::size_t column, std::string text) -> core::Status {
    TAVORO_TRY(budget.take_text(text.size()));
    if (row >= rows.size()) {
      TAVORO_TRY(budget.take(row - rows.size()));
      rows.resize(row + 1);
    }
    Row& cells = rows[row];
    if (column >= cells.size()) {
      TAVORO_TRY(budget.take(column + 1 - cells.size()));
      cells.resize(column + 1);
    }
    cells[column] = std::move(text);
    return {};
  };
  // A date format only asks for a date: when the serial does not convert, the cell falls back to
  // its plain number.
  const auto number = [&](double value, std::size_t xf) {
    if (xf < globals.date_xf.size() && globals.date_xf[xf]) {
      if (auto date = date_from_serial(value, globals.from_1904)) return std::move(*date);
    }
    return number_text(value);
  };
  const auto first = record_at(stream, at);
  if (!first || first->type != 0x0809) return unreadable();
  at = first->next;
  // The cell of a formula whose text result arrives in a later STRING record. It stays set across
  // other records in between.
  std::optional<std::pair<std::size_t, std::size_t>> pending_string;
  for (;;) {
    const auto record = record_at(stream, at);
    if (!record) return unreadable();
    at = record->next;
    const Bytes d = record->data;
    if (record->type == 0x000A) return rows;
    if (record->type == 0x0207 && pending_string) {  // STRING after a formula
      TAVORO_TRY(put(pending_string->first, pending_string->second,
                     record_string(d, 0, false).value_or(std::string())));
      pending_string.reset();
      continue;
    }
    if (d.size() < 6) continue;
    const std::size_t row = le16(d, 0);
    const std::size_t column = le16(d, 2);
    const std::size_t xf = le16(d, 4);
    switch (record->type) {
      case 0x00FD:
        if (d.size() >= 10) {
          const std::size_t index = le32(d, 6);
          TAVORO_TRY(
              put(row, column, index < globals.strings.size() ? globals.strings[index] : ""));
        }
        break;
      case 0x0204:
        TAVORO_TRY(put(row, column, record_string(d, 6, false).value_or(std::string())));
        break;
      case 0x0203:
        if (d.size() >= 14) TAVORO_TRY(put(row, column, number(double_at(d, 6), xf)));
        break;
      case 0x027E:
        if (d.size() >= 10) TAVORO_TRY(put(row, column, number(rk_value(le32(d, 6)), xf)));
        break;
      case 0x00BD: {
        if (d.size() < 12) break;
        const std::size_t last = le16(d, d.size() - 2);
        // Several numbers in neighbouring columns: from byte 4 come 6-byte pairs of format index
        // and RK value, and the last 2 bytes give the last column. An 18-byte record starting at
        // column 2 holds pairs at 4 and 10 for columns 2 and 3. Both the column and the byte limit
        // must hold, so a wrong last column cannot read beyond the pairs.
        for (std::size_t c = column, p = 4; c <= last && p + 6 <= d.size() - 2; ++c, p += 6) {
          TAVORO_TRY(put(row, c, number(rk_value(le32(d, p + 2)), le16(d, p))));
        }
        break;
      }
      case 0x0006:
        if (d.size() >= 14) {
          // Two 0xFF bytes at the top of the 8-byte result mean it is not a number, and byte 6
          // then tells its kind: 0 is text that follows, 1 a boolean in byte 8. Other kinds, such
          // as errors, store nothing.
          if (d[12] == 0xFF && d[13] == 0xFF) {
            if (d[6] == 0) pending_string = std::make_pair(row, column);
            if (d[6] == 1) TAVORO_TRY(put(row, column, d[8] != 0 ? "TRUE" : "FALSE"));
          } else {
            TAVORO_TRY(put(row, column, number(double_at(d, 6), xf)));
          }
        }
        break;
      case 0x0205:
        // Byte 7 tells a boolean from an error code; errors are left out.
        if (d.size() >= 8 && d[7] == 0) TAVORO_TRY(put(row, column, d[6] != 0 ? "TRUE" : "FALSE"));
        break;
      default:
        break;
    }
  }
}

}  // namespace

Result<std::vector<Sheet>> read_xls(std::span<const std::uint8_t> bytes) {
  CompoundFile file(bytes);
  TAVORO_TRY(file.open());
  const std::string workbook = TAVORO_TRY(file.workbook_stream());
  // A view into workbook, which must stay alive until the last sheet is read.
  const Bytes stream(reinterpret_cast<const std::uint8_t*>(workbook.data()), workbook.size());
  const Globals globals = TAVORO_TRY(read_globals(stream));
  std::vector<Sheet> sheets;
  CellBudget budget;
  for (const auto& [name, offset] : globals.sheets) {
    Rows rows = TAVORO_TRY(read_sheet(stream, offset, globals, budget));
    // A tab costs its rows, and an empty one a cell, as an empty row does: the
    // budget, not a count of tabs, bounds a workbook of many.
    if (rows.empty()) TAVORO_TRY(budget.take(1));
    sheets.push_back(Sheet{name, std::move(rows), {}});
  }
  if (sheets.empty()) return unreadable();
  return sheets;
}

}  // namespace tavoro::importers
