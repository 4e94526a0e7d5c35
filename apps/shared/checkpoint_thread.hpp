// The thread that checkpoints a book's log beside its books connection, for the
// desktop's books holder, the programs of tools/ and the tests and benchmarks
// run against a book file:
// rounds of the engine's checkpoint step every kCheckpointRoundMs, on a
// connection of the thread's own, until the thread object goes.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/base/wal_checkpoint.hpp"

namespace tavoro::hosts {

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

}  // namespace tavoro::hosts
