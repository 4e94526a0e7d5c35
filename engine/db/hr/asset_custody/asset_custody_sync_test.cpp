// Two devices of one business over the relay: a handover made on either moves
// the asset on both, the next handover starts from the holder both read, and
// the leaver's clearance lists the asset on the device of the handover and the
// other alike.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "db/assets/testing/asset_fixture.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"
#include "db/hr/exits/testing/exit_fixture.hpp"
#include "db/hr/testing/hr_fixture.hpp"
#include "db/sync/testing/convergence_checks.hpp"
#include "db/sync/testing/two_devices.hpp"

namespace tavoro::db::test_support {
namespace {

using core::Json;

// All setup is done on first_, and second_ learns of it only through exchange(). The two maps turn
// employee ids into names and back, so the tests can compare readable text in place of generated
// ids.
class AssetCustodySyncTest : public TwoDeviceSyncTest {
 protected:
  // The order matters: company, module, employees, asset class and laptop are in the first book
  // before sync is turned on, so the closing exchange() starts both devices from the same state.
  void SetUp() override {
    ASSERT_TRUE(first_.open() && second_.open());
    const Json setup = core::parse_json(asset_book_setup("2024-01-01"));
    ASSERT_TRUE(first_.must("setupCompany", {setup[0]})) << first_.failure();
    ASSERT_TRUE(first_.must("setModuleEnabled", {Json("assets"), Json(true)})) << first_.failure();
    for (const char* name : {"Amina", "Otieno", "Kamau"}) {
      const auto saved = first_.must("saveEmployee", {employee_input_to_json(person(name))});
      ASSERT_TRUE(saved) << first_.failure();
      people_[(*saved)["id"].get<std::string>()] = name;
      ids_[name] = (*saved)["id"].get<std::string>();
    }
    const auto account_of = [this](std::string_view code) { return account(code); };
    const auto computers = first_.must(
        "saveAssetClass", {asset_class_json(account_of, "Computers", "straight_line", 36)});
    ASSERT_TRUE(computers) << first_.failure();
    // The laptop is registered straight to Amina without a handover, so the first holder comes
    // from the asset row and handovers_ rightly starts at 0.
    const auto laptop = first_.must("createAsset", {Json{{"name", "Laptop"},
                                                         {"classId", (*computers)["id"]},
                                                         {"acquisitionDate", "2024-02-10"},
                                                         {"cost", 100'000},
                                                         {"custodianEmployee", ids_["Amina"]},
                                                         {"fundingAccount", account("1020")}}});
    ASSERT_TRUE(laptop) << first_.failure();
    laptop_ = (*laptop)["id"].get<std::string>();
    ASSERT_TRUE(first_.turn_on(true) && second_.turn_on(false));
    exchange();
  }

  // An unknown code gives an empty string, so the mistake shows up in the call that uses the
  // account.
  std::string account(std::string_view code) {
    const auto id = query_scalar(first_.books().connection, "SELECT id FROM accounts WHERE code=?",
                                 {SqlValue(std::string(code))});
    const auto* text = id ? std::get_if<std::string>(&*id) : nullptr;
    return text != nullptr ? *text : std::string();
  }

  // The handover's `from`, by name.
  std::string hand_over(SyncDevice& device, std::string_view to, std::string_view note) {
    const auto done = device.must("handoverAsset", {Json{{"assetId", laptop_},
                                                         {"toEmployeeId", ids_[std::string(to)]},
                                                         {"onDate", "2024-03-02"},
                                                         {"note", note}}});
    // The failure text is returned in place of a name, so the caller's EXPECT_EQ prints the
    // reason.
    if (!done) return device.failure();
    return (*done)["fromEmployeeId"].is_string() ? people_[(*done)["fromEmployeeId"]] : "nobody";
  }

  // Who the register says holds the laptop, and what a leaver's clearance
  // lists of assets for each person (an exit started and read, never sent).
  std::string custody(SyncDevice& device) {
    // The date lies after both handovers, and the book has one asset, so any count but one row is
    // reported as a failure.
    const auto rows = device.must("assetRegister", {Json{{"asAt", "2024-12-31"}}});
    if (!rows || rows->size() != 1) return device.failure();
    const Json& holder = (*rows)[0]["asset"]["input"]["custodianEmployee"];
    std::string out = "held by " + (holder.is_string() ? people_[holder] : "nobody") + ";";
    // An exit is started for every employee, not just the holder, so an asset left on the former
    // custodian's clearance would show as an extra entry. The map goes by name: Amina, Kamau,
    // Otieno.
    for (const auto& [name, id] : ids_) {
      Json input = exit_input();
      input["employeeId"] = id;
      const auto started = device.call("startExit", {input});
      if (!started) return out + " " + name + " " + started.error().message;
      for (const Json& item : (*started)["clearance"]) {
        // A clearance may hold items of other kinds; only those whose source marks an asset count
        // here.
        if (item["source"].get<std::string>().starts_with("asset:")) {
          out += " " + name + ": " + item["title"].get<std::string>() + ";";
        }
      }
    }
    return out;
  }

  // What each device reads, each from a copy of its book so that the exits
  // started stay out of the next exchange.
  std::string both() {
    std::string out;
    for (SyncDevice* device : {&first_, &second_}) {
      // A new folder for each device, since VACUUM INTO refuses a target that already has content.
      // It is declared before the copy, so the copied book is closed before its folder goes.
      ScratchFolder copy_folder;
      const auto path = copy_folder.path() / "copy";
      EXPECT_TRUE(sql_execute(device->books().connection,
                              "VACUUM INTO " + sql_text_literal(path.string())));
      SyncDevice copy{path, device->node(), "", host_};
      if (!copy.open()) return copy.failure();
      out += device->node() + ": " + custody(copy) + "\n";
    }
    return out;
  }

  // Equal books alone would also pass if a handover were lost or doubled on both sides, so the row
  // count is held against handovers_, which the test raises after each handover.
  void expect_settled() {
    expect_same_books();
    for (SyncDevice* device : {&first_, &second_}) {
      EXPECT_EQ(
          rows_or_empty(device->books().connection, "SELECT COUNT(*) AS n FROM asset_handovers"),
          "n=" + std::to_string(handovers_) + " ; ")
          << device->node();
    }
  }

  std::map<std::string, std::string> people_;  // by id
  std::map<std::string, std::string> ids_;     // by name
  std::string laptop_;
  int handovers_ = 0;
};

TEST_F(AssetCustodySyncTest, AHandoverOnEitherDeviceMovesTheAssetOnBoth) {
  // Before any handover, both devices have to name the custodian the asset was registered to.
  EXPECT_EQ(both(),
            "dev0seed: held by Amina; Amina: Hand over asset AST-00001;\n"
            "dev0join: held by Amina; Amina: Hand over asset AST-00001;\n");

  EXPECT_EQ(hand_over(first_, "Otieno", "handover on A"), "Amina");
  ++handovers_;
  exchange();
  expect_settled();
  EXPECT_EQ(both(),
            "dev0seed: held by Otieno; Otieno: Hand over asset AST-00001;\n"
            "dev0join: held by Otieno; Otieno: Hand over asset AST-00001;\n");

  // Both handovers carry the date 2024-03-02, so the date cannot tell which came last; the time of
  // recording has to.
  host_->now = "2024-03-02T10:00:00.000Z";
  // Getting Otieno back shows that the second device read the first one's handover as its starting
  // point; without the exchange it would still start from Amina.
  EXPECT_EQ(hand_over(second_, "Kamau", "handover on B"), "Otieno");
  ++handovers_;
  exchange();
  expect_settled();
  EXPECT_EQ(both(),
            "dev0seed: held by Kamau; Kamau: Hand over asset AST-00001;\n"
            "dev0join: held by Kamau; Kamau: Hand over asset AST-00001;\n");
}

}  // namespace
}  // namespace tavoro::db::test_support
