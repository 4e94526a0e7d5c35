// The assistant's lookups served through the entry: the name resolvers, the
// explanations chosen by kind and of a blocked change, the person's aliases
// and a period of automatic changes nobody has reviewed (the change the
// assistant applies by itself is listed with the assistant as the caller).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "db/ai/testing/change_fixture.hpp"
#include "db/ai/typed_in_thread.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// A call and what it answers: the text at `pointer` of the reply, or, with no
// pointer, the refusal as "<CODE>: <message>".
struct LookupCase {
  std::string_view label;
  std::string_view method;
  std::string args;
  std::string_view pointer;
  std::string expected;
};

class LookupMethods : public test_support::ChangeTest {
 public:
  void SetUp() override {
    ChangeTest::SetUp();
    exec(
        "INSERT INTO contacts(id,kind,name,phone) VALUES"
        "('c-1','supplier','Acme Ltd',NULL),('c-4','supplier','Beta Traders','0712345678')");
  }

  void expect_cases(std::span<const LookupCase> cases) {
    for (const LookupCase& c : cases) {
      const auto reply = run(c.method, test_support::json_args(c.args));
      if (c.pointer.empty()) {
        EXPECT_EQ(reply ? "answered" : reply.error().code + ": " + reply.error().message,
                  c.expected)
            << c.label;
        continue;
      }
      ASSERT_TRUE(reply) << c.label << ": " << reply.error().message;
      const Json::json_pointer at{std::string(c.pointer)};
      ASSERT_TRUE(reply->contains(at)) << c.label << ": " << reply->dump();
      const Json& value = (*reply)[at];
      EXPECT_EQ(value.is_string() ? value.get<std::string>() : value.dump(), c.expected) << c.label;
    }
  }
};

TEST_F(LookupMethods, TheResolversAreServed) {
  // Names are not shared: the resolvers find a contact by the name the person
  // wrote.
  const TypedInThreadScope typed(*ctx, {"Pay Beta Traders and Acme Ltd"});
  const LookupCase cases[] = {
      {"one kind by name", "aiResolve", R"([{"kinds":["contact"],"text":"Beta Traders"}])",
       "/candidates/0/id", "c-4"},
      {"a kind named twice is asked once", "aiResolve",
       R"([{"kinds":["contact","contact"],"text":"Acme Ltd"}])", "/candidates", R"([{)"},
      {"a resolver by its method", "resolveContacts", R"([{"text":"Acme Ltd"}])",
       "/candidates/0/id", "c-1"},
      {"the accounts", "resolveAccounts", R"([{"text":"KCB Current"}])", "/must_ask", "false"},
      {"five kinds", "aiResolve",
       R"([{"kinds":["contact","account","bill","item","asset"],"text":"Acme"}])", "",
       "INVALID_INPUT: Resolve between one and four registered kinds."},
      {"an unknown kind", "aiResolve", R"([{"kinds":["planet"],"text":"Acme"}])", "",
       "OUT_OF_COVERAGE: Choose a registered resolver kind."},
  };
  for (const LookupCase& c : cases) {
    if (c.pointer != "/candidates") {
      expect_cases(std::span(&c, 1));
      continue;
    }
    const auto reply = run(c.method, test_support::json_args(c.args));
    ASSERT_TRUE(reply) << c.label;
    EXPECT_EQ((*reply)["candidates"].size(), 1U) << c.label << ": " << reply->dump();
  }
}

// A record's handle finds it where neither its id nor its name search holds
// the handle: an entry by its number, an item without a SKU by its key.
TEST_F(LookupMethods, ARecordIsFoundByItsHandleAlone) {
  set_module("stock", true);
  exec(
      "INSERT INTO stock_items(id,key,name,sku,created_at,updated_at) VALUES"
      "('i-1','maize-2kg','Unga',NULL,'2024-01-01','2024-01-01'),"
      "('i-2','bread','Mkate','BRD-1','2024-01-01','2024-01-01')");
  propose("call-1");
  apply(propose("call-2"));
  const std::string number = rows_text("SELECT seq FROM entries ORDER BY seq DESC LIMIT 1");
  const std::string entry = rows_text("SELECT id FROM entries ORDER BY seq DESC LIMIT 1");
  const LookupCase cases[] = {
      {"an entry by its number", "aiResolve",
       R"([{"kinds":["transaction"],"text":")" + number + R"("}])", "/candidates/0/id", entry},
      {"an item by its key", "aiResolve", R"([{"kinds":["item"],"text":"MAIZE-2KG"}])",
       "/candidates/0/id", "i-1"},
      {"an item with a SKU by it", "aiResolve", R"([{"kinds":["item"],"text":"brd-1"}])",
       "/candidates/0/id", "i-2"},
      {"an item with a SKU not by its key", "aiResolve", R"([{"kinds":["item"],"text":"bread"}])",
       "/candidates", "[]"},
  };
  expect_cases(cases);
}

TEST_F(LookupMethods, TheExplanationsAreServed) {
  const Json change = propose("call-1");
  const std::string blocked =
      R"([{"kind":"blocked","changeId":")" + change["id"].get<std::string>() + R"("}])";
  const LookupCase cases[] = {
      {"a blocked change by its method", "explainBlocked", blocked, "/facts/0/statement",
       "The recorded ChangeSet status is proposed."},
      {"the same chosen by kind", "aiExplain", blocked, "/facts/0/statement",
       "The recorded ChangeSet status is proposed."},
      {"an unknown change", "explainBlocked", R"([{"kind":"blocked","changeId":"ch-9"}])", "",
       "NOT_FOUND: Change not found."},
      {"an unknown kind", "aiExplain", R"([{"kind":"weather"}])", "",
       "OUT_OF_COVERAGE: Choose a registered explanation."},
  };
  expect_cases(cases);
}

TEST_F(LookupMethods, TheAliasesAndTheUnreviewedChangesAreServed) {
  const LookupCase cases[] = {
      {"an alias given as a record and one as three texts", "aiAliasesSave",
       R"([[{"kind":"contact","realId":"c-4","alias":"Supplier B"},["contact","c-1","Supplier A"]]])",
       "/0/alias", "Supplier A"},
      {"the list", "aiAliases", "[]", "/1/realId", "c-4"},
      {"an extra member", "aiAliasesSave",
       R"([[{"kind":"contact","realId":"c-4","alias":"B","note":"x"}]])", "",
       "INVALID_INPUT: " + std::string(core::kCheckFields)},
      {"a period backwards", "aiUnreviewed", R"(["2024-03-01","2024-02-01"])", "",
       "INVALID_INPUT: The period starts after it ends."},
  };
  expect_cases(cases);
  EXPECT_EQ(ok("aiUnreviewed", {Json("2024-01-01"), Json(nullptr)}), Json::array())
      << "nothing applied by itself";
}

}  // namespace
}  // namespace tavoro::db
