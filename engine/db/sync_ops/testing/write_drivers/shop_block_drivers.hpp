// A second extension, the shop orders block with a task started by hand:
// an order edited while a draft, one submitted, and the task that
// closes an order started on a draft, where it fails, and tried again.
#pragma once

#include <string>
#include <vector>

#include "db/ext/testing/record_fixture.hpp"
#include "db/sync_ops/testing/write_drivers/extension_drivers.hpp"

namespace tavoro::db::test_support {

inline core::Json shop_package() {
  core::Json manifest = core::parse_json(kShopBlock);
  manifest["workflows"] = core::parse_json(R"([{"id": "close_by_hand", "label": "Close an order",
    "trigger": {"manual": {"record": "x.shop.order"}},
    "steps": [{"id": "close", "transition": {"record": "$record", "action": "close"},
               "onError": "stop"}],
    "limits": {"steps": 1, "postings": 0, "value": "0"}}])");
  return core::Json(signed_package(std::move(manifest), fleet_key()).dump());
}

inline std::vector<WriteDriver> shop_block_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  const auto read_order = [](std::string id) {
    return [id](DrivenBook&, const Json&) -> std::optional<ReadCall> {
      return ReadCall{"xrGet", {id}};
    };
  };
  return {
      {"xrUpdate",
       [](DrivenBook& book) -> Args {
         trust_as_maker(book.device().books(), fleet_key());
         book.must("extInstall", {shop_package(), nullptr});
         book.must("extSetEnabled", {"x.shop", true, "Checked"});
         book.must("xrCreate", {shop_order("o2", "A-2")});
         return {{{"id", "o2"}, {"fields", {{"ref", "A-2b"}}}}};
       },
       "", read_order("o2")},
      {"xrSubmit",
       [](DrivenBook& book) -> Args {
         book.must("xrCreate", {shop_order("o1", "A-1")});
         return {"o1"};
       },
       "", read_order("o1")},
      {"wfStartRun",
       [](DrivenBook&) -> Args {
         return {"x.shop", "close_by_hand", "o2"};
       },
       "started"},
      {"wfRetryRun", [](DrivenBook& book) -> Args { return {book.id("started")}; }},
  };
}

}  // namespace tavoro::db::test_support
