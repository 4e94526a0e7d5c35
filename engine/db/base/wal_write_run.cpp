// Gathering a WAL's frames into one write per commit.
#include "db/base/wal_write_run.hpp"

#include <sqlite3.h>

#include <cstring>
#include <new>

namespace tavoro::db {
namespace {

// A commit of a few thousand pages fits; a larger one is written in runs of
// this size, its commit frame last.
constexpr std::size_t kCapacity = std::size_t{1} << 20;
constexpr std::int64_t kWalHeaderSize = 32;
constexpr std::int64_t kFrameHeaderSize = 24;

std::uint32_t big_endian_32(const unsigned char* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
         (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

// The page size of a WAL header, or 0 when the bytes are not one.
std::uint32_t wal_header_page_size(const unsigned char* header) {
  const std::uint32_t magic = big_endian_32(header);
  if (magic != 0x377f0682 && magic != 0x377f0683) return 0;
  const std::uint32_t page_size = big_endian_32(header + 8);
  const bool power_of_two = (page_size & (page_size - 1)) == 0;
  return power_of_two && page_size >= 512 && page_size <= 65536 ? page_size : 0;
}

// Bytes 4..7 of a frame header: the book's size in pages after a commit.
bool commits(const unsigned char* frame_header) {
  return big_endian_32(frame_header + 4) != 0;
}

enum class WalWrite { Header, FrameHeader, Page, Other };

WalWrite wal_write_kind(std::uint32_t page_size, const unsigned char* data, int amount,
                        std::int64_t offset) {
  if (offset == 0 && amount == kWalHeaderSize) {
    return wal_header_page_size(data) != 0 ? WalWrite::Header : WalWrite::Other;
  }
  if (page_size == 0 || offset < kWalHeaderSize) return WalWrite::Other;
  const std::int64_t frame = kFrameHeaderSize + page_size;
  const std::int64_t in_frames = offset - kWalHeaderSize;
  if (amount == kFrameHeaderSize && in_frames % frame == 0) return WalWrite::FrameHeader;
  if (static_cast<std::uint32_t>(amount) == page_size && in_frames % frame == kFrameHeaderSize) {
    return WalWrite::Page;
  }
  return WalWrite::Other;
}

}  // namespace

std::unique_ptr<WalWriteRun> WalWriteRun::make(Sink sink, void* context) {
  auto* bytes = new (std::nothrow) unsigned char[kCapacity];
  if (bytes == nullptr) return nullptr;
  return std::unique_ptr<WalWriteRun>(new (std::nothrow) WalWriteRun(sink, context, bytes));
}

WalWriteRun::WalWriteRun(Sink sink, void* context, unsigned char* bytes)
    : sink_(sink), context_(context), bytes_(bytes) {}

WalWriteRun::~WalWriteRun() {
  delete[] bytes_;
}

// A failed run is dropped with its failure: SQLite undoes the frames it held.
int WalWriteRun::flush() {
  if (length_ == 0) return SQLITE_OK;
  const int rc = sink_(context_, bytes_, length_, start_);
  length_ = 0;
  commit_page_ = -1;
  return rc;
}

void WalWriteRun::note_read(const void* data, int amount, std::int64_t offset) {
  if (offset == 0 && amount >= kWalHeaderSize) {
    page_size_ = wal_header_page_size(static_cast<const unsigned char*>(data));
  }
}

int WalWriteRun::write(const void* data, int amount, std::int64_t offset) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  WalWrite kind = wal_write_kind(page_size_, bytes, amount, offset);
  const bool ends_commit = kind == WalWrite::Page && offset == commit_page_;
  // The page of a commit frame must follow its header; anything else is not a
  // pattern to gather.
  if (commit_page_ >= 0 && !ends_commit) kind = WalWrite::Other;
  const auto length = static_cast<std::size_t>(amount);
  const bool contiguous = length_ == 0 || offset == start_ + static_cast<std::int64_t>(length_);
  if (kind == WalWrite::Other || !contiguous || length_ + length > kCapacity) {
    if (const int rc = flush(); rc != SQLITE_OK) return rc;
  }
  if (offset == 0 && amount == kWalHeaderSize) page_size_ = wal_header_page_size(bytes);
  if (kind == WalWrite::Other) {
    const int rc = sink_(context_, data, length, offset);
    // Whatever came before, the page after a commit frame's header is written
    // out with it.
    commit_page_ = -1;
    if (rc == SQLITE_OK && amount == kFrameHeaderSize && commits(bytes)) {
      commit_page_ = offset + kFrameHeaderSize;
    }
    return rc;
  }
  if (length_ == 0) start_ = offset;
  std::memcpy(bytes_ + length_, data, length);
  length_ += length;
  if (kind == WalWrite::FrameHeader && commits(bytes)) commit_page_ = offset + kFrameHeaderSize;
  return ends_commit ? flush() : SQLITE_OK;
}

}  // namespace tavoro::db
