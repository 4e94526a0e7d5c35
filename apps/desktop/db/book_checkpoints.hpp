// The thread that checkpoints the open book's log beside the holder's books
// connection, so no books job pays for a checkpoint: rounds of the engine's
// checkpoint step every kCheckpointRoundMs, on a connection of the thread's
// own, for as long as the book is open.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/base/wal_checkpoint.hpp"

namespace tavoro::desktop {

class CheckpointThread {
 public:
  // Rounds on the book file the context has open, started at once.
  static core::Result<std::unique_ptr<CheckpointThread>> start(const db::BooksContext& books);

  explicit CheckpointThread(db::WalCheckpointer checkpointer);
  CheckpointThread(const CheckpointThread&) = delete;
  CheckpointThread& operator=(const CheckpointThread&) = delete;
  // Stops after the round under way, if any; the books connection's own close
  // then checkpoints what is left.
  ~CheckpointThread();

 private:
  void run();

  db::WalCheckpointer checkpointer_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace tavoro::desktop
