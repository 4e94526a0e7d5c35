// Devices issuing invoices while cut off from one another: each numbers in the
// series the space gave it, so once they have exchanged everything no number
// is used twice and none had to be renamed, and each carries on its own series
// after taking the others' invoices and counters.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/sync/testing/convergence_run.hpp"

namespace tavoro::db::test_support {
namespace {

std::string invoice_numbers(SyncDevice& device) {
  const auto rows =
      query_all_rows(device.books().connection, "SELECT number FROM invoices ORDER BY number");
  std::string text;
  if (!rows) return "cannot read";
  for (const RowMap& row : *rows) {
    if (!text.empty()) text += " ";
    text += std::get<std::string>(row.at("number"));
  }
  return text;
}

TEST(SyncInvoiceSeries, DevicesNumberingOfflineNeverUseANumberTwice) {
  ScratchFolder folder;
  auto host = std::make_shared<FixedHost>();
  SyncRelay relay;
  SeededRandom random(1);
  const NetworkFaults none;
  std::vector<std::unique_ptr<SyncDevice>> devices;
  for (const auto& [node, series] :
       {std::pair{"dev0seed", ""}, std::pair{"dev0join", "B"}, std::pair{"dev1join", "C"}}) {
    devices.push_back(std::make_unique<SyncDevice>(folder.path() / node, node, series, host));
    ASSERT_TRUE(devices.back()->open()) << devices.back()->failure();
  }
  SyncDevice& seed = *devices[0];
  ASSERT_TRUE(seed.must("setupCompany", {core::parse_json(kSharedSetup)})) << seed.failure();
  // One invoice from before sharing began, numbered without a series.
  ASSERT_TRUE(seed.must("createInvoice", {maize_invoice("2024-01-15")})) << seed.failure();
  ASSERT_TRUE(seed.turn_on(true)) << seed.failure();
  ASSERT_TRUE(seed.drain(relay, random, none)) << seed.failure();
  for (std::size_t i = 1; i < devices.size(); ++i) {
    ASSERT_TRUE(devices[i]->turn_on(false)) << devices[i]->failure();
    devices[i]->catch_up(relay, random, none);
  }

  // All three offline, two invoices each.
  for (auto& device : devices) {
    device->offline = true;
    for (std::string_view date : {"2024-02-01", "2024-02-02"}) {
      ASSERT_TRUE(device->must("createInvoice", {maize_invoice(date)})) << device->failure();
    }
  }
  for (int round = 0; round < 2; ++round) {
    for (auto& device : devices) {
      device->offline = false;
      device->catch_up(relay, random, none);
      ASSERT_TRUE(device->drain(relay, random, none)) << device->failure();
    }
  }
  // And one more each, after taking the others' invoices.
  for (auto& device : devices) {
    ASSERT_TRUE(device->must("createInvoice", {maize_invoice("2024-02-03")})) << device->failure();
  }
  for (int round = 0; round < 2; ++round) {
    for (auto& device : devices) {
      ASSERT_TRUE(device->drain(relay, random, none)) << device->failure();
      device->catch_up(relay, random, none);
    }
  }

  const std::string expected =
      "INV-0001 INV-0002 INV-0003 INV-0004 INV-B-0001 INV-B-0002 INV-B-0003 INV-C-0001 "
      "INV-C-0002 INV-C-0003";
  for (auto& device : devices) {
    EXPECT_EQ(invoice_numbers(*device), expected) << device->node();
    EXPECT_EQ(query_int(device->books().connection,
                        "SELECT count(*) FROM sync_conflicts WHERE kind='renamed'"),
              0)
        << device->node();
  }
}

}  // namespace
}  // namespace tavoro::db::test_support
