// ZIP archives (the XLSX container) and DEFLATE, read with limits: the number of
// entries, and the bytes an entry may still inflate to, so a small file that
// inflates to gigabytes stops with a message instead of filling memory.
#include "importers/zip_archive.hpp"

#include <algorithm>
#include <array>

namespace tavoro::importers {
namespace {

constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
constexpr std::uint32_t kDirectoryEntry = 0x02014b50;
constexpr std::uint32_t kLocalHeader = 0x04034b50;

// Little-endian: the bytes 0x34 0x12 give 0x1234. Neither reader checks the range, so callers
// first make sure that the 2 or 4 bytes lie inside the data.
std::uint32_t u16_at(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8U);
}
std::uint32_t u32_at(std::span<const std::uint8_t> b, std::size_t at) {
  return u16_at(b, at) | (u16_at(b, at + 2) << 16U);
}

// A canonical code needs no tree: counts holds how many codes there are of each length, symbols
// lists the symbols by code length and, within a length, by value. 320 places cover the largest
// table built here, the 288 fixed literal and length codes.
struct Huffman {
  std::array<std::uint16_t, 16> counts{};
  std::array<std::uint16_t, 320> symbols{};
};

// Bits least significant first, taken from a 64-bit buffer refilled a byte at a time.
class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> data) : data_(data) {}
  // Fails when the input runs out before count bits are held. A count of 0 succeeds with 0, which
  // lets lengths and distances without extra bits take the same path.
  bool bits(unsigned count, std::uint32_t& out) {
    // Whole bytes are added until there are enough, so fewer than 8 bits are left over after a
    // read and the buffer stays far from its 64 bits.
    while (held_ < count) {
      if (next_ >= data_.size()) return false;
      buffer_ |= static_cast<std::uint64_t>(data_[next_++]) << held_;
      held_ += 8;
    }
    out = static_cast<std::uint32_t>(buffer_ & ((std::uint64_t{1} << count) - 1));
    buffer_ >>= count;
    held_ -= count;
    return true;
  }
  // Drops the bits left in the current byte; whole bytes held go back to the input.
  void align() {
    const unsigned partial = held_ % 8;
    buffer_ >>= partial;
    held_ -= partial;
    next_ -= held_ / 8;
    buffer_ = 0;
    held_ = 0;
  }
  std::size_t position() const { return next_; }
  // Moves past bytes the caller took straight from the data. Call it after align, when no bits are
  // held that belong to an earlier position.
  void skip(std::size_t n) { next_ += n; }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t next_ = 0;
  std::uint64_t buffer_ = 0;
  unsigned held_ = 0;
};

// Needs n of at most 320 and lengths of at most 15, which index the arrays unchecked. A length of
// 0 means the symbol has no code.
bool build_huffman(Huffman& h, const std::uint8_t* lengths, std::size_t n) {
  h.counts.fill(0);
  for (std::size_t i = 0; i < n; ++i) ++h.counts[lengths[i]];
  h.counts[0] = 0;
  std::array<std::uint16_t, 16> offsets{};
  int left = 1;
  for (std::size_t len = 1; len < 16; ++len) {
    // Tracks how many codes are still free as the length grows. Lengths 1, 2, 2 leave 1 and then
    // 0; three codes of length 1 give 2 - 3 = -1 and are refused. Free codes left at the end are
    // allowed, and decode_symbol returns -1 when it meets one.
    left <<= 1;
    left -= h.counts[len];
    if (left < 0) return false;  // over-subscribed
  }
  for (std::size_t len = 1; len < 15; ++len) {
    // Each length starts in symbols where the shorter ones end, which gives the order
    // decode_symbol counts on.
    offsets[len + 1] = static_cast<std::uint16_t>(offsets[len] + h.counts[len]);
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (lengths[i] != 0) h.symbols[offsets[lengths[i]]++] = static_cast<std::uint16_t>(i);
  }
  return true;
}

// Reads a bit at a time and compares with the range of codes of that length. With symbols 0, 1, 2
// of lengths 1, 2, 2, the bits 1, 1 pass length 1 with index 1 and first 2; at length 2 the code
// is 3, so the result is symbols[1 + (3 - 2)], symbol 2. Gives -1 when the input ends or no code
// matches.
int decode_symbol(BitReader& in, const Huffman& h) {
  int code = 0;
  int first = 0;
  int index = 0;
  for (std::size_t len = 1; len < 16; ++len) {
    std::uint32_t bit = 0;
    if (!in.bits(1, bit)) return -1;
    code |= static_cast<int>(bit);
    const int count = h.counts[len];
    if (code - count < first) return h.symbols[static_cast<std::size_t>(index + (code - first))];
    index += count;
    first += count;
    first <<= 1;
    code <<= 1;
  }
  return -1;
}

// A base and a number of extra bits for each length symbol from 257 on. Symbol 266 is index 9:
// base 13 plus one extra bit, so 13 or 14.
constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                       67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Works the same way for distances: symbol 4 has base 5 and one extra bit, so 5 or 6.
constexpr std::array<std::uint16_t, 30> kDistBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                     4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                     9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

enum class Inflated { Done, Broken, TooLarge };

// Decodes up to the end symbol, 256. The output so far doubles as the window that copies reach
// back into, so out must hold everything the earlier blocks wrote.
Inflated inflate_block(BitReader& in, std::string& out, const Huffman& lit, const Huffman& dist,
                       std::size_t limit) {
  for (;;) {
    const int symbol = decode_symbol(in, lit);
    if (symbol < 0) return Inflated::Broken;
    if (symbol < 256) {
      // Checked before the byte is added: output of exactly limit bytes is accepted, one more is
      // not.
      if (out.size() >= limit) return Inflated::TooLarge;
      out += static_cast<char>(symbol);
      continue;
    }
    if (symbol == 256) return Inflated::Done;
    const auto index = static_cast<std::size_t>(symbol - 257);
    // The fixed table also has codes for 286 and 287, which stand for no length and would run past
    // the tables.
    if (index >= kLengthBase.size()) return Inflated::Broken;
    std::uint32_t extra = 0;
    if (!in.bits(kLengthExtra[index], extra)) return Inflated::Broken;
    const std::size_t length = kLengthBase[index] + extra;
    const int dist_symbol = decode_symbol(in, dist);
    if (dist_symbol < 0 || dist_symbol >= 30) return Inflated::Broken;
    const auto d = static_cast<std::size_t>(dist_symbol);
    if (!in.bits(kDistExtra[d], extra)) return Inflated::Broken;
    const std::size_t distance = kDistBase[d] + extra;
    // A copy can't begin before the first byte of output; without this check the loop below would
    // read in front of the buffer.
    if (distance > out.size()) return Inflated::Broken;
    if (out.size() + length > limit) return Inflated::TooLarge;
    // The copy may overlap what it writes (a run), so it goes byte by byte.
    const std::size_t at = out.size();
    // Resizing may move the string, so the data pointer is taken afterwards. With "a" written,
    // distance 1 and length 5 give "aaaaaa", as each byte copied is the source of the next.
    out.resize(at + length);
    char* data = out.data();
    for (std::size_t i = 0; i < length; ++i) data[at + i] = data[at - distance + i];
  }
}

// Decodes block after block until one is marked final. The limit applies to the whole output and
// not to each block, since every block appends to the same string.
Inflated inflate_all(std::span<const std::uint8_t> data, std::string& out, std::size_t limit) {
  BitReader in(data);
  Huffman lit;
  Huffman dist;
  for (;;) {
    std::uint32_t final_block = 0;
    std::uint32_t type = 0;
    if (!in.bits(1, final_block) || !in.bits(2, type)) return Inflated::Broken;
    if (type == 0) {
      // A stored block starts on a byte boundary and is copied straight from the data, so the
      // reader first gives up its held bits and skips the block afterwards.
      in.align();
      const std::size_t at = in.position();
      if (at + 4 > data.size()) return Inflated::Broken;
      const std::uint32_t len = u16_at(data, at);
      const std::uint32_t nlen = u16_at(data, at + 2);
      // The length is followed by its complement: 0x0005 must come with 0xFFFA. A mismatch shows
      // that this is no stored block.
      if ((len ^ 0xFFFFU) != nlen || at + 4 + len > data.size()) return Inflated::Broken;
      if (out.size() + len > limit) return Inflated::TooLarge;
      out.append(reinterpret_cast<const char*>(data.data() + at + 4), len);
      in.skip(4 + len);
    } else if (type == 1) {
      // The fixed code is rebuilt each time because a block with its own tables overwrites lit and
      // dist. All 288 lengths are needed, as leaving out the last ones would shift the codes of
      // the others.
      std::array<std::uint8_t, 288> lengths{};
      for (std::size_t i = 0; i < 144; ++i) lengths[i] = 8;
      for (std::size_t i = 144; i < 256; ++i) lengths[i] = 9;
      for (std::size_t i = 256; i < 280; ++i) lengths[i] = 7;
      for (std::size_t i = 280; i < 288; ++i) lengths[i] = 8;
      std::array<std::uint8_t, 30> dist_lengths{};
      dist_lengths.fill(5);
      build_huffman(lit, lengths.data(), lengths.size());
      build_huffman(dist, dist_lengths.data(), dist_lengths.size());
      const Inflated r = inflate_block(in, out, lit, dist, limit);
      if (r != Inflated::Done) return r;
    } else if (type == 2) {
      std::uint32_t hlit = 0;
      std::uint32_t hdist = 0;
      std::uint32_t hclen = 0;
      if (!in.bits(5, hlit) || !in.bits(5, hdist) || !in.bits(4, hclen)) return Inflated::Broken;
      // The counts are stored less their minimum. At least 257 literal codes are needed, because
      // the end symbol is number 256.
      hlit += 257;
      hdist += 1;
      hclen += 4;
      if (hlit > 286 || hdist > 30) return Inflated::Broken;
      static constexpr std::array<std::uint8_t, 19> order = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                             11, 4,  12, 3, 13, 2, 14, 1, 15};
      std::array<std::uint8_t, 19> code_lengths{};
      for (std::size_t i = 0; i < hclen; ++i) {
        std::uint32_t v = 0;
        if (!in.bits(3, v)) return Inflated::Broken;
        // The lengths come in the sequence given by order, so that the ones at its end can be left
        // out of the file; those stay 0, without a code.
        code_lengths[order[i]] = static_cast<std::uint8_t>(v);
      }
      Huffman codes;
      if (!build_huffman(codes, code_lengths.data(), code_lengths.size())) return Inflated::Broken;
      std::array<std::uint8_t, 320> lengths{};
      std::size_t n = 0;
      // The literal and distance lengths form one run, so a repeat may start in the first table
      // and end in the second. They are split at hlit once all are read.
      while (n < hlit + hdist) {
        const int symbol = decode_symbol(in, codes);
        if (symbol < 0) return Inflated::Broken;
        std::uint32_t repeat = 0;
        std::uint8_t value = 0;
        if (symbol < 16) {
          lengths[n++] = static_cast<std::uint8_t>(symbol);
          continue;
        }
        // Symbol 16 repeats the length before it 3 to 6 times and so can't come first. 17 writes 3
        // to 10 zeros and 18 writes 11 to 138.
        if (symbol == 16) {
          if (n == 0 || !in.bits(2, repeat)) return Inflated::Broken;
          value = lengths[n - 1];
          repeat += 3;
        } else if (symbol == 17) {
          if (!in.bits(3, repeat)) return Inflated::Broken;
          repeat += 3;
        } else {
          if (!in.bits(7, repeat)) return Inflated::Broken;
          repeat += 11;
        }
        // Keeps the writes inside lengths: the total is at most 286 + 30 = 316 of its 320 places.
        if (n + repeat > hlit + hdist) return Inflated::Broken;
        for (std::uint32_t i = 0; i < repeat; ++i) lengths[n++] = value;
      }
      if (!build_huffman(lit, lengths.data(), hlit) ||
          !build_huffman(dist, lengths.data() + hlit, hdist)) {
        return Inflated::Broken;
      }
      const Inflated r = inflate_block(in, out, lit, dist, limit);
      if (r != Inflated::Done) return r;
    } else {
      return Inflated::Broken;
    }
    if (final_block != 0) return Inflated::Done;
  }
}

}  // namespace

// Finds the end record, then follows the directory it points to. Names are copied into the
// entries, while the data stays in bytes, which zip_read must be given again.
Result<std::vector<ZipEntry>> zip_entries(std::span<const std::uint8_t> bytes) {
  const auto broken = [] { return std::unexpected(core::invalid_input(kUnreadableSpreadsheet)); };
  if (bytes.size() < 22) return broken();
  // The end record sits in the last 64 KiB + 22 bytes (its comment is at most 64 KiB).
  std::size_t end = bytes.size() - 22;
  // 65'557 is 65'535 + 22. The search runs backwards, so the record nearest the end is taken; in a
  // file of 100'000 bytes it gives up after offset 34'443.
  const std::size_t lowest = bytes.size() > 65'557 ? bytes.size() - 65'557 : 0;
  for (;;) {
    if (u32_at(bytes, end) == kEndOfDirectory) break;
    if (end == lowest) return broken();
    --end;
  }
  const std::size_t count = u16_at(bytes, end + 10);
  const std::size_t directory = u32_at(bytes, end + 16);
  // Checked before the directory is read, so a count over the limit costs no work.
  if (count > kMaxZipEntries) return std::unexpected(core::invalid_input(kTooLargeToRead));
  std::vector<ZipEntry> entries;
  std::size_t at = directory;
  for (std::size_t i = 0; i < count; ++i) {
    if (at + 46 > bytes.size() || u32_at(bytes, at) != kDirectoryEntry) return broken();
    ZipEntry entry;
    entry.method = u16_at(bytes, at + 10);
    entry.compressed_size = u32_at(bytes, at + 20);
    entry.size = u32_at(bytes, at + 24);
    const std::size_t name_length = u16_at(bytes, at + 28);
    const std::size_t extra_length = u16_at(bytes, at + 30);
    const std::size_t comment_length = u16_at(bytes, at + 32);
    entry.local_header = u32_at(bytes, at + 42);
    if (at + 46 + name_length > bytes.size()) return broken();
    entry.name.assign(reinterpret_cast<const char*>(bytes.data() + at + 46), name_length);
    entries.push_back(std::move(entry));
    // Each record is 46 fixed bytes followed by three fields of varying length, all of which must
    // be stepped over to reach the next.
    at += 46 + name_length + extra_length + comment_length;
  }
  return entries;
}

// The budget is lowered by the size of the result on success and left as it was on failure, so a
// caller can pass the same one for several entries.
Result<std::string> zip_read(std::span<const std::uint8_t> bytes, const ZipEntry& entry,
                             std::size_t& budget) {
  const auto broken = [] { return std::unexpected(core::invalid_input(kUnreadableSpreadsheet)); };
  const std::size_t at = entry.local_header;
  if (at + 30 > bytes.size() || u32_at(bytes, at) != kLocalHeader) return broken();
  // The lengths come from the local header and not the directory, because the extra field may
  // differ in size between the two.
  const std::size_t data = at + 30 + u16_at(bytes, at + 26) + u16_at(bytes, at + 28);
  // The first test keeps the subtraction in the second from wrapping.
  if (data > bytes.size() || entry.compressed_size > bytes.size() - data) return broken();
  const auto packed = bytes.subspan(data, entry.compressed_size);
  std::string out;
  if (entry.method == 0) {
    if (packed.size() > budget) return std::unexpected(core::invalid_input(kTooLargeToRead));
    out.assign(reinterpret_cast<const char*>(packed.data()), packed.size());
  } else if (entry.method == 8) {
    // The size is what the archive claims, so the memory set aside for it is held to the budget.
    out.reserve(std::min(entry.size, budget));
    const Inflated r = inflate_all(packed, out, budget);
    if (r == Inflated::TooLarge) return std::unexpected(core::invalid_input(kTooLargeToRead));
    if (r == Inflated::Broken) return broken();
  } else {
    return broken();
  }
  // Can't wrap: both ways of filling out stop at the budget.
  budget -= out.size();
  return out;
}

}  // namespace tavoro::importers
