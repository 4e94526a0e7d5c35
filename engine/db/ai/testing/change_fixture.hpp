// Tests only: assistant changes proposed and applied through the entry against
// a book with a bank account and sales, each a till takings transaction.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "db/bank/testing/bank_fixture.hpp"

namespace tavoro::db::test_support {

class ChangeTest : public BankTest {
 public:
  // Money received into the bank for sales: one entry, two accounts.
  core::Json takings(std::string_view amount = "250.00", std::string_view date = "2024-02-10") {
    return core::Json{{"op", "transaction.create"},
                      {"date", date},
                      {"accountId", account("1020")},
                      {"amount", amount},
                      {"direction", "in"},
                      {"categoryId", account("4000")},
                      {"details", "Till"},
                      {"amount_basis", "inclusive"}};
  }

  core::Json propose(std::string_view call_id, std::string_view title = "Takings",
                     std::string_view turn_id = "", core::Json operations = nullptr) {
    core::Json save{{"callId", call_id},
                    {"title", title},
                    {"operations", operations.is_null() ? core::Json::array({takings()})
                                                        : std::move(operations)}};
    if (!turn_id.empty()) save["turnId"] = turn_id;
    return ok("aiChangeSave", {save});
  }

  // The change record after a tap.
  core::Json apply(const core::Json& change) {
    const core::Json outcome =
        ok("aiChangeApply", {change["id"], change["previewHash"], core::Json("tap")});
    EXPECT_EQ(outcome["code"], nullptr) << outcome["message"];
    return outcome["change"];
  }

  std::string status_of(const core::Json& change) {
    return rows_text("SELECT status FROM ai_changesets WHERE id=?",
                     {change["id"].get<std::string>()});
  }
};

}  // namespace tavoro::db::test_support
