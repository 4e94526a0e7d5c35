// Two devices of one business: a block installed on one, with its records,
// reaches the other through sync, which takes the records' state and derived
// rows from the same history, merges edits of different details, and numbers
// each device's new records in its own series.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/ext/testing/record_fixture.hpp"
#include "db/sync/testing/convergence_run.hpp"

namespace tavoro::db::test_support {
namespace {

std::string texts_of(SyncDevice& device, std::string_view sql) {
  const auto rows = query_all_rows(device.books().connection, sql);
  if (!rows) return "cannot read";
  std::string text;
  for (const RowMap& row : *rows) text += std::get<std::string>(row.at("v")) + "; ";
  return text;
}

std::string record_rows(SyncDevice& device) {
  return texts_of(device,
                  "SELECT r.id||' '||COALESCE(r.number,'-')||' '||COALESCE(d.state,'-')||' '||"
                  "r.input_json AS v FROM xr_records r LEFT JOIN xr_derived d ON "
                  "d.record_id=r.id ORDER BY r.id");
}

// Two devices of one business, the block installed on the first.
class SyncedRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(first.open() && second.open());
    ASSERT_TRUE(first.must("setupCompany", {core::parse_json(kSharedSetup)})) << first.failure();
    const auto installed = install_shop_block(first.books());
    ASSERT_TRUE(installed) << installed.error().message;
  }

  // The first device shares its book, seeded, and the second takes it in.
  void share() {
    ASSERT_TRUE(first.turn_on(true) && second.turn_on(false));
    ASSERT_TRUE(first.drain(relay, random, none)) << first.failure();
    second.catch_up(relay, random, none);
    ASSERT_TRUE(second.failure().empty()) << second.failure();
  }

  ScratchFolder folder;
  std::shared_ptr<FixedHost> host = std::make_shared<FixedHost>();
  SyncRelay relay;
  SeededRandom random{1};
  const NetworkFaults none;
  SyncDevice first{folder.path() / "dev0seed", "dev0seed", "", host};
  SyncDevice second{folder.path() / "dev0join", "dev0join", "B", host};
};

TEST_F(SyncedRecords, AnInstalledBlockAndItsRecordsConvergeOnTwoDevices) {
  core::Json order = shop_order("o1", "A-1");
  order["fields"]["items"] = {{{"name", "Flour"}, {"qty", "2"}}};
  ASSERT_TRUE(first.must("xrCreate", {order})) << first.failure();
  ASSERT_TRUE(first.must("xrSubmit", {"o1"})) << first.failure();
  ASSERT_TRUE(first.must("xrCreate", {shop_order("o2", "A-2")})) << first.failure();
  ASSERT_NO_FATAL_FAILURE(share());

  EXPECT_EQ(record_rows(second), record_rows(first));
  EXPECT_EQ((*second.must("xrGet", {"o1"}))["state"], "approved");
  const auto quarantined =
      query_scalar(second.books().connection, "SELECT COUNT(*) FROM ext_quarantine");
  EXPECT_EQ(std::get<std::int64_t>(*quarantined), 0);
  const auto lines = query_scalar(second.books().connection, "SELECT COUNT(*) FROM xr_lines");
  EXPECT_EQ(std::get<std::int64_t>(*lines), 1);

  // Each device changes a different detail of one record while apart.
  host->now = "2024-03-01T10:00:00.000Z";
  ASSERT_TRUE(first.must("xrUpdate", {core::Json{{"id", "o2"}, {"fields", {{"amount", "7"}}}}}))
      << first.failure();
  ASSERT_TRUE(second.must("xrUpdate", {core::Json{{"id", "o2"}, {"fields", {{"ref", "B-2"}}}}}))
      << second.failure();
  const auto made = second.must("xrCreate", {shop_order("o3", "B-3")});
  ASSERT_TRUE(made) << second.failure();
  EXPECT_EQ((*made)["number"], "ORD-B-0001");
  ASSERT_TRUE(first.drain(relay, random, none)) << first.failure();
  ASSERT_TRUE(second.drain(relay, random, none)) << second.failure();
  first.catch_up(relay, random, none);
  second.catch_up(relay, random, none);
  ASSERT_TRUE(first.failure().empty() && second.failure().empty())
      << first.failure() << second.failure();
  EXPECT_EQ(record_rows(first), record_rows(second));
  constexpr std::string_view kClaims =
      "SELECT record_id||' '||value_norm AS v FROM xr_unique ORDER BY record_id";
  EXPECT_EQ(texts_of(first, kClaims), "o1 a-1; o2 b-2; o3 b-3; ");
  EXPECT_EQ(texts_of(second, kClaims), texts_of(first, kClaims));
  const core::Json merged = *first.must("xrGet", {"o2"});
  EXPECT_EQ(merged["fields"]["amount"], "7.00");
  EXPECT_EQ(merged["fields"]["ref"], "B-2");
}

// Two devices each give a record a detail it did not have while apart: both
// hold its input and the stamps of its details as one text, members in one
// order, whichever device wrote which detail first.
TEST_F(SyncedRecords, ARecordsInputIsOneTextOnBothDevices) {
  ASSERT_TRUE(first.must("xrCreate", {shop_order("o1", "A-1")})) << first.failure();
  ASSERT_NO_FATAL_FAILURE(share());
  host->now = "2024-03-01T10:00:00.000Z";
  ASSERT_TRUE(
      first.must("xrUpdate", {core::Json{
                                 {"id", "o1"},
                                 {"fields", {{"items", {{{"name", "Flour"}, {"qty", "2"}}}}}},
                             }}))
      << first.failure();
  ASSERT_TRUE(
      second.must("xrUpdate", {core::Json{{"id", "o1"}, {"fields", {{"id_no", "12345678"}}}}}))
      << second.failure();
  for (SyncDevice* device : {&first, &second}) {
    ASSERT_TRUE(device->drain(relay, random, none)) << device->failure();
  }
  for (SyncDevice* device : {&first, &second}) {
    device->catch_up(relay, random, none);
    ASSERT_TRUE(device->failure().empty()) << device->failure();
  }
  constexpr std::string_view kTexts =
      "SELECT input_json||' '||input_clock_json AS v FROM xr_records WHERE id='o1'";
  EXPECT_EQ(texts_of(second, kTexts), texts_of(first, kTexts));
  const auto input =
      query_scalar(first.books().connection, "SELECT input_json FROM xr_records WHERE id='o1'");
  ASSERT_TRUE(input);
  std::vector<std::string> keys;
  const core::Json parsed = core::parse_json(std::get<std::string>(*input));
  for (const auto& [key, value] : parsed.items()) {
    keys.push_back(key);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"amount", "id_no", "items", "ref"}));
}

// A record's approvals step from a peer carries the decision that took it:
// without one, or with one the record never had, it stays out, quarantined,
// and the record keeps its state.
TEST_F(SyncedRecords, AnApprovalsStepWithoutItsDecisionIsQuarantined) {
  ASSERT_TRUE(first.must("xrCreate", {shop_order("o1", "A-1")})) << first.failure();
  ASSERT_NO_FATAL_FAILURE(share());

  const auto approve = [](std::string_view id, core::Json decision, int step) {
    return third_device_insert("xr_transitions", id,
                               {{"record_id", "o1"},
                                {"from_state", "draft"},
                                {"action", "approve"},
                                {"to_state", "approved"},
                                {"actor_id", "device-owner"},
                                {"actor_name", "Owner"},
                                {"decision_id", std::move(decision)},
                                {"hlc", third_device_stamp(step)}},
                               step);
  };
  EXPECT_EQ(second
                .apply_forged(
                    core::Json::array({approve("t1", nullptr, 1), approve("t2", "activation-1", 2),
                                       approve("t3", "auto:s-none", 3)}))
                .dump(),
            R"({"applied":0,"skipped":0,"superseded":0,"rejected":3})");
  EXPECT_EQ(texts_of(second, "SELECT pk_json||' '||reason AS v FROM ext_quarantine ORDER BY hlc"),
            "[\"t1\"] x.shop: approval transition without a decision; [\"t2\"] x.shop: approval "
            "transition without a matching decision; [\"t3\"] x.shop: approval transition "
            "without a matching decision; ");
  EXPECT_EQ((*second.must("xrGet", {"o1"}))["state"], "draft");
}

}  // namespace
}  // namespace tavoro::db::test_support
