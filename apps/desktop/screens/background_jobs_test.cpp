/*
 * Runs the real thread-backed jobs and checks that they leave the calling thread, that a throwing
 * job does no harm, and that stopping drops both waiting and later jobs.
 */
#include "desktop/screens/background_jobs.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>

namespace tavoro::desktop::screens {
namespace {

TEST(ThreadJobs, RunsJobsOnTheirOwnThreadsAndStopsWaitingOnes) {
  auto jobs = make_thread_jobs();
  std::promise<std::thread::id> ran;
  auto ran_on = ran.get_future();
  std::atomic<bool> late_ran{false};
  // An exception leaving a thread's function would end the whole test program, so reaching the
  // next checks shows it was caught.
  jobs->run_after(std::chrono::milliseconds(0), [] { throw std::runtime_error("ignored"); });
  jobs->run_after(std::chrono::milliseconds(0), [&] { ran.set_value(std::this_thread::get_id()); });
  jobs->run_after(std::chrono::hours(1), [&] { late_ran = true; });

  // The limit turns a job that never runs into a failure instead of a hang.
  ASSERT_EQ(ran_on.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(ran_on.get() != std::this_thread::get_id());
  // Stopping does not wait out the hour: the waiting job is dropped.
  jobs->stop();
  EXPECT_FALSE(late_ran);
  jobs->run_after(std::chrono::milliseconds(0), [&] { late_ran = true; });
  jobs.reset();
  EXPECT_FALSE(late_ran);
}

}  // namespace
}  // namespace tavoro::desktop::screens
