/*
 * Runs company set-up through the "setupCompany" command and checks both the reply and what the
 * book holds afterwards. The tests start from minimal_input, an argument that succeeds as it
 * stands, and change a few members of it. Successful runs are read back with SQL counts and meta
 * values. Refused runs are compared by message or error code, and expect_empty_book then confirms
 * that no rows, events or audit entries stayed behind.
 */
#include "db/books/setup/company_setup.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "core/command_input.hpp"
#include "core/error.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::DispatchTest;

// Builds an account with no role, parent or tax tag, so a chart made only of these yields no
// default roles.
Json account(std::string code, std::string name = "Account") {
  return {{"code", std::move(code)}, {"name", std::move(name)}, {"type", "asset"}};
}

// The spaces around the name are deliberate: the stored name is expected without them.
Json minimal_input() {
  return {{"name", "  Mama Mboga Stores "},
          {"packId", "ke"},
          {"packVersion", "2026.10.1"},
          {"currency", "KES"},
          {"fiscalYearStart", "01-01"},
          {"startDate", "2024-01-01"},
          {"accounts", Json::array({account("1000")})},
          {"rules", Json::array()}};
}

class CompanySetupTest : public DispatchTest {
 protected:
  // The command takes its arguments as the text of a JSON array, so the input is wrapped as the
  // single element.
  core::Result<Json> setup(const Json& input) {
    return call("setupCompany", Json::array({input}).dump());
  }

  // An unexpected success turns into the word "succeeded", so a comparison fails with a readable
  // message and no error is read from a reply that has none.
  std::string error_of(const Json& input) {
    const auto reply = setup(input);
    return reply ? "succeeded" : reply.error().message;
  }

  // Nothing of a refused set-up is left behind.
  void expect_empty_book() {
    EXPECT_EQ(count("SELECT COUNT(*) FROM accounts"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM rules"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM meta WHERE key IN ('company','rewards.lineage',"
                    "'accounts.defaultRoles')"),
              0);
    // Events and audit entries belong to the same transaction as the rows, so a rollback has to
    // remove them too.
    EXPECT_EQ(count("SELECT COUNT(*) FROM recon_events"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action='company.setup'"), 0);
  }

  // An absent key and a failed read both give an empty string, so a test for presence has to check
  // that the result is not empty.
  std::string meta(std::string_view key) {
    const auto value = get_meta_value(books(), key);
    return value && *value ? **value : "";
  }
};

TEST_F(CompanySetupTest, StoresCompanyChartLineageRolesAndAudit) {
  Json input = minimal_input();
  // The list is arranged to be awkward. The higher-coded bank account comes first, "1010" names a
  // parent that comes after it, "1000 " sits beside "1000", and one account carries a member "x"
  // that set-up does not know and ignores.
  input["accounts"] = Json::array(
      {{{"code", "1020"}, {"name", "Bank B"}, {"type", "asset"}, {"role", "bank"}, {"x", 1}},
       {{"code", "1010"},
        {"name", "Bank A"},
        {"type", "asset"},
        {"role", "bank"},
        {"parent", "1030"}},
       {{"code", "1030"}, {"name", "Savings"}, {"type", "asset"}, {"taxTag", "ke.x"}},
       {{"code", "1000 "}, {"name", " Cash "}, {"type", "asset"}, {"role", "cash"}},
       account("1000")});
  // The first rule names a code in the chart. The second names "9999", which no account has, so it
  // should be dropped without failing the set-up.
  input["rules"] = Json::array({{{"id", "ke.a"},
                                 {"priority", 5},
                                 {"match", {{"direction", "in"}}},
                                 {"target", {{"accountCode", "1030"}}},
                                 {"label", "Savings in"}},
                                {{"id", "ke.b"},
                                 {"priority", 5},
                                 {"match", Json::object()},
                                 {"target", {{"accountCode", "9999"}}}}});
  const auto reply = setup(input);
  ASSERT_TRUE(reply) << reply.error().message;
  const std::string company =
      R"({"name":"Mama Mboga Stores","packId":"ke","packVersion":"2026.10.1","currency":"KES",)"
      R"("fiscalYearStart":"01-01","createdAt":"2024-03-01T09:30:00.000Z",)"
      R"("startDate":"2024-01-01","lockDate":null})";
  // Comparing the whole text also pins the order of the members, the trimmed name and the null
  // lockDate. The createdAt value relies on the fixture's clock standing at that moment.
  EXPECT_EQ(reply->dump(), company);
  EXPECT_EQ(meta("company"), company);

  // Codes and names are stored as sent; parents may come later in the list.
  EXPECT_EQ(count("SELECT COUNT(*) FROM accounts"), 5);
  // Only the business name is trimmed; the spaces in this code and name must survive.
  EXPECT_EQ(count("SELECT COUNT(*) FROM accounts WHERE code='1000 ' AND name=' Cash '"), 1);
  // Joining the child to its parent shows that the parent code was turned into the id given to
  // "1030", although that account is inserted after its child.
  EXPECT_EQ(count("SELECT COUNT(*) FROM accounts c JOIN accounts p ON p.id=c.parent_id "
                  "WHERE c.code='1010' AND p.code='1030'"),
            1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM accounts WHERE code='1030' AND tax_tag='ke.x' AND "
                  "role IS NULL AND archived=0"),
            1);
  // The bank role goes to the lower code, whatever the order sent.
  EXPECT_EQ(count("SELECT COUNT(*) FROM meta m JOIN accounts a ON "
                  "a.id=json_extract(m.value,'$.bank') WHERE m.key='accounts.defaultRoles' AND "
                  "a.code='1010'"),
            1);
  // Three accounts carry a role, but two of them share "bank", so the map has two entries: bank
  // and cash.
  EXPECT_EQ(count("SELECT COUNT(*) FROM meta m, json_each(m.value) WHERE "
                  "m.key='accounts.defaultRoles'"),
            2);
  EXPECT_FALSE(meta("rewards.lineage").empty());

  // Only the rule whose code is in the template is kept, with its event.
  EXPECT_EQ(count("SELECT COUNT(*) FROM rules r JOIN accounts a ON a.id=r.account_id WHERE "
                  "r.id='ke.a' AND a.code='1030' AND r.label='Savings in' AND "
                  "r.match_json='{\"direction\":\"in\"}'"),
            1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM rules"), 1);
  // The event is found by account code because its detail keeps the rule with the target it was
  // sent with, while the row holds the id.
  EXPECT_EQ(count("SELECT COUNT(*) FROM recon_events WHERE action='rule.save' AND "
                  "json_extract(detail,'$.rule.target.accountCode')='1030'"),
            1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action='company.setup' AND "
                  "detail='{\"name\":\"Mama Mboga Stores\",\"packId\":\"ke\","
                  "\"startDate\":\"2024-01-01\"}'"),
            1);

  // An empty object would normally be refused for its missing start date. Getting this message
  // instead shows that the check for an existing company comes first.
  EXPECT_EQ(error_of(Json::object()), "This database already has a company");
  EXPECT_EQ(error_of(minimal_input()), "This database already has a company");
}

TEST_F(CompanySetupTest, RefusalsBeforeTheWrite) {
  // Replaces or adds a single member of a valid input, so a refusal can only come from that
  // member.
  const auto with = [](std::string_view member, Json value) {
    Json input = minimal_input();
    input[std::string(member)] = std::move(value);
    return input;
  };
  Json without_start = minimal_input();
  without_start.erase("startDate");
  Json accounts(Json::array());
  // The loop runs from 0 through 10,000 and so makes 10,001 accounts with distinct codes, enough
  // to pass the limit on their number.
  for (int i = 0; i <= 10'000; ++i) accounts.push_back(account(std::to_string(i)));
  // Several cases sit right at a limit. A name of 256 spaces fits the byte limit and is refused as
  // blank, while 257 letters are refused as too long. Codes of 33 bytes and tax tags of 257 bytes
  // are likewise one over.
  const struct {
    Json input;
    std::string_view message;
  } cases[] = {
      {without_start, "Choose the date your books start"},
      {Json::array({"Duka", "ke"}), "Choose the date your books start"},
      {Json(nullptr), "Choose the date your books start"},
      {with("startDate", nullptr), core::kCheckFields},
      {with("startDate", "2024-02-30"), core::kInvalidDateMessage},
      {with("country", "KE"), core::kCheckFields},
      {with("accounts", Json::array({{{"code", "1"}, {"name", "A"}, {"type", "cash"}}})),
       core::kCheckFields},
      {with("rules", Json::array({{{"id", "r"},
                                   {"priority", 1},
                                   {"match", Json::object()},
                                   {"target", {{"code", "1"}}}}})),
       core::kCheckFields},
      {with("name", std::string(256, ' ')), "Enter the business name"},
      {with("name", std::string(257, 'a')), core::kTextTooLong},
      {with("packId", std::string(33, 'a')), core::kTextTooLong},
      {with("packVersion", std::string(65, 'a')), core::kTextTooLong},
      {with("currency", "kes"), "Choose a valid currency and financial year start"},
      {with("currency", "USD"), "Choose a valid currency and financial year start"},
      {with("fiscalYearStart", "13-01"), "Choose a valid currency and financial year start"},
      {with("fiscalYearStart", "02-30"), "Choose a valid currency and financial year start"},
      // A year starting on 29 February would have no start in three years of four.
      {with("fiscalYearStart", "02-29"), "Choose a valid currency and financial year start"},
      {with("accounts", accounts), "Too many accounts or rules"},
      {with("accounts", Json::array({account(" ")})), "Enter an account code"},
      {with("accounts", Json::array({account(std::string(33, '1'))})), core::kTextTooLong},
      {with("accounts", Json::array({account("1", "\t")})), "Enter an account name"},
      {with("accounts", Json::array({{{"code", "1"},
                                      {"name", "A"},
                                      {"type", "asset"},
                                      {"taxTag", std::string(257, 't')}}})),
       core::kTextTooLong},
      {with("accounts", Json::array({account("1000"), account("1000")})),
       "Account codes must be unique"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(error_of(c.input), c.message) << c.input.dump().substr(0, 200);
  // One check after the loop is enough here, since anything left by an earlier case would still be
  // in the book.
  expect_empty_book();
}

// Unlike the refusals above, these arise once rows have been written. "1000" is inserted before
// the orphan is reached, and the first copy of the repeated rule is stored before the second one
// fails. An empty book afterwards shows that the rollback works.
TEST_F(CompanySetupTest, FailuresInsideTheWriteLeaveNothing) {
  const auto with = [](std::string_view member, Json value) {
    Json input = minimal_input();
    input[std::string(member)] = std::move(value);
    return input;
  };
  const Json rule = {{"id", "r1"},
                     {"priority", 1},
                     {"match", Json::object()},
                     {"target", {{"accountCode", "1000"}}}};
  Json long_label = rule;
  // One byte over the 4,096 that save_rule allows for a label.
  long_label["label"] = std::string(4097, 'l');
  Json unknown_account = rule;
  // A target by id skips the look-up by code, so the unknown account is caught by the foreign key
  // and reported as CONSTRAINT.
  unknown_account["target"] = {{"accountId", "nobody"}};
  Json orphan = account("1010");
  orphan["parent"] = "9999";
  const struct {
    Json input;
    std::string_view code;
  } cases[] = {
      {with("accounts", Json::array({account("1000"), orphan})), "INVALID_INPUT"},
      {with("rules", Json::array({long_label})), "INVALID_INPUT"},
      {with("rules", Json::array({rule, rule})), "CONSTRAINT"},
      {with("rules", Json::array({unknown_account})), "CONSTRAINT"},
  };
  for (const auto& c : cases) {
    const auto reply = setup(c.input);
    ASSERT_FALSE(reply) << c.input.dump();
    EXPECT_EQ(reply.error().code, c.code) << reply.error().message;
    // Checked after every case, so leftovers are pinned on the input that caused them.
    expect_empty_book();
  }
  EXPECT_EQ(error_of(cases[0].input), "Parent account not found");
  // The refused attempts left the book open to a proper set-up.
  EXPECT_TRUE(setup(minimal_input()));
}

TEST_F(CompanySetupTest, LastDayOfFebruaryYearStartAndEmptyRulesAccepted) {
  Json input = minimal_input();
  // The latest February day that can start a year, because the day is tested against 2023, which
  // has no 29 February.
  input["fiscalYearStart"] = "02-28";
  ASSERT_TRUE(setup(input));
  EXPECT_EQ(count("SELECT COUNT(*) FROM accounts"), 1);
  // With no roles in the chart the key is still written, as an empty object.
  EXPECT_EQ(meta("accounts.defaultRoles"), "{}");
}

}  // namespace
}  // namespace tavoro::db
