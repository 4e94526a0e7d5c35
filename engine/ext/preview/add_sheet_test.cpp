/*
 * Builds the add sheet of the shared fleet manifest and compares its sections with the exact
 * English expected. `fleet_sheet` loads a catalogue for each sheet. The first test alters its own
 * copy of the manifest to reach more wording; the second uses it unchanged and checks triggers and
 * diagram, partly by position, so the order of nodes and edges matters.
 */
#include "ext/preview/add_sheet.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ext/catalogue/builtin_catalogue.hpp"
#include "ext/testing/fleet_manifest.hpp"

namespace tavoro::ext {
namespace {

using core::Json;

core::Json fleet_sheet(Manifest manifest) {
  // The one installed block supplies the name shown under `needs`; without it the id "purchases"
  // would appear.
  const BlockInfo purchases{.id = "purchases", .name = "Purchases"};
  auto catalogue = load_catalogue(std::span(&purchases, 1));
  EXPECT_TRUE(catalogue);
  return catalogue ? add_sheet(manifest, *catalogue) : Json();
}

TEST(AddSheet, TellsWhatABlockAddsDoesKeepsAndNeeds) {
  Manifest manifest = testing::fleet_manifest();
  Report costs;
  costs.id = "costs";
  costs.label = "Trip costs";
  costs.record = "x.fleet.trip";
  manifest.reports.push_back(costs);
  // Two views now share a place, so their labels should be joined on one line.
  manifest.views[1].nav->place = Place::Stock;
  Field photo;
  photo.key = "photo";
  photo.type = FieldType::Attachment;
  Field id_number;
  id_number.key = "id_number";
  id_number.field_class = FieldClass::Identity;
  // The photo is given no class and so adds only the files line; the id number adds the masked
  // identity line.
  manifest.records[1].fields.push_back(photo);
  manifest.records[1].fields.push_back(id_number);
  const Json sheet = fleet_sheet(manifest);
  EXPECT_EQ(sheet["adds"],
            Json::array({"Trips and Invoices under Stock", "Trip costs under Reports"}));
  EXPECT_EQ(sheet["canDo"], Json::array({"Create a bill"}));
  EXPECT_EQ(sheet["stores"], Json::array({"Identity details, masked", "Photos and files"}));
  EXPECT_EQ(sheet["needs"], Json::array({"Purchases"}));
  // A repeated label stays, and a permission the manifest doesn't declare shows its id.
  EXPECT_EQ(sheet["who"][0], Json::parse(R"({"role":"clerk","can":["See trips","Record trips",
                                             "See trips","bills.create"]})"));
  EXPECT_EQ(sheet["who"][1], Json::parse(R"({"role":"owner","can":["Everything in Fleet"]})"));
  EXPECT_EQ(sheet["setUp"], Json::array({"Approvers", "account"}));
  // The amount keeps its ".00", since text defaults are shown as written.
  EXPECT_EQ(sheet["settings"], Json::array({"Limit: 5000.00", "days: 3"}));
}

TEST(AddSheet, WordsEachTasksTriggerAndDrawsItsStatesTasksAndDocuments) {
  const Json sheet = fleet_sheet(testing::fleet_manifest());
  const Json& tasks = sheet["workflows"];
  EXPECT_EQ(tasks[0]["when"], "When a trip is 3 days past its due date");
  EXPECT_FALSE(tasks[0].contains("onlyIf"));
  EXPECT_EQ(tasks[1]["when"], "When a trip approval is approved");
  EXPECT_TRUE(tasks[1].contains("onlyIf"));
  EXPECT_EQ(tasks[1]["cloudOnly"], false);

  const Json& diagram = sheet["diagram"];
  EXPECT_EQ(diagram["nodes"][0],
            Json::parse(R"({"id":"x.fleet.trip#draft","label":"draft","kind":"initial",
                            "group":"x.fleet.trip"})"));
  EXPECT_EQ(diagram["nodes"][4]["kind"], "terminal");
  // Documents are added with the workflows, after all the states, which puts this one last.
  EXPECT_EQ(diagram["nodes"].back(),
            Json::parse(R"({"id":"doc#purchases.bill","label":"Bill","kind":"document"})"));
  EXPECT_EQ(diagram["edges"][1],
            Json::parse(R"({"from":"x.fleet.trip#sent","to":"x.fleet.trip#approved",
                            "label":"approve","by":"approvals"})"));
  EXPECT_EQ(diagram["edges"].back(),
            Json::parse(R"({"from":"wf#pay","to":"doc#purchases.bill","label":"creates",
                            "by":"creates"})"));
}

}  // namespace
}  // namespace tavoro::ext
