// The assistant's book-wide settings: its policy per role, whether it is on
// for the book.
#pragma once

#include <vector>

#include "db/sync_ops/testing/write_drivers/driven_book.hpp"

namespace tavoro::db::test_support {

inline std::vector<WriteDriver> ai_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  return {
      {"aiPolicySave",
       [](DrivenBook& book) -> Args {
         Json policy = book.must("aiPolicy");
         Json clerk = policy["defaultRole"];
         clerk["role"] = "Clerk";
         clerk["allowedModes"] = Json::array({"ask"});
         policy["roles"] = Json::array({clerk});
         return {policy};
       },
       "",
       [](DrivenBook&, const Json&) -> std::optional<ReadCall> {
         return ReadCall{"aiPolicy", {}};
       }},
      {"aiEnabledSave", [](DrivenBook&) -> Args { return {false}; }},
  };
}

}  // namespace tavoro::db::test_support
