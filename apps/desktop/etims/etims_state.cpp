// Opening the agent of this run and running its worker thread.
#include "desktop/etims/etims_state.hpp"

#include <system_error>
#include <utility>

#include "desktop/etims/https_transport.hpp"
#include "desktop/platform/thread_name.hpp"
#include "etims-agent/ledger/ledger_state.hpp"
#include "etims-agent/store/agent_store.hpp"

namespace tavoro::desktop::etims {

namespace agent = tavoro::etims;

EtimsState::EtimsState(EtimsHostSettings settings) : settings_(std::move(settings)) {}

EtimsState::~EtimsState() {
  stop();
  std::optional<std::thread> worker;
  {
    const std::lock_guard<std::mutex> held(worker_lock_);
    worker.swap(worker_);
  }
  if (worker && worker->joinable()) worker->join();
}

void EtimsState::stop() {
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
  if (stop_requested()) opened->set_closing();

  std::thread worker;
  try {
    worker = std::thread(
        [stop = stop_, opened, pass = settings_.pass] { etims_worker_loop(stop, opened, pass); });
  } catch (const std::system_error&) {
    return std::unexpected(agent::EtimsAgentError::storage_error());
  }
  platform::set_thread_name(worker, "tavoro-etims");
  {
    const std::lock_guard<std::mutex> worker_held(worker_lock_);
    worker_.emplace(std::move(worker));  // once per run: the slot is set only here
  }
  agent_ = opened;
  return opened;
}

void etims_worker_loop(const std::shared_ptr<std::atomic<bool>>& stop,
                       const std::shared_ptr<agent::EtimsAgent>& agent, const EtimsSyncPass& pass) {
  const auto stopping = [&] { return stop->load(std::memory_order_acquire); };
  while (!stopping()) {
    if (pass) {
      if (auto done = pass(*agent, agent->clock().now_ms()); !done) {
        (void)record_pass_failure(*agent, done.error());
      }
    }
    for (int slice = 0; slice < kWorkerWaitSlices; ++slice) {
      if (stopping()) return;
      std::this_thread::sleep_for(kWorkerWaitSlice);
    }
  }
}

agent::AgentStatus record_pass_failure(agent::EtimsAgent& agent,
                                       const agent::EtimsAgentError& error) {
  return agent::update_device_row(
      agent.store(), agent::ErrorTextChange{std::string(agent::etims_agent_error_message(error))});
}

}  // namespace tavoro::desktop::etims
