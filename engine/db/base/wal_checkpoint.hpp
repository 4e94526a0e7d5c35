// The checkpoint of a book file's WAL, off the books connection. That connection
// never checkpoints (a posting that did would pay for copying the log back into
// the file and for two syncs); the host instead runs rounds of this step from a
// thread of its own, on a second connection to the same file. The step holds no
// thread: engine code runs on the thread that calls it.
#pragma once

#include <cstdint>
#include <string>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/base/connection.hpp"

namespace tavoro::db {

// Past this size the log is emptied at the next quiet moment, so a book written
// all day keeps a log of a few MiB rather than one that grows with the day.
inline constexpr std::int64_t kWalBoundBytes = 16 * 1024 * 1024;
// How long a host waits between rounds.
inline constexpr int kCheckpointRoundMs = 100;

// What a round found and did, in WAL frames (one page each).
struct CheckpointRound {
  std::int64_t log_frames = 0;     // in the log when the round ended
  std::int64_t copied_frames = 0;  // of those, already in the book file
  bool emptied = false;            // the log was reset to nothing
};

class WalCheckpointer {
 public:
  // A second connection to the file the books context has open; only for a
  // book file (a book in memory has no log). Tests give a smaller bound.
  static core::Result<WalCheckpointer> open_beside(const BooksContext& books,
                                                   std::int64_t bound_bytes = kWalBoundBytes);

  // A passive checkpoint, which copies every frame no reader still needs while
  // writes go on. When the log has passed kWalBoundBytes, a truncating one
  // instead, which never waits: it empties the log only at a moment when no
  // other connection is reading or writing, and otherwise copies what it can
  // and leaves the emptying to a later round. Neither loses a committed write:
  // a frame leaves the log only once it is in the book file.
  core::Result<CheckpointRound> run_round();

 private:
  WalCheckpointer(Connection connection, std::int64_t bound_frames);

  Connection connection_;
  std::int64_t bound_frames_;
};

}  // namespace tavoro::db
