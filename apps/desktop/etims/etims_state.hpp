// EtimsState: the shell state of the desktop eTIMS integration. It opens the
// one eTIMS agent of this run the first time a command (or the start-up job)
// needs it, starts the agent's worker thread "tavoro-etims" with it, and at
// exit stops the worker: the stop flag ends the loop between passes, the
// agent's closing flag ends a running pass before its next document.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "etims-agent/etims.hpp"

namespace tavoro::desktop::etims {

using EtimsSyncPass = tavoro::etims::SyncPass;

// What the agent is opened with. The defaults are the real ones; tests point
// KRA at the loopback counterpart and may give their own seams.
struct EtimsHostSettings {
  // The application data folder that holds "tavoro-etims/etims.sqlite3";
  // none when the platform names no such folder.
  std::optional<std::filesystem::path> app_data_folder;
  std::shared_ptr<tavoro::etims::Vault> vault;
  tavoro::etims::KraBaseUrls kra;
  // Tests only: a PEM file of the authorities to trust instead of the system's.
  std::string test_ca_file;
  // Empty: the shell's HTTPS client, the wall clock, the system's random source.
  std::shared_ptr<tavoro::etims::HttpsTransport> transport;
  std::shared_ptr<tavoro::etims::AgentClock> clock;
  std::shared_ptr<tavoro::etims::SecureRandom> random;
  // The worker's pass; empty: the agent's sync pass (agent_sync_pass).
  EtimsSyncPass pass;
};

class EtimsState {
 public:
  explicit EtimsState(EtimsHostSettings settings);
  // Stops the worker as the exit does, then waits for it to end.
  ~EtimsState();
  EtimsState(const EtimsState&) = delete;
  EtimsState& operator=(const EtimsState&) = delete;

  // The agent of this run, opened on first use with its worker thread. Two
  // callers at once open one agent; a failed opening is tried again by the
  // next caller.
  tavoro::etims::AgentResult<std::shared_ptr<tavoro::etims::EtimsAgent>> open_etims_agent();

  // Program exit: the worker stops after its current pass, and the pass before
  // its next document.
  void stop();
  bool stop_requested() const { return stop_->load(std::memory_order_acquire); }
  // True once the worker thread has been started (tests).
  bool worker_started() const;

  const EtimsHostSettings& settings() const { return settings_; }

 private:
  EtimsHostSettings settings_;
  std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
  std::mutex agent_lock_;
  std::shared_ptr<tavoro::etims::EtimsAgent> agent_;
  mutable std::mutex worker_lock_;
  std::optional<std::thread> worker_;
};

// The agent's sync pass, as the worker runs it.
EtimsSyncPass agent_sync_pass();

}  // namespace tavoro::desktop::etims
