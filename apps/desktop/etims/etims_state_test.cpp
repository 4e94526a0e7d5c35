// Opening the agent once per run and the worker thread it starts.
#include "desktop/etims/etims_state.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <vector>

#include "etims-agent/etims.hpp"
#include "etims-agent/testing/agent_fixture.hpp"
#include "fakes/temp_dir.hpp"

namespace tavoro::desktop::etims {
namespace {

namespace agent = tavoro::etims;
using agent::testing::kInsertDevice;

// Each test gets an in-memory vault, a scripted transport, a manual clock and a pass that only
// counts. That pass runs on the worker thread and uses the fixture's members, which is why they
// are atomic and why a test's `EtimsState` must be destroyed, and its worker joined, before the
// fixture goes.
class EtimsStateTest : public ::testing::Test {
 protected:
  EtimsHostSettings settings(std::filesystem::path data) {
    EtimsHostSettings made;
    made.app_data_folder = std::move(data);
    made.vault = std::make_shared<agent::testing::MemoryVault>();
    made.transport = transport;
    made.clock = std::make_shared<agent::testing::ManualClock>();
    made.random = std::make_shared<agent::testing::CountingRandom>();
    made.pass = [this](agent::EtimsAgent&, std::int64_t) -> agent::AgentStatus {
      passes.fetch_add(1);
      if (fail_passes) return std::unexpected(agent::EtimsAgentError::kra_unavailable());
      return {};
    };
    return made;
  }

  bool wait_for_passes(int count) {
    // Polls up to 500 times with 10 ms between looks, so it gives up after roughly five seconds.
    // The count is read once more afterwards, so a pass that ends during the last sleep still
    // counts.
    for (int i = 0; i < 500 && passes.load() < count; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return passes.load() >= count;
  }

  fakes::TempDir folder;
  std::shared_ptr<agent::testing::ScriptedTransport> transport =
      std::make_shared<agent::testing::ScriptedTransport>();
  std::atomic<int> passes{0};
  std::atomic<bool> fail_passes{false};
};

TEST_F(EtimsStateTest, CallersArrivingTogetherShareOneAgentAndOneWorker) {
  EtimsState state(settings(folder.path()));
  EXPECT_FALSE(state.worker_started());
  std::vector<std::future<agent::AgentResult<std::shared_ptr<agent::EtimsAgent>>>> openings;
  for (int i = 0; i < 4; ++i) {
    // `std::launch::async` forces real threads. The default policy may defer each call to its
    // `get()`, and the openings would then run one after another and never meet.
    openings.push_back(std::async(std::launch::async, [&] { return state.open_etims_agent(); }));
  }
  std::shared_ptr<agent::EtimsAgent> first;
  for (auto& opening : openings) {
    auto opened = opening.get();
    ASSERT_TRUE(opened);
    if (!first) first = *opened;
    EXPECT_EQ(opened->get(), first.get());
  }
  EXPECT_TRUE(state.worker_started());
  EXPECT_TRUE(wait_for_passes(1)) << "the first pass runs as soon as the agent is open";
  EXPECT_TRUE(std::filesystem::is_regular_file(folder.path() / "tavoro-etims" / "etims.sqlite3"));
}

TEST_F(EtimsStateTest, AStoreThatCannotBeOpenedIsTriedAgainByTheNextCaller) {
  const std::filesystem::path data = folder.path() / "data";
  // A regular file at this path keeps the store from opening its database below it. The temporary
  // stream closes at the end of the statement, so the file is there before the state is used.
  std::ofstream(data) << "a file where the folder should be";
  EtimsState state(settings(data));
  auto failed = state.open_etims_agent();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), agent::EtimsAgentError::storage_error());
  EXPECT_FALSE(state.worker_started());

  std::filesystem::remove(data);
  std::filesystem::create_directory(data);
  // The same state object is used again, so success here shows that the failed attempt left
  // nothing behind that blocks a new one.
  EXPECT_TRUE(state.open_etims_agent());
  EXPECT_TRUE(state.worker_started());
}

TEST_F(EtimsStateTest, NoDataFolderIsAStorageError) {
  EtimsHostSettings made = settings(folder.path());
  made.app_data_folder.reset();
  EtimsState state(std::move(made));
  auto failed = state.open_etims_agent();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), agent::EtimsAgentError::storage_error());
}

TEST_F(EtimsStateTest, AFailingPassLeavesItsSentenceInTheDeviceRow) {
  {
    // The device row must exist before the first pass fails, since the error is kept in it. The
    // inner scope lets go of this store before the state opens the same folder.
    auto store = agent::AgentStore::open(folder.path());
    ASSERT_TRUE(store);
    ASSERT_TRUE((*store)->write(
        [](agent::AgentConnection& connection) { return connection.execute(kInsertDevice); }));
  }
  // Set before the agent is opened, because the first pass starts at once and has to be a failing
  // one.
  fail_passes = true;
  EtimsState state(settings(folder.path()));
  auto opened = state.open_etims_agent();
  ASSERT_TRUE(opened);
  std::optional<std::string> last_error;
  // The test's pass writes nothing to the store, so the sentence must come from the worker loop,
  // which turns the returned error into text. The row may lag behind the pass, hence the polling;
  // its five seconds or so stay below the wait for the next pass.
  for (int i = 0; i < 500 && !last_error; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto device = (*opened)->store().require_agent_device();
    ASSERT_TRUE(device);
    last_error = device->last_error;
  }
  EXPECT_EQ(last_error,
            "KRA's eTIMS is not answering right now. Your receipts are kept and sent "
            "automatically.");
  EXPECT_EQ(passes.load(), 1) << "the next pass waits 15 seconds";
}

TEST_F(EtimsStateTest, StoppingEndsTheWorkerDuringItsWaitAndClosesTheAgent) {
  auto state = std::make_unique<EtimsState>(settings(folder.path()));
  auto opened = state->open_etims_agent();
  ASSERT_TRUE(opened);
  // Without this wait the stop could arrive before the first pass, and the count of 1 at the end
  // would not be certain.
  ASSERT_TRUE(wait_for_passes(1));
  state->stop();
  EXPECT_TRUE(state->stop_requested());
  EXPECT_TRUE((*opened)->closing()) << "a running pass stops before its next document";
  // `opened` keeps its own share of the agent, but the worker has ended when `reset()` returns, so
  // the count read next is final.
  state.reset();  // joins the worker: it ends at its next look at the flag
  EXPECT_EQ(passes.load(), 1) << "no pass after the stop";
}

}  // namespace
}  // namespace tavoro::desktop::etims
