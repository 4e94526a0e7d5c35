/*
 * Runs createAccount and listAccounts through the engine's dispatch against a book whose chart
 * starts empty. The tests cover the order of the listing, the reply and the row of a new account,
 * and the refusals with their messages. Each test builds its own accounts through the small helper
 * of the fixture, and where the reply does not tell enough, the tables are counted directly.
 */
#include "db/books/chart/create_account.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/entry/testing/dispatch_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class AccountCommandsTest : public test_support::DispatchTest {
 public:
  // Takes the members without their braces and wraps them as the single object of the argument
  // array, so a case can leave out or add a member freely.
  core::Result<Json> create(std::string_view fields) {
    return call("createAccount", "[{" + std::string(fields) + "}]");
  }
};

TEST_F(AccountCommandsTest, ListAccountsOrdersCodesAsText) {
  EXPECT_EQ(call("listAccounts"), Json::array());
  ASSERT_TRUE(create(R"("code":"2000","name":"Payables","type":"liability")"));
  // Created second and archived, so the listing below can neither follow the order of creation nor
  // skip archived accounts.
  ASSERT_TRUE(create(R"("code":"10000","name":"Old till","type":"asset","archived":true)"));
  const auto listed = call("listAccounts");
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 2u);
  // As text 10000 sorts before 2000, since '1' comes before '2'; as numbers they would be the
  // other way round.
  EXPECT_EQ((*listed)[0]["code"], "10000");
  EXPECT_EQ((*listed)[0]["archived"], true);
  EXPECT_EQ((*listed)[1]["code"], "2000");
}

TEST_F(AccountCommandsTest, CreateAccountAnswersTheAccountAsGiven) {
  const auto created = create(
      R"("code":" 1000","name":"M-PESA","type":"asset","role":"mobileMoney","taxTag":"ke.x")");
  ASSERT_TRUE(created) << created.error().message;
  Json reply = *created;
  ASSERT_TRUE(reply["id"].is_string());
  // The id is made by the engine and cannot be predicted, so it is checked to be a string and
  // removed before the comparison.
  reply.erase("id");
  // Comparing the whole object also proves that `archived`, not given, is absent from the reply,
  // and that the leading space of the code is kept.
  EXPECT_EQ(reply, core::parse_json(R"({"code":" 1000","name":"M-PESA","type":"asset",
      "role":"mobileMoney","taxTag":"ke.x"})"));
  EXPECT_EQ(count("SELECT count(*) FROM accounts WHERE code=' 1000' AND archived=0 AND "
                  "role='mobileMoney'"),
            1);
  EXPECT_EQ(count("SELECT count(*) FROM audit_log"), 0);
  EXPECT_TRUE(create(R"("code":"1000","name":"Cash","type":"asset")")) << "codes compare untrimmed";
  // The asset rule binds money roles; payables is not one, so it may sit on an asset.
  EXPECT_TRUE(create(R"("code":"2000","name":"Payables","type":"asset","role":"payables")"));
}

TEST_F(AccountCommandsTest, CreateAccountRefusals) {
  // Archived on purpose: the case that reuses 1500 shows that an archived account still holds its
  // code.
  ASSERT_TRUE(create(R"("code":"1500","name":"Old","type":"asset","archived":true)"));
  const struct {
    std::string fields;
    std::string_view message;
  } cases[] = {
      {R"("code":"   ","name":"Cash","type":"asset")", "Enter an account code"},
      {R"("code":")" + std::string(33, '1') + R"(","name":"Cash","type":"asset")",
       core::kTextTooLong},
      {R"("code":"1","name":" ","type":"asset")", "Enter an account name"},
      {R"("code":"1","name":")" + std::string(257, 'n') + R"(","type":"asset")",
       core::kTextTooLong},
      {R"("code":"1","name":"Till","type":"liability","role":"mobileMoney")",
       "A money account must be an asset"},
      {R"("code":"1","name":"Till","type":"asset","taxTag":")" + std::string(257, 't') + R"(")",
       core::kTextTooLong},
      {R"("code":"1500","name":"Again","type":"asset")", "Account codes must be unique"},
      {R"("code":"1","name":"Till","type":"asset","currency":"KES")", core::kCheckFields},
      {R"("code":"1","name":"Till","type":"asset","role":"vault")", core::kCheckFields},
      {R"("code":"1","name":"Till","type":"cash")", core::kCheckFields},
      {R"("name":"Till","type":"asset")", core::kCheckFields},
  };
  // The long texts in the cases are one byte over their limits: 33 for a code of at most 32, 257
  // for a name or tax tag of at most 256.
  for (const auto& c : cases) {
    const auto refused = create(c.fields);
    ASSERT_FALSE(refused) << c.fields;
    EXPECT_EQ(refused.error().message, c.message) << c.fields;
  }
  // Fails at the insert and not in a check of ours, so no message is compared.
  EXPECT_FALSE(create(R"("code":"1","name":"Till","type":"asset","parentId":"nobody")"))
      << "the parent must be an account";
  // The archived 1500 is the one row left, so none of the refused calls wrote an account.
  EXPECT_EQ(count("SELECT count(*) FROM accounts"), 1);
}

}  // namespace
}  // namespace tavoro::db
