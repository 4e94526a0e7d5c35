// A book with the fleet block installed and switched on, and its trip records
// written straight into the record tables with the store's own rebuild, so the
// tests of the record reads choose every created time, state and value.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "db/base/write_transaction.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"
#include "db/ext/ext.hpp"

namespace tavoro::db::test_support {

// Trips and vehicles have separate view permissions, so a test can grant one without the other.
// The choices local and near share the label Town, which means a label does not identify a value.
// The report sums_text sums a text field and sums_nothing names no field, yet the whole text must
// still be read as a manifest or no test of the fixture runs.
inline constexpr std::string_view kFleetRecordsManifest = R"({
  "manifest": 1, "id": "x.fleet", "version": "1.0.0", "catalogue": 44,
  "name": "Fleet", "summary": "Vehicles and their trips.", "place": "Stock",
  "permissions": [{"id": "x.fleet.view", "label": "See trips"},
                  {"id": "x.fleet.edit", "label": "Record trips"},
                  {"id": "x.fleet.cars", "label": "See vehicles"}],
  "records": [
    {"type": "x.fleet.trip", "label": {"one": "Trip", "many": "Trips"}, "numbering": {"prefix": "TRP"},
     "permissions": {"view": "x.fleet.view", "edit": "x.fleet.edit"},
     "fields": [
       {"key": "destination", "type": "text", "index": true},
       {"key": "note", "type": "text"},
       {"key": "distance", "type": "number", "index": true},
       {"key": "cost", "type": "money", "index": true, "label": "Trip cost"},
       {"key": "fuel", "type": "quantity", "scale": 1},
       {"key": "trip_date", "type": "date", "index": true},
       {"key": "paid", "type": "boolean", "index": true},
       {"key": "kind", "type": "choice", "index": true,
        "options": [{"value": "local", "label": "Town"}, {"value": "near", "label": "Town"},
                    {"value": "long", "label": "Long haul"}]},
       {"key": "driver_id", "type": "text", "class": "identity"},
       {"key": "customer", "type": "link", "to": "contacts.customer", "label": "Customer"},
       {"key": "vehicle", "type": "link", "to": "x.fleet.vehicle"},
       {"key": "stops", "type": "lines", "index": true,
        "fields": [{"key": "place", "type": "link", "to": "contacts.customer"}]}],
     "states": {"initial": "draft", "list": ["draft", "in_review", "done"],
                "transitions": [{"from": "draft", "action": "send", "to": "in_review"},
                                {"from": "in_review", "action": "close", "to": "done"}]},
     "display": "destination"},
    {"type": "x.fleet.vehicle", "label": {"one": "Vehicle", "many": "Vehicles"},
     "permissions": {"view": "x.fleet.cars", "edit": "x.fleet.edit"},
     "fields": [{"key": "plate", "type": "text"}],
     "display": "plate"}],
  "reports": [
    {"id": "cost_by_customer", "label": "Trip costs", "record": "x.fleet.trip",
     "groupBy": ["customer"], "byMonth": "trip_date", "measure": {"op": "sum", "field": "cost"}},
    {"id": "by_stage", "label": "Trips by stage", "record": "x.fleet.trip",
     "groupBy": ["state", "kind"], "measure": {"op": "count"}},
    {"id": "fuel_by_vehicle", "label": "Fuel", "record": "x.fleet.trip",
     "groupBy": ["vehicle"], "byMonth": "created_at", "measure": {"op": "sum", "field": "fuel"}},
    {"id": "sums_text", "label": "Broken", "record": "x.fleet.trip",
     "groupBy": ["kind"], "measure": {"op": "sum", "field": "destination"}},
    {"id": "sums_nothing", "label": "Broken", "record": "x.fleet.trip",
     "groupBy": ["kind"], "measure": {"op": "sum"}}]
})";

// Each test starts with the block installed and no records. The helpers write in their own
// transactions and rebuild the derived rows each time, so a test may read between any two calls.
class XrRecordsTest : public DispatchTest {
 protected:
  void SetUp() override {
    // Comes first because everything below works on the base fixture's books.
    DispatchTest::SetUp();
    auto manifest = ext::read_manifest_text(kFleetRecordsManifest);
    // A fatal failure in SetUp keeps the test body from running, so a manifest that no longer
    // reads shows up here with its error, not as odd results later.
    ASSERT_TRUE(manifest.has_value())
        << manifest.error().name << " " << manifest.error().found << " "
        << manifest.error().expected << " " << manifest.error().line;
    ASSERT_TRUE(write_transaction(books(), [&](BooksContext& inner) -> core::Status {
      // The version is stored before the events that name it, and in the same transaction.
      TAVORO_TRY(store_ext_version(inner, *manifest));
      // Installing and switching on are two events, written in that order. Both carry the same
      // detail, in which the role Driver gets x.fleet.view but neither x.fleet.edit nor
      // x.fleet.cars.
      for (InstallAction action : {InstallAction::Installed, InstallAction::Enabled}) {
        TAVORO_TRY(insert_ext_install_event(
            inner, {.ext_id = "x.fleet",
                    .version = "1.0.0",
                    .action = action,
                    .decision_id = std::nullopt,
                    .detail = {{"roles", {{"Driver", {"x.fleet.view"}}}}, {"signer", "morvanta"}},
                    .note = std::nullopt}));
      }
      return {};
    }));
  }

  // A record of `type` created at `created_at`, holding `input` as stored.
  void add_record(std::string id, std::string created_at, core::Json input,
                  std::string type = "x.fleet.trip",
                  std::optional<std::string> number = std::nullopt) {
    // A failed assertion leaves this helper only; the calling test goes on with the failure
    // recorded.
    ASSERT_TRUE(write_transaction(books(), [&](BooksContext& inner) -> core::Status {
      // The input is stored as given, with no check against the manifest here, and the block id is
      // fixed, so `type` should be one of the two fleet types. Without a number the column is
      // null.
      TAVORO_TRY(sql_execute(
          inner.connection,
          "INSERT INTO xr_records(id,ext_id,type,number,input_json,created_by_id,created_by_name,"
          "created_at) VALUES(?,'x.fleet',?,?,?,'device-owner','Owner',?)",
          {id, type, sql_optional_text(number), input.dump(), created_at}));
      // Has to follow the insert, as it works from the stored row by its id.
      return rebuild_xr_derived(inner, id);
    }));
  }

  // The record moved along one transition, as its history holds it.
  void add_transition(std::string record_id, std::string from, std::string action, std::string to) {
    // The states are written as given and not compared with the record's present state, so the
    // caller must pass steps that follow on from each other.
    ASSERT_TRUE(write_transaction(books(), [&](BooksContext& inner) -> core::Status {
      // The row id joins record and action: record t1 with action send gives t1:send. The same
      // action twice on one record would therefore repeat the id.
      TAVORO_TRY(sql_execute(
          inner.connection,
          "INSERT INTO xr_transitions(id,record_id,from_state,action,to_state,actor_id,actor_name,"
          "hlc) VALUES(?,?,?,?,?,'device-owner','Owner',?)",
          {record_id + ":" + action, record_id, from, action, to,
           "000000000000001." + record_id + "." + action}));
      // Rebuilt after every step, so the derived rows take in the new transition before the next
      // read.
      return rebuild_xr_derived(inner, record_id);
    }));
  }

  // Replaces the session's actor until the next call and writes nothing to the book. The role is
  // set even when left out, so a call with permissions alone gives an actor without a role.
  void sign_in(std::vector<std::string> permissions, std::optional<std::string> role = {}) {
    core::Actor actor = member_actor(std::move(permissions));
    actor.role = std::move(role);
    books().session_actor = std::move(actor);
  }
};

}  // namespace tavoro::db::test_support
