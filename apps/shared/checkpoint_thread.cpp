// The checkpoint thread's loop.
#include "shared/checkpoint_thread.hpp"

#include <chrono>
#include <utility>

namespace tavoro::hosts {

core::Result<std::unique_ptr<CheckpointThread>> CheckpointThread::start(
    const db::BooksContext& books) {
  auto checkpointer = db::WalCheckpointer::open_beside(books);
  if (!checkpointer) return std::unexpected(std::move(checkpointer).error());
  return std::make_unique<CheckpointThread>(std::move(*checkpointer));
}

CheckpointThread::CheckpointThread(db::WalCheckpointer checkpointer)
    : checkpointer_(std::move(checkpointer)), thread_([this] { run(); }) {}

CheckpointThread::~CheckpointThread() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void CheckpointThread::run() {
  std::unique_lock lock(mutex_);
  while (!wake_.wait_for(lock, std::chrono::milliseconds(db::kCheckpointRoundMs),
                         [this] { return stopping_; })) {
    lock.unlock();
    // A failed round (the disk full, say) changes nothing; the next one tries again.
    (void)checkpointer_.run_round();
    lock.lock();
  }
}

}  // namespace tavoro::hosts
