// The group around the book: set up with its two sister companies, March's
// rates saved, March locked with the sisters' figures and unlocked again.
#pragma once

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "db/group/testing/group_fixture.hpp"
#include "db/sync_ops/testing/write_drivers/books_drivers.hpp"

namespace tavoro::db::test_support {

// The fixture's group with the parent's accounts as this book's: the cash
// till, share capital and a rent account it holds, and the investments, the
// loan and the sales to Kilimo made here; every other account on the group
// line of its type.
inline core::Json group_setup_of(DrivenBook& book) {
  std::map<std::string, core::Json> ours = {{"cash", account_id(book, "1000")},
                                            {"capital", account_id(book, "3000")},
                                            {"rent", account_id(book, "6000")}};
  for (const auto& [id, code, type] :
       {std::tuple{"inv_a", "1691", "asset"}, std::tuple{"inv_b", "1692", "asset"},
        std::tuple{"loan_a", "1693", "asset"}, std::tuple{"ic_sales", "4191", "income"}}) {
    ours[id] = book.must("createAccount", {{{"code", code}, {"name", id}, {"type", type}}})["id"];
  }
  core::Json setup = core::parse_json(kGroupSetup);
  for (core::Json& mapping : setup["mappings"]) {
    if (mapping["entityId"] == "parent") mapping["accountId"] = ours[mapping["accountId"]];
  }
  for (core::Json& entity : setup["entities"]) {
    if (entity.contains("investmentAccountIds")) {
      for (core::Json& id : entity["investmentAccountIds"]) id = ours[id];
    }
  }
  // Every other account of the book goes to the group line of its type.
  std::set<std::string> mapped;
  for (const auto& [name, id] : ours) mapped.insert(id.get<std::string>());
  const std::map<std::string, std::string> line_of_type = {{"asset", "CASH"},
                                                           {"liability", "LOANP"},
                                                           {"equity", "CAP"},
                                                           {"income", "SALES"},
                                                           {"expense", "COSTS"}};
  const std::string all = book.text("SELECT group_concat(id||' '||type, ' ') FROM accounts");
  std::istringstream words(all);
  for (std::string id, type; words >> id >> type;) {
    if (mapped.contains(id)) continue;
    setup["mappings"].push_back(
        {{"entityId", "parent"}, {"accountId", id}, {"groupCode", line_of_type.at(type)}});
  }
  for (core::Json& pair : setup["pairs"]) {
    for (core::Json& id : pair["a"]["accountIds"]) id = ours[id];
  }
  return setup;
}

inline std::vector<WriteDriver> group_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  const auto read_group = [](DrivenBook&, const Json&) -> std::optional<ReadCall> {
    return ReadCall{"groupSetup", {}};
  };
  return {
      {"saveGroupSetup", [](DrivenBook& book) -> Args { return {group_setup_of(book)}; }, "",
       read_group},
      {"saveGroupRates", [](DrivenBook&) -> Args { return {core::parse_json(kMarchRates)}; }, "",
       read_group},
      {"lockGroupPeriod", [](DrivenBook&) -> Args { return {GroupTest::march()}; }, "", read_group},
      {"unlockGroupPeriod", [](DrivenBook&) -> Args { return {"2025-03-31"}; }, "", read_group},
  };
}

}  // namespace tavoro::db::test_support
