// Three devices on one relay whose clocks need not agree: the first seeds the
// shared company, the second may run ahead, the third joins late. What the
// tests of devices with wrong clocks start from.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "db/sync/testing/convergence_run.hpp"

namespace tavoro::db::test_support {

struct ClockedDevices {
  ScratchFolder folder;
  SyncRelay relay;
  SeededRandom random{1};
  NetworkFaults none;
  std::vector<std::shared_ptr<FixedHost>> hosts;
  std::vector<std::unique_ptr<SyncDevice>> devices;

  // The company set up on the first device at `seed_time`, `seeded` run there
  // before sync is turned on, then every device synced; the second device's
  // clock reads `second_time`. Call under ASSERT_NO_FATAL_FAILURE.
  void start(std::string_view seed_time, std::string_view second_time,
             const std::function<void(SyncDevice&)>& seeded = {}) {
    const std::pair<std::string_view, std::string_view> nodes[] = {
        {"dev0seed", ""}, {"dev0fast", "B"}, {"dev1join", "C"}};
    for (const auto& [node, series] : nodes) {
      hosts.push_back(std::make_shared<FixedHost>());
      hosts.back()->now = node == "dev0fast" ? second_time : seed_time;
      devices.push_back(std::make_unique<SyncDevice>(folder.path() / node, std::string(node),
                                                     std::string(series), hosts.back()));
      ASSERT_TRUE(devices.back()->open()) << devices.back()->failure();
    }
    ASSERT_TRUE(seed().must("setupCompany", {core::parse_json(kSharedSetup)})) << seed().failure();
    if (seeded) {
      ASSERT_NO_FATAL_FAILURE(seeded(seed()));
    }
    ASSERT_TRUE(seed().turn_on(true)) << seed().failure();
    ASSERT_TRUE(seed().drain(relay, random, none)) << seed().failure();
    for (std::size_t i = 1; i < devices.size(); ++i) {
      ASSERT_TRUE(devices[i]->turn_on(false)) << devices[i]->failure();
      devices[i]->catch_up(relay, random, none);
    }
  }

  SyncDevice& seed() { return *devices[0]; }
  SyncDevice& fast() { return *devices[1]; }

  // Twice round: what a device applies may leave it something to send back.
  void exchange() {
    for (int round = 0; round < 2; ++round) {
      for (auto& device : devices) {
        device->catch_up(relay, random, none);
        device->drain(relay, random, none);
      }
    }
  }
};

}  // namespace tavoro::db::test_support
