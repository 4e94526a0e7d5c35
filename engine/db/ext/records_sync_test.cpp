// Two devices of one business: a block installed on one, with its records,
// reaches the other through sync, which takes the records' state and derived
// rows from the same history, merges edits of different details, and numbers
// each device's new records in its own series.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "core/stable_id.hpp"
#include "core/unicode_text.hpp"
#include "db/base/sync/synced_tables.hpp"
#include "db/ext/testing/record_fixture.hpp"
#include "db/sync/apply/apply.hpp"
#include "db/sync/testing/convergence_run.hpp"
#include "db/sync_ops/sync_apply_services.hpp"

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
    const auto installed = install_activated_block(first.books(), block());
    ASSERT_TRUE(installed) << installed.error().message;
  }

  virtual ext::Manifest block() const { return shop_block(); }

  // Both devices send what they wrote while apart and take in the other's.
  void exchange() {
    for (SyncDevice* device : {&first, &second}) {
      ASSERT_TRUE(device->drain(relay, random, none)) << device->failure();
    }
    for (SyncDevice* device : {&first, &second}) {
      device->catch_up(relay, random, none);
      ASSERT_TRUE(device->failure().empty()) << device->failure();
    }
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

// The error the per-table rules give the change on this device, in a write
// that is rolled back; empty when it goes in.
std::string apply_error(SyncDevice& device, const core::Json& change) {
  const auto ops = read_sync_ops(core::Json::array({change}));
  if (!ops || ops->size() != 1) return "unreadable";
  const SyncTable* table = synced_table(ops->front().tbl);
  if (table == nullptr) return "no such table";
  std::string error;
  const auto undone = write_transaction(device.books(), [&](BooksContext& books) -> core::Status {
    const auto applied = apply_sync_change(books, sync_apply_services(), *table, ops->front(), {});
    if (!applied) error = applied.error().code + " " + applied.error().message;
    return std::unexpected(core::storage_error());
  });
  return undone ? "not rolled back" : error;
}

std::string renamed_ref(std::string_view value, std::string_view id) {
  return std::string(value) + "-" + core::stable_id(id).substr(0, 8);
}

// Each device gives a record the reference the other's record has, while
// apart (the same words, other spaces): once their sets cross, the record of
// smaller id keeps it on both devices, the other takes the reference with 8
// characters of its id, told as a rename, and the reference is one no third
// record may take.
TEST_F(SyncedRecords, AUniqueValueTwoDevicesGaveStaysWithTheRecordOfSmallerId) {
  ASSERT_NO_FATAL_FAILURE(share());
  ASSERT_TRUE(first.must("xrCreate", {shop_order("r2", "Mombasa  Road")})) << first.failure();
  ASSERT_TRUE(second.must("xrCreate", {shop_order("r1", "Mombasa Road")})) << second.failure();
  ASSERT_NO_FATAL_FAILURE(exchange());

  const std::string renamed = renamed_ref("Mombasa  Road", "r2");
  const std::string claimed = "r1 mombasa road; " + renamed_ref("r2 mombasa road", "r2") + "; ";
  for (SyncDevice* device : {&first, &second}) {
    EXPECT_EQ((*device->must("xrGet", {"r1"}))["fields"]["ref"], "Mombasa Road");
    EXPECT_EQ((*device->must("xrGet", {"r2"}))["fields"]["ref"], renamed);
    EXPECT_EQ(texts_of(*device,
                       "SELECT record_id||' '||value_norm AS v FROM xr_unique "
                       "ORDER BY record_id"),
              claimed);
    // The renamed record is found by its new reference.
    EXPECT_EQ(texts_of(*device,
                       "SELECT record_id||' '||v_text AS v FROM xr_index WHERE "
                       "field='ref' ORDER BY record_id"),
              claimed);
    EXPECT_EQ(texts_of(*device,
                       "SELECT kind||' '||doc||' '||detail_json AS v FROM "
                       "sync_conflicts WHERE kind='renamed'"),
              R"(renamed xr_records:r2 {"table":"xr_records","from":"Mombasa  Road","to":")" +
                  renamed + R"("}; )");
    const auto third = device->call("xrCreate", {shop_order("r3", "mombasa road")});
    ASSERT_FALSE(third) << device->node();
    EXPECT_EQ(third.error().message, "Reference: another record already uses this");
  }
  EXPECT_EQ(record_rows(first), record_rows(second));
}

// Records made on either device while apart, with references drawn from a
// few that differ only in case and spaces, against the rule itself: in id
// order, a reference whose key (spaces collapsed, lower case) an earlier record
// holds takes "-" and 8 characters of its record's id, and each key is then
// claimed by one record, the same on both devices.
// CI runs the first seeds; TAVORO_XR_UNIQUE_SEEDS=<first>:<count> runs a range
// (bench/xr_unique_seeds.sh runs many).
class SyncedUniqueValues : public SyncedRecords,
                           public ::testing::WithParamInterface<std::uint64_t> {};

std::vector<std::uint64_t> unique_value_seeds() {
  std::uint64_t first = 1;
  std::uint64_t count = 6;
  if (const char* asked = std::getenv("TAVORO_XR_UNIQUE_SEEDS"); asked && *asked) {
    const std::string text(asked);
    const std::size_t colon = text.find(':');
    first = std::stoull(text.substr(0, colon));
    count = colon == std::string::npos ? 1 : std::stoull(text.substr(colon + 1));
  }
  std::vector<std::uint64_t> seeds;
  for (std::uint64_t seed = first; seed < first + count; ++seed) seeds.push_back(seed);
  return seeds;
}

TEST_P(SyncedUniqueValues, EveryKeyIsHeldOnceAndTheSameOnBothDevices) {
  SCOPED_TRACE("TAVORO_XR_UNIQUE_SEEDS=" + std::to_string(GetParam()) + ":1");
  ASSERT_NO_FATAL_FAILURE(share());
  SeededRandom draw(GetParam());
  constexpr std::string_view kRefs[] = {"Mombasa",      "mombasa",       "Mombasa Road",
                                        "MOMBASA ROAD", "Mombasa  Road", "Nyali",
                                        "Kisumu",       "Mombasa\tRoad"};
  std::vector<std::string> ids = {"r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8"};
  for (std::size_t i = ids.size() - 1; i > 0; --i) std::swap(ids[i], ids[draw.below(i + 1)]);
  std::map<std::string, std::string> made;  // id -> the reference as stored
  for (const std::string& id : ids) {
    SyncDevice& device = draw.chance(50) ? first : second;
    const std::string_view ref = kRefs[draw.below(std::size(kRefs))];
    if (!device.call("xrCreate", {shop_order(id, ref)})) continue;  // the device has that key
    made[id] = (*device.must("xrGet", {id}))["fields"]["ref"].get<std::string>();
  }
  ASSERT_NO_FATAL_FAILURE(exchange());

  std::set<std::string> seen;
  std::string claims;
  const auto key = [](std::string_view value) {
    return core::to_unicode_lower(core::collapse_white_space(value));
  };
  for (auto& [id, ref] : made) {
    if (!seen.insert(key(ref)).second) {
      ref = renamed_ref(ref, id);
      seen.insert(key(ref));
    }
    claims += id + " " + key(ref) + "; ";
  }
  for (SyncDevice* device : {&first, &second}) {
    for (const auto& [id, ref] : made)
      EXPECT_EQ((*device->must("xrGet", {id}))["fields"]["ref"], ref)
          << device->node() << " " << id;
    EXPECT_EQ(texts_of(*device,
                       "SELECT record_id||' '||value_norm AS v FROM xr_unique ORDER BY "
                       "record_id"),
              claims)
        << device->node();
  }
  EXPECT_EQ(record_rows(first), record_rows(second));
}

INSTANTIATE_TEST_SUITE_P(Seeds, SyncedUniqueValues, ::testing::ValuesIn(unique_value_seeds()));

// The shop's orders with a reference of at most 20 characters and a detail
// only an automatic task fills.
class SyncedRecordsOfALimitedList : public SyncedRecords {
 protected:
  ext::Manifest block() const override {
    core::Json manifest = core::parse_json(kShopBlock);
    core::Json& fields = manifest["records"][0]["fields"];
    fields[0]["max"] = 20;
    fields.push_back({{"key", "checked"},
                      {"type", "text"},
                      {"label", "Checked by"},
                      {"system", true},
                      {"class", "general"}});
    auto read = ext::read_manifest_text(manifest.dump());
    return read ? *read : ext::Manifest{};
  }
};

// A renamed value keeps within the field's maximum: the reference is cut to
// leave room for the hyphen and the 8 characters, and the blank the cut
// leaves at its end goes.
TEST_F(SyncedRecordsOfALimitedList, ARenamedValueKeepsWithinTheFieldsMaximum) {
  ASSERT_NO_FATAL_FAILURE(share());
  ASSERT_TRUE(first.must("xrCreate", {shop_order("r1", "Mombasa Rd Depot")})) << first.failure();
  ASSERT_TRUE(second.must("xrCreate", {shop_order("r2", "Mombasa Rd Depot")})) << second.failure();
  ASSERT_NO_FATAL_FAILURE(exchange());
  for (SyncDevice* device : {&first, &second}) {
    EXPECT_EQ((*device->must("xrGet", {"r1"}))["fields"]["ref"], "Mombasa Rd Depot");
    EXPECT_EQ((*device->must("xrGet", {"r2"}))["fields"]["ref"], renamed_ref("Mombasa Rd", "r2"));
  }
}

// A peer's edit of an order's details carries in each detail's clock value
// the state the detail was edited in: an edit made outside the states the list
// lets a person edit in is quarantined and the order's input stays, a detail
// only an automatic task fills passes in any state, and an input or clock
// that is no object of the right shape is refused as the change's own fault.
TEST_F(SyncedRecordsOfALimitedList, APeersEditOutsideAnEditableStateIsQuarantined) {
  ASSERT_TRUE(first.must("xrCreate", {shop_order("o1", "A-1")})) << first.failure();
  ASSERT_NO_FATAL_FAILURE(share());
  const auto stored = [this] {
    return texts_of(second, "SELECT input_json AS v FROM xr_records WHERE id='o1'");
  };
  const std::string before = stored();
  struct Case {
    std::string_view input;
    std::string_view clock;
    std::string_view quarantined;  // the reason, or empty
    bool merged;
  };
  constexpr std::string_view kHeld = "x.shop : edit outside an editable state";
  // The other columns of a quarantined edit still merge.
  constexpr std::string_view kTaken = R"({"applied":1,"skipped":0,"superseded":0,"rejected":0})";
  constexpr std::string_view kRefused = R"({"applied":0,"skipped":1,"superseded":0,"rejected":1})";
  const Case cases[] = {
      {R"({"amount":"1250.50","ref":"A-9"})",
       R"({"ref":"2099-01-01T00:00:00.000Z|zz-1|submitted"})", kHeld, false},
      {R"({"amount":"1250.50","ref":"A-9"})", R"({"ref":"2099-01-01T00:00:00.000Z|zz-2"})", kHeld,
       false},
      {R"({"amount":"1250.50","checked":"Night run","ref":"A-1"})",
       R"({"checked":"2099-01-01T00:00:00.000Z|zz-3|approved"})", "", true},
      {R"({"amount":"1250.50","ref":"A-9"})", R"({"ref":"2099-01-01T00:00:00.000Z|zz-4|draft"})",
       "", true},
      {R"(["A-9"])", R"({"ref":"2099-01-01T00:00:00.000Z|zz-5|draft"})", "", false},
      {R"({"ref":"A-9"})", R"({"ref":5})", "", false},
      {R"({"ref":"A-9")", R"({"ref":"2099-01-01T00:00:00.000Z|zz-7|draft"})", "", false},
  };
  int step = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " " + std::string(c.clock));
    ASSERT_TRUE(sql_execute(second.books().connection,
                            "DELETE FROM ext_quarantine WHERE table_name=?",
                            {std::string("xr_records")}));
    const std::string held = stored();
    const core::Json edit{{"txn", step},
                          {"hlc", third_device_stamp(step)},
                          {"tbl", "xr_records"},
                          {"pk", {"o1"}},
                          {"op", "u"},
                          {"cols",
                           {{"input_json", c.input},
                            {"input_clock_json", c.clock},
                            {"branch_id", nullptr},
                            {"department_id", nullptr},
                            {"project_id", nullptr}}}};
    ++step;
    if (c.merged || !c.quarantined.empty()) {
      EXPECT_EQ(second.apply_forged(core::Json::array({edit})).dump(), kTaken);
    } else {
      EXPECT_EQ(apply_error(second, edit), "INVALID_INPUT Invalid synced record");
      EXPECT_EQ(second.apply_forged(core::Json::array({edit})).dump(), kRefused);
    }
    EXPECT_EQ(texts_of(second,
                       "SELECT reason AS v FROM ext_quarantine WHERE "
                       "table_name='xr_records' AND pk_json='[\"o1\"]'"),
              c.quarantined.empty() ? "" : std::string(c.quarantined) + "; ");
    // The block's summary counts it with the block's other refusals.
    const auto listed = second.must("extList");
    ASSERT_TRUE(listed) << second.failure();
    EXPECT_EQ((*listed)[0]["quarantined"], c.quarantined.empty() ? 0 : 1);
    if (c.merged) {
      EXPECT_NE(stored(), held);
    } else {
      EXPECT_EQ(stored(), held);
    }
  }
  EXPECT_EQ(texts_of(second, "SELECT error AS v FROM sync_rejects WHERE tbl='xr_records'"),
            "Refused by this device's books; Refused by this device's books; Refused by this "
            "device's books; ");
  const core::Json record = *second.must("xrGet", {"o1"});
  EXPECT_EQ(record["fields"]["ref"], "A-9");
  EXPECT_EQ(record["fields"]["checked"], "Night run");
  EXPECT_NE(before, stored());
}

}  // namespace
}  // namespace tavoro::db::test_support
