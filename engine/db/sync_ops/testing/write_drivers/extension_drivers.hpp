// An extension: the fleet block installed from a signed package, bound and
// switched on, a trip made and sent and another discarded, its task
// paused, the block updated and at last removed.
#pragma once

#include <string>
#include <vector>

#include "db/ext/testing/signed_packages.hpp"
#include "db/sync_ops/testing/write_drivers/driven_book.hpp"

namespace tavoro::db::test_support {

// The maker key this run's packages are signed with, trusted on the device
// that installs them.
inline const PackageKey& fleet_key() {
  static const PackageKey kKey = new_package_key();
  return kKey;
}

inline core::Json fleet_package(std::string_view version = "1.0.0",
                                FleetChange change = FleetChange::None) {
  return core::Json(signed_package(fleet_manifest(version, change), fleet_key()).dump());
}

inline core::Json trip(std::string_view id, std::string_view destination) {
  return {{"id", id},
          {"type", "x.fleet.trip"},
          {"fields", {{"destination", destination}, {"cost", "500.00"}}}};
}

inline std::vector<WriteDriver> extension_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  const auto read_trips = [](DrivenBook&, const Json&) -> std::optional<ReadCall> {
    return ReadCall{"xrGet", {"t1"}};
  };
  return {
      {"extInstall",
       [](DrivenBook& book) -> Args {
         trust_as_maker(book.device().books(), fleet_key());
         return {fleet_package(), nullptr};
       }},
      {"extBind",
       [](DrivenBook&) -> Args {
         return {"x.fleet", {{"approvers", "Owner"}}};
       }},
      {"extSetEnabled",
       [](DrivenBook&) -> Args {
         return {"x.fleet", true, "Checked"};
       }},
      {"xrCreate", [](DrivenBook&) -> Args { return {trip("t1", "Nyeri")}; }, "", read_trips},
      {"xrTransition",
       [](DrivenBook&) -> Args {
         return {{{"id", "t1"}, {"action", "send"}}};
       },
       "", read_trips},
      {"xrDiscard",
       [](DrivenBook& book) -> Args {
         book.must("xrCreate", {trip("t2", "Nakuru")});
         return {"t2", "typed twice"};
       }},
      {"wfSetPaused",
       [](DrivenBook&) -> Args {
         return {"x.fleet", "tell", true};
       }},
      {"extUpgrade",
       [](DrivenBook&) -> Args {
         return {fleet_package("1.0.1", FleetChange::Compatible), nullptr};
       }},
      {"extUninstall",
       [](DrivenBook&) -> Args {
         return {"x.fleet", "No longer used"};
       }},
  };
}

}  // namespace tavoro::db::test_support
