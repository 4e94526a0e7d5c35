// The writes of a WAL file gathered into one write per commit. SQLite writes a
// frame as two writes (its 24-byte header, then the page), some sixty for a
// posting, and each write costs a call into the file system whatever its size:
// on Linux the sixty calls take about six times as long as one of the same
// bytes. So writes shaped like the WAL's header and frames, of the page size
// its header gives, gather in one run of contiguous bytes, written out in one
// call when the page of a frame whose header carries a commit size is written
// (inside that same write, so a failed write is that commit's failure and
// nothing committed is ever left waiting), and before anything that could see
// past the run: the file's owner calls flush() before a read, size, truncate,
// sync, file control or close. Anything else writes the run out and goes
// straight through. Frames not yet written are uncommitted ones, which neither
// another connection nor a recovery after a crash would read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tavoro::db {

class WalWriteRun {
 public:
  // Writes `length` bytes at `offset` of the file; 0 (SQLITE_OK) or SQLite's
  // failure code.
  using Sink = int (*)(void* context, const void* data, std::size_t length, std::int64_t offset);

  // None when there is no memory for the run: the WAL's writes then go straight
  // through, as they would without it.
  static std::unique_ptr<WalWriteRun> make(Sink sink, void* context);

  ~WalWriteRun();
  WalWriteRun(const WalWriteRun&) = delete;
  WalWriteRun& operator=(const WalWriteRun&) = delete;

  int write(const void* data, int amount, std::int64_t offset);
  int flush();
  // Recovery reads the header of a WAL it finds: the frames then follow it.
  void note_read(const void* data, int amount, std::int64_t offset);

 private:
  WalWriteRun(Sink sink, void* context, unsigned char* bytes);

  Sink sink_;
  void* context_;
  unsigned char* bytes_;
  std::size_t length_ = 0;
  std::int64_t start_ = 0;
  std::uint32_t page_size_ = 0;    // 0 until a WAL header is read or written
  std::int64_t commit_page_ = -1;  // where the page of a commit frame goes
};

}  // namespace tavoro::db
