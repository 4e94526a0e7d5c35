// Opening the agent of this run and running its worker thread.
#include "desktop/etims/etims_state.hpp"

#include <system_error>
#include <utility>

#include "desktop/etims/https_transport.hpp"
#include "desktop/platform/thread_name.hpp"
#include "etims-agent/etims.hpp"

namespace tavoro::desktop::etims {

namespace agent = tavoro::etims;

EtimsState::EtimsState(EtimsHostSettings settings) : settings_(std::move(settings)) {
  // Filled once here, so the worker is never handed an empty function. The other defaults are
  // chosen when the agent is opened.
  if (!settings_.pass) settings_.pass = agent_sync_pass();
}

EtimsState::~EtimsState() {
  // The stop has to come before the join, or the worker would go on looping and the join would not
  // return. The join itself is required, since destroying a joinable `std::thread` ends the
  // program.
  stop();
  std::optional<std::thread> worker;
  {
    const std::lock_guard<std::mutex> held(worker_lock_);
    worker.swap(worker_);
  }
  if (worker && worker->joinable()) worker->join();
}

void EtimsState::stop() {
  // The flag is raised before waiting for the lock, because an opening in progress holds that
  // lock. Either the opening still sees the flag and closes its agent itself, or it has already
  // passed that check, and then this call finds the finished agent in `agent_` and closes it.
  stop_->store(true, std::memory_order_release);
  const std::lock_guard<std::mutex> held(agent_lock_);
  if (agent_) agent_->set_closing();
}

bool EtimsState::worker_started() const {
  const std::lock_guard<std::mutex> held(worker_lock_);
  return worker_.has_value();
}

agent::AgentResult<std::shared_ptr<agent::EtimsAgent>> EtimsState::open_etims_agent() {
  // Held to the end, so two commands arriving together open one agent.
  const std::lock_guard<std::mutex> held(agent_lock_);
  // `agent_` is assigned last, after the worker has started, so an early return below leaves it
  // null and the next caller begins again from here.
  if (agent_) return agent_;
  if (!settings_.app_data_folder || !settings_.vault) {
    return std::unexpected(agent::EtimsAgentError::storage_error());
  }
  auto store = agent::AgentStore::open(*settings_.app_data_folder);
  if (!store) return std::unexpected(store.error());

  std::shared_ptr<agent::HttpsTransport> transport = settings_.transport;
  if (!transport) {
    auto shell = ShellHttpsTransport::make(settings_.test_ca_file);
    if (!shell) return std::unexpected(shell.error());  // the store closes with `store`
    transport = std::move(*shell);
  }
  auto opened = std::make_shared<agent::EtimsAgent>(
      agent::EtimsAgentParts{settings_.vault,
                             std::move(transport),
                             {},
                             settings_.clock ? settings_.clock : agent::shared_system_clock(),
                             settings_.random ? settings_.random : agent::shared_system_random(),
                             std::move(*store),
                             settings_.kra});
  // Covers a stop that came before `agent_` was set, when `stop()` had no agent to close.
  if (stop_requested()) opened->set_closing();

  std::thread worker;
  try {
    // The worker owns shares of the flag and the agent and a copy of the pass, so its loop reads
    // no member of this object and needs neither of its locks.
    worker = std::thread([stop = stop_, opened, pass = settings_.pass] {
      agent::etims_worker_loop(*stop, *opened, pass);
    });
  } catch (const std::system_error&) {
    return std::unexpected(agent::EtimsAgentError::storage_error());
  }
  platform::set_thread_name(worker, "tavoro-etims");
  {
    // Taken while `agent_lock_` is held. Code that needs both locks must keep this order; the
    // destructor avoids the question by taking them one after the other.
    const std::lock_guard<std::mutex> worker_held(worker_lock_);
    worker_.emplace(std::move(worker));  // once per run: the slot is set only here
  }
  agent_ = opened;
  return opened;
}

EtimsSyncPass agent_sync_pass() {
  return [](agent::EtimsAgent& opened, std::int64_t now) {
    return agent::run_agent_sync_pass(opened, now);
  };
}

}  // namespace tavoro::desktop::etims
