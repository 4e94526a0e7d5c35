/*
 * Feeds small literal replies through ai_project_read against a fixture book and compares the
 * result with the JSON its reader should get. Contacts and employees are inserted by SQL to give
 * the projection names to find, and expected aliases are recomputed from user, kind and id instead
 * of being spelled out. The reader is whoever ctx->session_actor holds, and an empty one means the
 * device owner, so tests change grants by assigning it between projections. The last test takes
 * the longer way, posting an entry and reading it back through listEntries.
 */
#include "db/ai/read_projection.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/registry.hpp"
#include "db/ai/aliases.hpp"
#include "db/ai/testing/shared_names.hpp"
#include "db/books/metrics/read_scope.hpp"
#include "db/books/testing/journal_fixture.hpp"
#include "db/entry/record_member_tables.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class ReadProjectionTest : public test_support::JournalTest {
 public:
  void SetUp() override {
    JournalTest::SetUp();
    // Amounts are displayed in the company's currency, so the company is set before a test
    // projects anything.
    set_company("2024-01-01");
  }

  // Id and name are placed in the statement as given, so neither may hold a single quote; double
  // quotes and backslashes go through unchanged.
  void contact(std::string_view id, std::string_view name) {
    exec("INSERT INTO contacts(id,kind,name) VALUES('" + std::string(id) + "','customer','" +
         std::string(name) + "')");
  }

  // Nothing here switches sharing off again, so expectations about aliases must come before this
  // call in a test.
  void share_names() { exec(test_support::kShareNamesSql); }

  // The reply as the assistant would see it under the kind, or the refusal's code.
  Json projected(std::string_view kind, std::string_view reply) {
    // Uses the declared tables the domains supply, so a member a test expects to survive must be
    // declared there for its kind.
    auto out = ai_project_read(*ctx, ai_money_style, declared_record_members(), kind,
                               core::parse_json(reply));
    // A refusal becomes a JSON string of its code, so "TOO_LARGE" can be compared just like a
    // projected reply.
    return out ? *out : Json(out.error().code);
  }

  // Right only while session_actor is empty: an alias depends on the user, so other readers need
  // generated_alias with their own id.
  std::string alias(std::string_view kind, std::string_view id) {
    return generated_alias("device-owner", kind, id);
  }
};

// Order matters here: replacing "Ann" first would turn "Ann Mary" into c-1's alias followed by "
// Mary", and c-2 would not be found. "Annex" stays because a match must end where the word ends.
TEST_F(ReadProjectionTest, NamesBecomeAliasesAsWholeWordsLongestFirst) {
  contact("c-1", "Ann");
  contact("c-2", "Ann Mary");
  const Json out = projected("transaction", R"({"memo":"Ann Mary paid Ann for the Annex"})");
  EXPECT_EQ(out["memo"],
            alias("contact", "c-2") + " paid " + alias("contact", "c-1") + " for the Annex");
  EXPECT_TRUE(alias("contact", "c-1").starts_with("Contact "));
  EXPECT_EQ(alias("contact", "c-1").size(), std::string("Contact ").size() + 10);
  // The alias is stored once and read back the next time.
  EXPECT_EQ(projected("transaction", R"({"memo":"Ann"})")["memo"], alias("contact", "c-1"));
  // Two contacts give two rows; projecting "Ann" a second time added none.
  EXPECT_EQ(count("SELECT COUNT(*) FROM ai_aliases"), 2);
  // A contact record shows its alias as name and handle, and no member its
  // record does not declare; texts in arrays are left.
  const Json record = projected("contact", R"({"id":"c-1","name":"Ann","tags":["Ann"]})");
  EXPECT_EQ(record["name"], alias("contact", "c-1"));
  // The reply carried no handle, so this member is added by the projection.
  EXPECT_EQ(record["handle"], alias("contact", "c-1"));
  EXPECT_FALSE(record.contains("tags"));
  EXPECT_EQ(projected("transaction", R"({"tags":["Ann"]})")["tags"], Json::array({"Ann"}));
}

// A name holding a quote or a backslash is written escaped in a reply's JSON;
// it is still found, in a memo as in the record itself.
TEST_F(ReadProjectionTest, NamesWithQuotesAndBackslashesBecomeAliasesToo) {
  contact("c-1", R"(Duka "Bora")");
  contact("c-2", R"(Back\Office Ltd)");
  // The raw string keeps the JSON escapes, so the parsed memo reads Paid Duka "Bora" and
  // Back\Office Ltd, the names exactly as stored.
  const Json memo = core::parse_json(R"({"memo":"Paid Duka \"Bora\" and Back\\Office Ltd"})");
  const auto out =
      ai_project_read(*ctx, ai_money_style, declared_record_members(), "transaction", memo);
  ASSERT_TRUE(out) << out.error().message;
  EXPECT_EQ((*out)["memo"], "Paid " + alias("contact", "c-1") + " and " + alias("contact", "c-2"));
  // A name is a member of a report's row, not of an entry.
  const Json record = core::parse_json(R"({"id":"c-3","name":"Duka \"Bora\" Two"})");
  const auto seen =
      ai_project_read(*ctx, ai_money_style, declared_record_members(), "report", record);
  ASSERT_TRUE(seen) << seen.error().message;
  // c-3 is not a stored contact, so the record has no alias of its own; only the stored name
  // inside its text is replaced and " Two" remains.
  EXPECT_EQ((*seen)["name"], alias("contact", "c-1") + " Two");
}

// A report's rows, or the report itself, keep only what the report's builder
// declares, each as declared; a report no one declared hands nothing on.
TEST_F(ReadProjectionTest, AReportKeepsOnlyItsDeclaredMembers) {
  contact("c-1", "Amani Hardware Ltd");
  // Here phone is dropped outright like the undeclared member, while reason is kept as free text
  // and has its name aliased.
  const Json rows = projected(ai_report_kind("lockHistory"),
                              R"([{"at":"2026-01-01","reason":"Paid Amani Hardware Ltd",)"
                              R"("phone":"0711234567","undeclared":"x"}])");
  EXPECT_EQ(
      rows,
      (Json::array({Json{{"at", "2026-01-01"}, {"reason", "Paid " + alias("contact", "c-1")}}})));
  // This report does declare phone, so the member stays and only its value is replaced by the
  // marker. The amount owed stays a bare integer.
  const Json supplier = projected(ai_report_kind("supplierBalances"),
                                  R"([{"contactId":"c-1","name":"Amani Hardware Ltd",)"
                                  R"("phone":"0711234567","owed":30000}])");
  ASSERT_TRUE(supplier.is_array()) << supplier.dump();
  EXPECT_EQ(supplier[0]["name"], alias("contact", "c-1"));
  EXPECT_EQ(supplier[0]["phone"], kHiddenMarker);
  EXPECT_EQ(supplier[0]["owed"], 30000);
  // An object, a list of rows and a bare string all come back as an empty object, so the shape of
  // the reply does not show through either.
  for (const std::string_view reply :
       {R"({"total":1,"name":"Amani Hardware Ltd"})", R"([{"owed":1}])", R"("Amani")"}) {
    EXPECT_EQ(projected(ai_report_kind("noSuchReport"), reply), Json::object()) << reply;
  }
}

TEST_F(ReadProjectionTest, SharedNamesStayAndEveryOtherRuleStillHolds) {
  contact("c-1", "Ann");
  share_names();
  const Json out = projected("contact", R"({"id":"c-1","name":"Ann","memo":"Ann 0712345678"})");
  EXPECT_EQ(out["name"], "Ann");
  EXPECT_FALSE(out.contains("memo")) << "a contact declares no memo";
  // Sharing lifts only the aliasing of names; the phone number beside the name is still hidden.
  EXPECT_EQ(projected("transaction", R"({"memo":"Ann 0712345678"})")["memo"], "Ann [hidden]");
  // With names shared no alias is created, so none is stored.
  EXPECT_EQ(count("SELECT COUNT(*) FROM ai_aliases"), 0);
}

TEST_F(ReadProjectionTest, SecretsIdentifiersPhonesAndAmounts) {
  // `seen` is JSON text because both sides are parsed before comparing; an expected refusal is
  // therefore written with its own quotes.
  struct Case {
    std::string kind;
    std::string reply;
    std::string seen;
  };
  // The kind and the value's type decide the outcome together. Under report, nssf as the text
  // "N-77" is an identifier and hidden, while 108000 is an amount in minor units, KES 1,080.00. A
  // balance of 5 stays a plain number for a stock_move, but an account's -123450 becomes -KES
  // 1,234.50. Null members stay null instead of turning into the marker, and 9007199254740992,
  // which is 2^53, is refused.
  const std::vector<Case> cases = {
      {"transaction", R"({"memo":"Call +254 712 345 678 today","details":"or 0712345678"})",
       R"({"memo":"Call [hidden] today","details":"or [hidden]"})"},
      {"account", R"({"password":"x","Token":"y","phone":null,"nationalId":"1234"})",
       R"({"phone":null,"nationalId":"[hidden]"})"},
      {"report", R"({"nssf":"N-77","shif":108000})",
       R"({"nssf":"[hidden]","shif":{"value_minor":108000,"display":"KES 1,080.00"}})"},
      {"report", R"({"nssf":108000})",
       R"({"nssf":{"value_minor":108000,"display":"KES 1,080.00"}})"},
      {"report", R"({"taxableEarnings":100,"shortfall":-100})",
       R"({"taxableEarnings":{"value_minor":100,"display":"KES 1.00"},)"
       R"("shortfall":{"value_minor":-100,"display":"-KES 1.00"}})"},
      // A record keeps only what its kind declares, and one of a kind no domain
      // declares keeps nothing; the company's reply is its one record.
      {"payslip", R"({"businessPin":"P051111111A","period":"2026-03","nssf":"N-77"})",
       R"({"businessPin":"[hidden]","period":"2026-03"})"},
      {"no_such_kind", R"({"id":"r-1","memo":"Ann","phone":"0712345678"})", R"({})"},
      {"company", R"({"name":"Duka Ltd","currency":"KES","unDeclared":"x"})",
       R"({"name":"Duka Ltd","currency":"KES"})"},
      {"stock_move", R"({"balance":5,"total":"12"})", R"({"balance":5,"total":"12"})"},
      {"account", R"({"balance":-123450})",
       R"({"balance":{"value_minor":-123450,"display":"-KES 1,234.50"}})"},
      {"report", R"({"itemAmounts":[100,"x"]})",
       R"({"itemAmounts":[{"value_minor":100,"display":"KES 1.00"},"x"]})"},
      {"payment", R"({"method":"mpesa_paybill","paybill":"400200","account":"A1","till":null})",
       R"({"method":"mpesa_paybill","paybill":"[hidden]","account":"[hidden]","till":null})"},
      {"attachment", R"({"kind":"mpesa","number":"0712","csv":"a,b","bytes":"x","dataUrl":"d"})",
       R"({"kind":"mpesa","number":"[hidden]"})"},
      {"transaction", R"({"createdBy":"device-owner","updatedBy":"m-9"})",
       R"({"createdBy":"device-owner","updatedBy":"m-9","foreign":true})"},
      {"transaction", R"({"createdBy":"device-owner"})", R"({"createdBy":"device-owner"})"},
      {"account", R"({"amount":9007199254740992})", "\"INVALID_AMOUNT\""},
  };
  for (const Case& c : cases) {
    const Json seen = projected(c.kind, c.reply);
    // Members keep their order; compare as sets of members.
    EXPECT_EQ(Json(nlohmann::json::parse(seen.dump())), Json(nlohmann::json::parse(c.seen)))
        << c.reply;
  }
}

TEST_F(ReadProjectionTest, PayrollDetailIsMaskedFromReadersWithoutThePayrollGrant) {
  // The flag sits on the entry only; its line has none of its own, so the line shows whether
  // masking reaches nested records.
  const std::string entry = R"({"memo":"Salary Jane","contactId":"c-1","privatePayroll":1,)"
                            R"("lines":[{"contactId":"c-1","memo":"x","amount":100}]})";
  const Json owner = projected("transaction", entry);
  // Jane is not a stored contact or employee, so the owner reads the memo unaliased.
  EXPECT_EQ(owner["memo"], "Salary Jane");
  EXPECT_FALSE(owner.contains("privatePayroll"));
  EXPECT_TRUE(owner.contains("contactId"));

  ctx->session_actor = test_support::member_actor({"money.view"});
  const Json member = projected("transaction", entry);
  // Masking replaces the memo with a fixed word and removes contactId, while the flag itself is
  // withheld even from readers who see the detail.
  EXPECT_EQ(member["memo"], "Payroll");
  EXPECT_FALSE(member.contains("contactId"));
  EXPECT_FALSE(member.contains("privatePayroll"));
  EXPECT_EQ(member["lines"][0]["memo"], "Payroll");
  EXPECT_FALSE(member["lines"][0].contains("contactId"));
  // A source of payroll is enough to mask the memo, without the privatePayroll flag.
  EXPECT_EQ(projected("transaction", R"({"source":"payroll","memo":"June pay"})")["memo"],
            "Payroll");

  ctx->session_actor = test_support::member_actor({"money.view", "payroll.view"});
  EXPECT_EQ(projected("transaction", entry)["memo"], "Salary Jane");
}

// An employee named in what someone wrote is a name like a customer's: every
// reader, with the payroll grant or without it, reads the alias, never the
// name, while names are not shared.
TEST_F(ReadProjectionTest, AnEmployeeNamedInAMemoIsAliasedForEveryReader) {
  exec(
      "INSERT INTO employees(id,data_json,created_at,updated_at) VALUES('emp-1',"
      "json_object('name','Faraji Kiprono'),'2024-01-01T00:00:00Z','2024-01-01T00:00:00Z')");
  // An unknown role name records a failure; otherwise its empty grants would quietly test a reader
  // with no rights at all.
  const auto grants_of = [](std::string_view name) {
    for (const core::BuiltinRole& role : core::builtin_roles()) {
      if (role.name == name)
        return std::vector<std::string>(role.grants.begin(), role.grants.end());
    }
    ADD_FAILURE() << "no role " << name;
    return std::vector<std::string>{};
  };
  const struct {
    std::string_view reader;
    std::optional<core::Actor> actor;
  } kReaders[] = {
      {"the device owner", std::nullopt},
      {"an Approver", test_support::member_actor(grants_of("Approver"))},
      {"a Viewer", test_support::member_actor(grants_of("Viewer"))},
      {"HR and payroll", test_support::member_actor(grants_of("HR and payroll"))},
  };
  for (const auto& r : kReaders) {
    ctx->session_actor = r.actor;
    // Each reader has aliases of their own, so the expected one is built from the acting user's
    // id.
    const std::string user = r.actor ? r.actor->id : "device-owner";
    EXPECT_EQ(projected("transaction", R"({"memo":"Float to Faraji Kiprono 0711222333"})")["memo"],
              "Float to " + generated_alias(user, "employee", "emp-1") + " [hidden]")
        << r.reader;
  }
  // The loop leaves its last reader in the session, so it is cleared to make the device owner the
  // reader again.
  ctx->session_actor.reset();
  share_names();
  EXPECT_EQ(projected("transaction", R"({"memo":"Float to Faraji Kiprono"})")["memo"],
            "Float to Faraji Kiprono")
      << "the owner who shares names";
}

// An employee nested in another record (a pay run's line) reads as her alias
// while names are not shared, the parts of her name hidden, and as she is
// while they are.
TEST_F(ReadProjectionTest, AnEmployeeNestedInARecordReadsAsHerAlias) {
  exec(
      "INSERT INTO employees(id,data_json,created_at,updated_at) VALUES('emp-1',json_object("
      "'name','Faraji "
      "Kiprono','surname','Kiprono'),'2024-01-01T00:00:00Z','2024-01-01T00:00:00Z')");
  const std::string run = R"({"id":"r-1","lines":[{"id":"l-1","employee":{"id":"emp-1",)"
                          R"("data":{"name":"Faraji Kiprono","surname":"Kiprono"}}}]})";
  const Json hidden = projected("payroll_run", run)["lines"][0]["employee"]["data"];
  EXPECT_EQ(hidden["name"], alias("employee", "emp-1"));
  // A surname alone gets the marker, not the alias, which stands for the full name.
  EXPECT_EQ(hidden["surname"], "[hidden]");
  share_names();
  const Json shared = projected("payroll_run", run)["lines"][0]["employee"]["data"];
  EXPECT_EQ(shared["name"], "Faraji Kiprono");
  EXPECT_EQ(shared["surname"], "Kiprono");
}

TEST_F(ReadProjectionTest, NestingDeeperThanTwentyFourLevelsIsRefused) {
  const auto nested = [](int levels) {
    std::string text = "1";
    for (int i = 0; i < levels; ++i) text = "[" + text + "]";
    return text;
  };
  // Inside 24 arrays the number 1 sits 24 levels below the outermost, just at kMaxProjectionDepth;
  // a 25th array pushes it past the limit and the whole reply is refused.
  EXPECT_EQ(projected("report", nested(24)), core::parse_json(nested(24)));
  EXPECT_EQ(projected("report", nested(25)), "TOO_LARGE");
}

// Through the entry: the assistant acting for a member without payroll.view
// reads a payroll posting's memo masked.
TEST_F(ReadProjectionTest, TheAssistantReadsPayrollPostingsMaskedForAMemberWithoutTheGrant) {
  set_module("ai", true);
  ASSERT_TRUE(set_meta_value(*ctx, "ai.enabled", "true"));
  EntryDraft draft = test_support::draft_of(test_support::draft_text("2024-02-10"));
  draft.memo = "Salary Jane Wanjiru";
  draft.source = core::EntrySource::Payroll;
  // Posted before the session changes to the assistant, whose grants in this test cover viewing
  // only.
  post_direct(std::move(draft));

  ctx->session_actor = test_support::actor_via(core::ActorVia::assistant(), {"money.view"});
  const Json masked = ok("listEntries", {Json::object()});
  ctx->session_actor =
      test_support::actor_via(core::ActorVia::assistant(), {"money.view", "payroll.view"});
  const Json plain = ok("listEntries", {Json::object()});
  // The quotes in the pattern make it match a whole JSON string, so a longer text merely
  // containing the word would not pass.
  EXPECT_NE(masked.dump().find("\"Payroll\""), std::string::npos) << masked.dump();
  EXPECT_EQ(masked.dump().find("Wanjiru"), std::string::npos) << masked.dump();
  // Proves the surname was there to hide: without this check, an empty list would satisfy the
  // search for "Wanjiru" above.
  EXPECT_NE(plain.dump().find("Wanjiru"), std::string::npos) << plain.dump();
}

}  // namespace
}  // namespace tavoro::db
