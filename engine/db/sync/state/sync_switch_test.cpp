// Turning device sync on and off through the entry: what is stored, what the
// outbox bookkeeping keeps or forgets, the refusals in the order of the checks,
// and a failure inside the write leaving the book and the capture switch as
// they were.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/sync/sync.hpp"
#include "db/sync/testing/sync_fixture.hpp"

namespace tavoro::db::test_support {
namespace {

constexpr std::string_view kSettings = "INVALID_INPUT: Invalid device sync settings";
constexpr std::string_view kNode = "INVALID_INPUT: Invalid sync clock node";
constexpr std::string_view kKey = "INVALID_INPUT: Invalid sync key";
constexpr std::string_view kLabel = "INVALID_INPUT: Name the device in 100 characters or fewer";

using SyncSwitchTest = SyncTest;

TEST_F(SyncSwitchTest, TurningOnStoresTheStateAndKeyAndSwitchesCaptureOn) {
  EXPECT_TRUE(ok("syncKey", {}).is_null());
  EXPECT_EQ(ok("syncInfo", {}).dump(), R"({"state":null,"pending":0,"conflicts":0})");

  const core::Json info = turn_on();
  EXPECT_EQ(info.dump(),
            R"({"state":{"v":1,"spaceId":"space-1","businessId":"duka2024","node":"ab12cd34",)"
            R"("series":"A","cursor":0},"pending":0,"conflicts":0})");
  EXPECT_EQ(rows_text("SELECT value FROM meta WHERE key='sync.state'"),
            R"({"v":1,"spaceId":"space-1","businessId":"duka2024","node":"ab12cd34",)"
            R"("series":"A","cursor":0})");
  EXPECT_EQ(ok("syncKey", {}), "c2VjcmV0");
  EXPECT_EQ(rows_text("SELECT enabled,node FROM tavoro_sync_context"), "1 ab12cd34");
  // The state's own keys are not captured; what the book writes now is.
  EXPECT_EQ(count("SELECT count(*) FROM sync_outbox"), 0);
  add_contact("c-1", "Wanjiru");
  EXPECT_EQ(ok("syncInfo", {})["pending"], 1);
}

// The device's name travels with the book, under its node, so the other
// devices can say which device won a clash.
TEST_F(SyncSwitchTest, TheNameGivenToTheDeviceTravelsUnderItsNode) {
  core::Json argument = turn_on_json(false);
  argument["label"] = "Front desk";
  ASSERT_EQ(ok("syncTurnOn", {argument})["pending"], 1);
  EXPECT_EQ(rows_text("SELECT tbl||' '||pk FROM sync_outbox"), R"(meta ["device.name.ab12cd34"])");
  EXPECT_EQ(rows_text("SELECT value FROM meta WHERE key='device.name.ab12cd34'"), "Front desk");
}

TEST_F(SyncSwitchTest, RefusalsComeInTheOrderOfTheChecksAndWriteNothing) {
  struct Case {
    std::string_view pointer;
    core::Json value;
    std::string_view expected;
  };
  const Case cases[] = {
      {"/state/v", 2u, kSettings},
      {"/state/spaceId", std::string(257, 's'), kSettings},
      {"/state/spaceId", "", kSettings},
      {"/state/cursor", 9'007'199'254'740'992ULL, kSettings},
      {"/state/series", "ABCD", kSettings},
      {"/state/series", "ab", kSettings},
      {"/state/series", "A1", kSettings},
      {"/state/node", "ABCDEFGH", kNode},
      {"/state/node", "abc", kNode},
      {"/key", "", kKey},
      {"/key", std::string(257, 'k'), kKey},
      {"/state/businessId", "Duka2024", kSyncFields},
      {"/state/businessId", "duka-2024", kSyncFields},
      {"/state/businessId", "duka202", kSyncFields},
      {"/state/businessId", std::string(33, 'd'), kSyncFields},
      {"/state/name", "extra", kSyncFields},
      {"/name", "extra", kSyncFields},
      {"/seed", "yes", kSyncFields},
      {"/label", "", kLabel},
      {"/label", std::string(101, 'd'), kLabel},
      {"/label", 7, kLabel},
      {"/state/cursor", -1, kSyncFields},
      // A settings failure outranks a bad node, and both outrank a bad key.
      {"/state",
       core::Json{{"v", 2u},
                  {"spaceId", "s"},
                  {"businessId", "duka2024"},
                  {"node", "BAD"},
                  {"series", ""},
                  {"cursor", 0u}},
       kSettings},
  };
  for (const Case& c : cases) {
    core::Json argument = turn_on_json(false);
    argument[core::Json::json_pointer(std::string(c.pointer))] = c.value;
    if (c.pointer == "/state") argument["key"] = "";
    EXPECT_EQ(refusal("syncTurnOn", {argument}), c.expected) << c.pointer << " " << c.value;
    EXPECT_EQ(count("SELECT count(*) FROM meta WHERE key LIKE 'sync.%'"), 0) << c.pointer;
  }
  core::Json without_seed = turn_on_json(false);
  without_seed.erase("seed");
  EXPECT_EQ(refusal("syncTurnOn", {without_seed}), kSyncFields);
  EXPECT_EQ(refusal("syncTurnOn", {}), kSyncFields);

  // The edges that pass, and the array form of the argument.
  core::Json edges = turn_on_json(false);
  edges["state"]["series"] = "";
  edges["state"]["cursor"] = 9'007'199'254'740'991ULL;
  edges["state"]["node"] = "aaaaaaaa";
  edges["key"] = std::string(256, 'k');
  EXPECT_EQ(refusal("syncTurnOn", {edges}), "answered");
  EXPECT_EQ(ok("syncKey", {}), std::string(256, 'k'));
  const core::Json as_list = core::Json::array({test_state_json("space-2"), "key-2", false});
  EXPECT_EQ(ok("syncTurnOn", {as_list})["state"]["spaceId"], "space-2");
}

TEST_F(SyncSwitchTest, TheSameSpaceKeepsTheBookkeepingAndAnotherSpaceResetsIt) {
  turn_on();
  add_contact("c-1", "Wanjiru");
  exec(
      "INSERT INTO doc_claims(id,node,action,effect_json,created_at,txn,standing) "
      "VALUES('claim-1','ab12cd34','post','{}','2024-03-01T09:30:00.000Z',2,'pending');"
      "INSERT INTO sync_heads(key,head) VALUES('k','claim-0');"
      "INSERT INTO meta(key,value) VALUES('sync.locked','738946');"
      "INSERT INTO sync_rejects(at,hlc,tbl,pk,op,error) VALUES('t','h','contacts','[]','i','e')");
  // The contact and the claim row were captured.
  const std::int64_t pending = count("SELECT count(*) FROM sync_outbox");
  EXPECT_EQ(pending, 2);

  turn_on(false, "space-1");
  EXPECT_EQ(count("SELECT count(*) FROM sync_outbox"), pending);
  EXPECT_EQ(rows_text("SELECT standing,txn FROM doc_claims"), "pending 2");
  EXPECT_EQ(count("SELECT count(*) FROM sync_heads"), 1);
  // The refused changes are forgotten on every turning on.
  EXPECT_EQ(count("SELECT count(*) FROM sync_rejects"), 0);

  turn_on(false, "space-2");
  EXPECT_EQ(count("SELECT count(*) FROM sync_outbox"), 0);
  EXPECT_EQ(rows_text("SELECT standing,txn FROM doc_claims"), "won null");
  EXPECT_EQ(count("SELECT count(*) FROM sync_heads"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM meta WHERE key='sync.locked'"), 0);
}

TEST_F(SyncSwitchTest, TurningOffClearsTheBookkeepingAndStopsCapture) {
  EXPECT_EQ(ok("syncTurnOff", {}).dump(), R"({"state":null,"pending":0,"conflicts":0})");
  turn_on();
  add_contact("c-1", "Wanjiru");
  exec("INSERT INTO sync_rejects(at,hlc,tbl,pk,op,error) VALUES('t','h','contacts','[]','i','e')");
  const std::int64_t stamps = count("SELECT count(*) FROM sync_clock");

  EXPECT_EQ(ok("syncTurnOff", {}).dump(), R"({"state":null,"pending":0,"conflicts":0})");
  EXPECT_EQ(count("SELECT count(*) FROM meta WHERE key IN ('sync.state','sync.key')"), 0);
  EXPECT_TRUE(ok("syncKey", {}).is_null());
  // The stamps and the rejects stay: they are still true if sync comes back.
  EXPECT_EQ(count("SELECT count(*) FROM sync_clock"), stamps);
  EXPECT_EQ(count("SELECT count(*) FROM sync_rejects"), 1);
  add_contact("c-2", "Otieno");
  EXPECT_EQ(count("SELECT count(*) FROM sync_outbox"), 0);
  EXPECT_EQ(rows_text("SELECT enabled FROM tavoro_sync_context"), "0");
}

TEST_F(SyncSwitchTest, ADamagedStateIsRefusedUnlessTheDeviceSeedsTheSpaceAnew) {
  exec("INSERT INTO meta(key,value) VALUES('sync.state','{\"v\":1}')");
  const std::string damaged = refusal("syncInfo", {});
  EXPECT_TRUE(damaged.starts_with("INVALID_DATABASE: ")) << damaged;
  EXPECT_EQ(refusal("syncTurnOn", {turn_on_json(false)}), damaged);
  EXPECT_EQ(rows_text("SELECT value FROM meta WHERE key='sync.state'"), R"({"v":1})");
  EXPECT_EQ(rows_text("SELECT enabled FROM tavoro_sync_context"), "0");

  // Seeding starts the space afresh without reading the old state.
  EXPECT_EQ(turn_on(true)["state"]["node"], "ab12cd34");
}

TEST_F(SyncSwitchTest, AFailedSeedLeavesTheBookAndTheCaptureSwitchAsTheyWere) {
  // Text columns hold what they are given; bytes where text belongs cannot be sent.
  exec("INSERT INTO contacts(id,kind,name) VALUES('c-1','customer',X'00')");
  EXPECT_EQ(refusal("syncTurnOn", {turn_on_json(true)}),
            "STORAGE_ERROR: Your books could not be read or saved. Check your storage and try "
            "again.");
  EXPECT_EQ(rows_text("SELECT enabled,node FROM tavoro_sync_context"), "0 aaaaaaaa");
  EXPECT_EQ(count("SELECT count(*) FROM meta WHERE key LIKE 'sync.%'"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM sync_outbox"), 0);
}

}  // namespace
}  // namespace tavoro::db::test_support
