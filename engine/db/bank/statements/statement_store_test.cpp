#include "db/bank/statements/statement_store.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/recon_chain.hpp"
#include "db/bank/testing/import_fixture.hpp"
#include "db/base/device_events.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::import_line;
using test_support::ImportTest;

class StatementsTest : public ImportTest {
 protected:
  void SetUp() override {
    ImportTest::SetUp();
    set_module("reconciliation", true);
  }

  std::string import_file(const std::string& account_id, const std::string& hash,
                          const std::string& from, const std::string& to) {
    host->now = from + "T10:00:00.000Z";
    const Json reply = imported(Json::array(), {{"moneyAccountId", account_id},
                                                {"sourceHash", hash},
                                                {"periodStart", from},
                                                {"periodEnd", to}});
    return reply["statementId"];
  }

  std::vector<std::string> listed(std::string_view args) {
    const auto reply = call("listStatements", args);
    EXPECT_TRUE(reply) << reply.error().message;
    std::vector<std::string> ids;
    if (reply) {
      for (const Json& statement : *reply) ids.push_back(statement["id"]);
    }
    return ids;
  }
};

TEST_F(StatementsTest, ListedWithTheDateOfTheirLastLine) {
  // The file's own period runs to the day it was downloaded, past its last line.
  host->now = "2024-05-29T10:00:00.000Z";
  imported(
      Json::array({import_line("2024-05-02", "Sale", 1000), import_line("2024-05-28", "Rent", -500),
                   import_line("2024-05-10", "Sale", 700)}),
      {{"moneyAccountId", bank}, {"periodStart", "2024-05-01"}, {"periodEnd", "2024-05-29"}});
  const Json statement = (*call("listStatements", R"([")" + bank + R"("])"))[0];
  EXPECT_EQ(statement["periodEnd"], "2024-05-29");
  EXPECT_EQ(statement["lastLineDate"], "2024-05-28");
}

TEST_F(StatementsTest, ListedLatestPeriodEndFirstThenLatestImport) {
  const std::string jan = import_file(bank, "jan", "2024-01-01", "2024-01-31");
  const std::string feb = import_file(bank, "feb", "2024-02-01", "2024-02-29");
  const std::string feb_again = import_file(bank, "feb-2", "2024-02-10", "2024-02-29");
  const std::string mobile = import_file(mpesa, "m", "2024-01-05", "2024-01-20");
  EXPECT_EQ(listed("[]"), (std::vector<std::string>{feb_again, feb, jan, mobile}));
  EXPECT_EQ(listed("[null]"), listed("[]"));
  EXPECT_EQ(listed(R"([")" + mpesa + R"("])"), std::vector<std::string>{mobile});
  EXPECT_EQ(listed(R"(["nobody"])"), std::vector<std::string>{});
  const Json first = (*call("listStatements", R"([")" + mpesa + R"("])"))[0];
  EXPECT_EQ(first, (Json{{"id", mobile},
                         {"moneyAccountId", mpesa},
                         {"sourceFileName", "Statement"},
                         {"sourceHash", "m"},
                         {"periodStart", "2024-01-05"},
                         {"periodEnd", "2024-01-20"},
                         {"openingBalance", nullptr},
                         {"closingBalance", nullptr},
                         {"currency", "KES"},
                         {"importedAt", "2024-01-05T10:00:00.000Z"},
                         {"lastLineDate", nullptr}}));
  for (const char* args : {"[5]", R"([""])", R"([["x"]])"}) {
    const auto refused = call("listStatements", args);
    ASSERT_FALSE(refused) << args;
    EXPECT_EQ(refused.error().message, core::kCheckFields) << args;
  }
}

TEST_F(StatementsTest, StoredBalancesAreReadWithCare) {
  const std::string id = import_file(bank, "h", "2024-01-01", "2024-01-31");
  struct Case {
    const char* stored;
    Json read;
    bool fails;
  };
  const Case cases[] = {
      {"1500", 1500, false},
      {"NULL", nullptr, false},
      {"2.5", nullptr, false},
      {"'text'", nullptr, false},
      {"9007199254740992", nullptr, true},
  };
  for (const Case& c : cases) {
    exec(std::string("UPDATE statements SET opening_balance=") + c.stored);
    const auto reply = call("listStatements");
    ASSERT_EQ(!reply, c.fails) << c.stored;
    if (c.fails) {
      EXPECT_EQ(reply.error().code, "INVALID_AMOUNT") << c.stored;
    } else {
      EXPECT_EQ((*reply)[0]["openingBalance"], c.read) << c.stored;
    }
  }
}

TEST_F(StatementsTest, SetBalancesStoresBothAndRecordsTheEvent) {
  const std::string id = import_file(bank, "h", "2024-01-01", "2024-01-31");
  exec("UPDATE statements SET opening_balance=5, closing_balance=6");
  ASSERT_EQ(call("setStatementBalances",
                 R"([{"statementId":")" + id + R"(","closingBalance":900,"note":"as printed"}])"),
            Json(nullptr));
  EXPECT_EQ((*call("listStatements"))[0]["openingBalance"], nullptr);
  EXPECT_EQ((*call("listStatements"))[0]["closingBalance"], 900);
  EXPECT_EQ(last_event("statement-balances"), (Json{{"closingBalance", 900},
                                                    {"note", "as printed"},
                                                    {"openingBalance", nullptr},
                                                    {"statementId", id}}));
}

TEST_F(StatementsTest, SetBalancesRefusalsWriteNothing) {
  const std::string check_fields(core::kCheckFields);
  struct Case {
    const char* name;
    Json input;
    std::string message;
    bool locked = false;
  };
  const Case cases[] = {
      {"unknown statement",
       {{"statementId", "nobody"}, {"openingBalance", 1}},
       "Statement not found"},
      {"period end in locked books",
       {{"statementId", "$id"}, {"openingBalance", 1}},
       "Books are locked up to 2024-01-31; this transaction cannot be changed",
       true},
      {"no statement id", {{"openingBalance", 1}}, check_fields},
      {"an unknown member", {{"statementId", "$id"}, {"balance", 1}}, check_fields},
      {"a fraction", {{"statementId", "$id"}, {"openingBalance", 1.5}}, ""},
      {"a note too large for the event chain",
       {{"statementId", "$id"}, {"note", std::string(1'048'576, 'n')}},
       "This record is too large to share with your other devices. Shorten its notes and try "
       "again"},
  };
  for (const Case& c : cases) {
    SetUp();
    const std::string id = import_file(bank, "h", "2024-01-01", "2024-01-31");
    Json input = c.input;
    if (input.contains("statementId") && input["statementId"] == "$id") input["statementId"] = id;
    if (c.locked) {
      ASSERT_TRUE(call("setLockDate", R"(["2024-01-31"])"));
    }
    const auto reply = call("setStatementBalances", Json::array({input}).dump());
    ASSERT_FALSE(reply) << c.name;
    if (!c.message.empty()) {
      EXPECT_EQ(reply.error().message, c.message) << c.name;
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM statements WHERE opening_balance IS NULL"), 1) << c.name;
    EXPECT_EQ(count("SELECT COUNT(*) FROM recon_events WHERE action='statement-balances'"), 0)
        << c.name;
  }
}

// The device chain as the bank writes it: the first event starts it, details
// are stored with their members in byte order and hashed as one string.
TEST_F(StatementsTest, BankEventsFormOneUnbrokenChain) {
  const std::string id = import_file(bank, "h", "2024-01-01", "2024-01-31");
  ASSERT_TRUE(call("setStatementBalances",
                   R"([{"statementId":")" + id + R"(","note":"caf\u00e9 / r\u00e9sum\u00e9"}])"));
  const std::string device = *recon_device_id(books());
  const auto events = read_device_recon_events(books(), device);
  ASSERT_TRUE(events);
  ASSERT_EQ(events->size(), 2U);
  const core::ReconEvent& first = (*events)[0];
  EXPECT_EQ(first.seq, 1);
  EXPECT_EQ(first.prev_hash, std::string(64, '0'));
  EXPECT_EQ(first.action, "statement.import");
  EXPECT_TRUE(first.detail.starts_with(R"({"closingBalance":null,"continuityWarning":null,)"));
  const core::ReconEvent& second = (*events)[1];
  EXPECT_EQ(second.prev_hash, first.hash);
  EXPECT_EQ(
      second.detail,
      R"({"closingBalance":null,"note":"café / résumé","openingBalance":null,"statementId":")" +
          id + R"("})");
  EXPECT_EQ(core::recon_event_hash(second), second.hash);
  EXPECT_EQ(check_device_chain(books(), device), std::nullopt);
}

}  // namespace
}  // namespace tavoro::db
