// Handing assets between employees: the last handover names the holder, every
// handover stays in the history in the order recorded, refusals come in their
// order and write nothing, and the history cannot be changed.
#include "db/hr/asset_custody/asset_custody.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/assets/testing/asset_fixture.hpp"
#include "db/base/write_transaction.hpp"
#include "db/hr/employees/employee_store.hpp"
#include "db/hr/events/employee_events.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class AssetCustodyTest : public test_support::AssetTest {
 public:
  void SetUp() override {
    AssetTest::SetUp();
    person("emp-1", "Amina Otieno");
    person("emp-2", "Brian Kip");
    laptop = buy(asset_class("Computers", "straight_line", 36, 0, 1'000), "2024-02-10", 100'000);
  }

  // Someone on the people list, employed from January 2023 until the end
  // date, if any.
  void person(std::string_view id, std::string name,
              std::optional<std::string> end_date = std::nullopt) {
    EmployeeInput input{};
    input.id = std::string(id);
    input.name = std::move(name);
    input.payment_method = CashPayment{};
    input.start_date = "2023-01-02";
    input.end_date = std::move(end_date);
    const auto done = write_transaction(
        *ctx, [&](BooksContext& books) { return store_employee(books, id, nullptr, input, true); });
    ASSERT_TRUE(done) << done.error().message;
  }

  Json handover(const Json& to, std::string_view date, std::string_view note) {
    return ok("handoverAsset",
              {{{"assetId", laptop}, {"toEmployeeId", to}, {"onDate", date}, {"note", note}}});
  }

  // Who the register says holds the laptop, then what its own row keeps: whom
  // it was registered to, never moved by a handover.
  std::string custody() {
    const Json rows = ok("assetRegister", {{{"asAt", "2024-12-31"}, {"ids", {laptop}}}});
    return rows[0]["asset"]["input"]["custodianEmployee"].dump() + " " +
           rows_text(
               "SELECT custodian_employee_id AS a,json_extract(data,'$.input.custodianEmployee') "
               "AS b FROM assets WHERE id=?",
               {laptop});
  }

  std::string laptop;
};

TEST_F(AssetCustodyTest, EachHandoverMovesTheHolderAndJoinsTheHistoryInOrder) {
  const Json first = handover("emp-1", "2024-03-01", "  Issued for fieldwork ");
  EXPECT_EQ(first, (Json{{"id", first["id"]},
                         {"input",
                          {{"assetId", laptop},
                           {"toEmployeeId", "emp-1"},
                           {"onDate", "2024-03-01"},
                           {"note", "  Issued for fieldwork "}}},
                         {"fromEmployeeId", nullptr},
                         {"actorId", "device-owner"},
                         {"actorName", "Owner"}}));
  EXPECT_EQ(custody(), R"("emp-1" null null)");

  host->now = "2024-03-01T10:00:00.000Z";
  handover("emp-2", "2024-03-01", "Moved to the shop");
  host->now = "2024-03-02T10:00:00.000Z";
  // Handing it back, dated before the others, is recorded as given.
  const Json back =
      ok("handoverAsset", {{{"assetId", laptop}, {"onDate", "2024-02-20"}, {"note", "Returned"}}});
  EXPECT_EQ(back["fromEmployeeId"], "emp-2");
  EXPECT_EQ(back["input"]["toEmployeeId"], nullptr);
  EXPECT_EQ(custody(), "null null null");

  std::vector<std::string> listed;
  for (const Json& item : ok("assetHandovers", {laptop})) {
    listed.push_back(item["input"]["onDate"].get<std::string>() + " " +
                     item["fromEmployeeId"].dump() + ">" + item["input"]["toEmployeeId"].dump());
  }
  EXPECT_EQ(listed,
            (std::vector<std::string>{R"(2024-02-20 "emp-2">null)", R"(2024-03-01 null>"emp-1")",
                                      R"(2024-03-01 "emp-1">"emp-2")"}));
  EXPECT_EQ(rows_text("SELECT detail AS a FROM audit_log WHERE action='hr.asset.handover' "
                      "ORDER BY id DESC LIMIT 1"),
            R"({"assetId":")" + laptop + R"(","from":"emp-2","to":null,"note":"Returned"})");
  EXPECT_EQ(ok("assetHandovers", {"no-such-asset"}), Json::array());
}

// Handovers written within one tick of the clock: each is recorded after the
// one before it, so the last written holds the asset and starts from the one
// before it.
TEST_F(AssetCustodyTest, HandoversWithinOneTickAreRecordedInTheOrderWritten) {
  handover("emp-1", "2024-03-01", "Issued");
  EXPECT_EQ(handover("emp-2", "2024-03-01", "Moved")["fromEmployeeId"], "emp-1");
  EXPECT_EQ(handover("emp-1", "2024-03-01", "Back")["fromEmployeeId"], "emp-2");
  EXPECT_EQ(custody(), R"("emp-1" null null)");
  EXPECT_EQ(rows_text("SELECT created_at AS a FROM asset_handovers ORDER BY rowid"),
            "2024-03-01T09:30:00.000Z; 2024-03-01T09:30:00.001Z; 2024-03-01T09:30:00.002Z");
}

TEST_F(AssetCustodyTest, RefusalsComeInTheirOrderAndWriteNothing) {
  const auto input = [&](Json more) {
    Json in = {{"assetId", laptop},
               {"toEmployeeId", "emp-1"},
               {"onDate", "2024-03-01"},
               {"note", "Issued"}};
    for (auto& [key, value] : more.items()) in[key] = value;
    return in;
  };
  const std::string fields = "INVALID_INPUT: " + std::string(core::kCheckFields);
  struct Case {
    const char* name;
    Json argument;
    std::vector<std::string> grants;  // empty: the device owner
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"no note", {{"assetId", laptop}, {"onDate", "2024-03-01"}}, {}, fields},
      {"an unknown member", input({{"reason", "x"}}), {}, fields},
      {"not a day", input({{"onDate", "2024-02-30"}}), {}, fields},
      {"not an identifier", input({{"assetId", ""}}), {}, fields},
      {"viewing only, before the note",
       input({{"note", " "}}),
       {"assets.view"},
       "HR_FORBIDDEN: You don't have access to this. Ask the owner for the right role."},
      {"a blank note, before the asset",
       input({{"note", " \t"}, {"assetId", "no-such"}}),
       {},
       "INVALID_INPUT: Record why the asset is changing custody"},
      {"a note of 1,001 bytes",
       input({{"note", std::string(1'001, 'n')}}),
       {},
       "INVALID_INPUT: This text is too long. Shorten it and try again."},
      {"nobody of that id",
       input({{"toEmployeeId", "emp-9"}}),
       {},
       "NOT_FOUND: Employee not found"},
      {"no such asset", input({{"assetId", "no-such"}}), {}, "NOT_FOUND: Asset not found"},
  };
  for (const Case& c : cases) {
    if (!c.grants.empty()) ctx->session_actor = test_support::member_actor(c.grants);
    EXPECT_EQ(refusal("handoverAsset", {c.argument}), c.refusal) << c.name;
    ctx->session_actor.reset();
  }
  ok("handoverAsset", {input({{"note", std::string(1'000, 'n')}})});
  set_module("assets", false);
  EXPECT_EQ(refusal("handoverAsset", {input({})}).substr(0, 10), "MODULE_OFF");
  EXPECT_EQ(count("SELECT COUNT(*) FROM asset_handovers"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action='hr.asset.handover'"), 1);
}

// Otieno left on 15 February: an asset is registered or handed to someone who
// works here on its day, never to a leaver, by either road into custody.
TEST_F(AssetCustodyTest, NoAssetIsPutInTheHandsOfSomeoneWhoHasLeft) {
  person("emp-3", "Otieno", "2024-02-15");
  const std::string computers = asset_class("Phones", "straight_line", 24);
  const auto held_by = [&](std::string_view who) {
    return refusal("createAsset",
                   {asset_input(computers, "2024-02-20", 30'000, {{"custodianEmployee", who}})});
  };
  const std::string left = "INVALID_INPUT: Choose someone who still works here to hold this asset";
  EXPECT_EQ(held_by("emp-3"), left);
  EXPECT_EQ(held_by("emp-9"), "INVALID_INPUT: Choose who holds this asset from your people list");
  EXPECT_EQ(held_by("emp-1"), "answered");
  EXPECT_EQ(refusal("handoverAsset", {{{"assetId", laptop},
                                       {"toEmployeeId", "emp-3"},
                                       {"onDate", "2024-02-16"},
                                       {"note", "Issued"}}}),
            left);
  EXPECT_EQ(count("SELECT COUNT(*) FROM asset_handovers"), 0);
  // Custody he had while he worked here is history, recorded as given.
  EXPECT_EQ(refusal("handoverAsset", {{{"assetId", laptop},
                                       {"toEmployeeId", "emp-3"},
                                       {"onDate", "2024-02-15"},
                                       {"note", "Issued"}}}),
            "answered");
}

TEST_F(AssetCustodyTest, TheHistoryCannotBeChangedOrDeleted) {
  handover("emp-1", "2024-03-01", "Issued");
  struct Case {
    const char* sql;
    const char* message;
  };
  for (const Case& c :
       {Case{"UPDATE asset_handovers SET note='x'", "Record another handover to correct custody."},
        Case{"DELETE FROM asset_handovers", "Asset handover history cannot be deleted."}}) {
    const auto done = sql_execute(db(), c.sql);
    ASSERT_FALSE(done) << c.sql;
    EXPECT_EQ(done.error().code, "RECORD_KEPT") << c.sql;
    // The engine passes no SQLite text on; the triggers' own words are these.
    EXPECT_NE(sqlite3_exec(db().handle(), c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(std::string(sqlite3_errmsg(db().handle())), c.message) << c.sql;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM asset_handovers"), 1);
  EXPECT_EQ(refusal("assetHandovers", {Json::object()}),
            "INVALID_INPUT: " + std::string(core::kCheckFields));
}

}  // namespace
}  // namespace tavoro::db
