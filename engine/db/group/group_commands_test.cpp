// The group methods' refusals and stored rows: set-up and rate saves, the
// reading of the figures handed in, and the run's checks in their order.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/group/group.hpp"
#include "db/group/testing/group_fixture.hpp"

namespace tavoro::db::test_support {
namespace {

using GroupCommandsTest = GroupTest;

// The single answer to input of the wrong shape. The rules checked after reading have messages of
// their own, so comparing with this text shows at which stage a case was refused.
constexpr std::string_view kFields =
    "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
    "greater than zero where required.";

// A company's figures with nothing in them.
core::Json empty_figures(std::string_view id, std::string_view currency) {
  // Well-formed enough to be read, so a test can add a company without causing any other refusal.
  return core::Json{{"entityId", id},
                    {"currency", currency},
                    {"accounts", core::Json::array()},
                    {"opening", core::Json::array()},
                    {"closing", core::Json::array()}};
}

// Parses a fresh copy each time, so no case sees another's change.
core::Json setup_with(std::string_view pointer, const core::Json& value) {
  core::Json setup = core::parse_json(kGroupSetup);
  // A pointer to a missing key creates it, which is how a case adds an unknown key such as
  // /entities/1/colour. It cannot remove a key; that takes erase.
  setup[core::Json::json_pointer(std::string(pointer))] = value;
  return setup;
}

// One book is taken from no set-up to a saved, a replaced, a damaged and a repaired one, so the
// steps depend on their order.
TEST_F(GroupCommandsTest, SetupIsStoredInFullAndReplacedWhole) {
  EXPECT_EQ(refusal("saveGroupRates", {core::parse_json(kMarchRates)}),
            "INVALID_INPUT: Set up the group first");
  // Without a set-up the view still answers, with the name and currency taken from the book's own
  // company.
  const core::Json view = ok("groupSetup", {});
  EXPECT_EQ(view.dump(),
            R"({"setup":null,"parentName":"Duka","currency":"KES","rates":[],"locks":[],)"
            R"("changedAt":null,"changedBy":null})");

  const core::Json saved = ok("saveGroupSetup", {core::parse_json(kGroupSetup)});
  // Compared as raw text, so the order of the keys counts as well as their values.
  const std::string stored = rows_text("SELECT data AS d FROM group_setup");
  // Defaults are written out, the parent's book and a pair's difference as null.
  EXPECT_TRUE(stored.starts_with(
      R"({"name":"Tavoro Group","currency":"KES","entities":[{"id":"parent","name":"Tavoro )"
      R"(Holdings","currency":"KES","ownershipBps":10000,"book":null,"investmentAccountIds":[],)"
      R"("capitalAccountIds":[],"preAcquisitionEarnings":0},)"))
      << stored;
  EXPECT_NE(
      stored.find(R"("b":{"entityId":"kilimo","accountIds":["k_loan"]},"differenceCode":null})"),
      std::string::npos);
  // The view hands back the set-up exactly as stored, defaults included.
  EXPECT_EQ(saved["setup"].dump(), stored);
  EXPECT_EQ(saved["changedAt"], kFixedNow);
  EXPECT_TRUE(saved["changedBy"].is_null());

  ok("saveGroupSetup", {setup_with("/name", "Tavoro Group II")});
  // The second save replaced the row instead of adding one.
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS n FROM group_setup"), "1");
  // The audit detail is a summary: names and shares of the companies, but only the number of
  // mappings and pairs.
  EXPECT_EQ(rows_text("SELECT detail AS d FROM audit_log WHERE action='group.setup_saved' "
                      "ORDER BY rowid DESC LIMIT 1"),
            R"({"name":"Tavoro Group II","companies":[{"id":"parent","name":"Tavoro Holdings",)"
            R"("ownershipBps":10000},{"id":"kilimo","name":"Kilimo Ltd","ownershipBps":10000},)"
            R"({"id":"baraka","name":"Baraka Inc","ownershipBps":8000}],"mappings":16,"pairs":2})");
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS n FROM audit_log WHERE action='group.setup_saved'"), "2");

  // A stored text changed by hand fails every read until the next save.
  exec(R"(UPDATE group_setup SET data='{"name":"x"}')");
  EXPECT_EQ(refusal("groupSetup", {}),
            "STORAGE_ERROR: Your books could not be read or saved. Check your storage and try "
            "again.");
  // Works although the old row cannot be read, because the command reads the view only after the
  // new set-up has been written.
  ok("saveGroupSetup", {core::parse_json(kGroupSetup)});
  // The helper gives the word answered for a call that was not refused.
  EXPECT_EQ(refusal("groupSetup", {}), "answered");
}

TEST_F(GroupCommandsTest, SetupRefusals) {
  // Both currencies are changed together, so the set-up agrees with itself and fails only against
  // the book, which is in KES.
  const core::Json usd_group = [] {
    core::Json setup = setup_with("/currency", "USD");
    setup["entities"][0]["currency"] = "USD";
    return setup;
  }();
  // The numbers sit just past a limit. 4294967296 is 2 to the power 32 and would become 0 if cut
  // to 32 bits; 9007199254740992 is 2 to the power 53, one above the largest safe integer. A share
  // of -1 fails while it is read and gives the general message, while 0 is read and then fails the
  // rule that names the company.
  const struct {
    const char* name;
    core::Json setup;
    std::string refusal;
  } cases[] = {
      {"ownership past 32 bits", setup_with("/entities/1/ownershipBps", 4294967296LL),
       std::string(kFields)},
      {"negative ownership", setup_with("/entities/1/ownershipBps", -1), std::string(kFields)},
      {"ownership zero reads, then fails the check", setup_with("/entities/1/ownershipBps", 0),
       "INVALID_INPUT: Enter the share of Kilimo Ltd the parent owns, above 0% and up to 100%"},
      {"a ninth key on a company", setup_with("/entities/1/colour", "red"), std::string(kFields)},
      {"a pair kind in capitals", setup_with("/pairs/0/kind", "Trading"), std::string(kFields)},
      {"earnings past the safe range",
       setup_with("/entities/1/preAcquisitionEarnings", 9007199254740992LL), std::string(kFields)},
      {"parent in another currency", setup_with("/entities/0/currency", "USD"),
       "INVALID_INPUT: Group figures are in the parent company's currency"},
      {"group and parent agree, the book does not", usd_group,
       "INVALID_INPUT: Group figures are in this business's currency, as the parent company"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(refusal("saveGroupSetup", {c.setup}), c.refusal) << c.name;
  }
  // Removing a key shows that it is required: neither a company's share nor the account list on a
  // side of a pair has a default.
  core::Json no_ownership = core::parse_json(kGroupSetup);
  no_ownership["entities"][1].erase("ownershipBps");
  EXPECT_EQ(refusal("saveGroupSetup", {no_ownership}), kFields);
  core::Json no_side_accounts = core::parse_json(kGroupSetup);
  no_side_accounts["pairs"][0]["a"].erase("accountIds");
  EXPECT_EQ(refusal("saveGroupSetup", {no_side_accounts}), kFields);
  // No refused save left a row or an audit event. This must stay above the null difference account
  // below, which is accepted and does write a row.
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS n FROM group_setup"), "0");
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS n FROM audit_log WHERE action LIKE 'group.%'"), "0");

  // Only the book and the difference account may be null; the lists with a
  // default may be left out, not nulled.
  EXPECT_EQ(refusal("saveGroupSetup", {setup_with("/entities/1/capitalAccountIds", nullptr)}),
            kFields);
  EXPECT_EQ(refusal("saveGroupSetup", {setup_with("/pairs/0/differenceCode", nullptr)}),
            "answered");
  // The same loan pair as a plain list of values is refused, although rates and accounts may be
  // written that way in the tests below.
  EXPECT_EQ(refusal("saveGroupSetup",
                    {setup_with("/pairs/1", core::parse_json(R"(["loan","Loan to Kilimo","loan",
                       ["parent",["loan_a"]],["kilimo",["k_loan"]]])"))}),
            kFields);
}

// All cases run on one book, so the stored rows checked after the loop are the result of the whole
// table.
TEST_F(GroupCommandsTest, RateSaveChecksEachEntry) {
  ok("saveGroupSetup", {core::parse_json(kGroupSetup)});
  // Takes the entries as JSON text, so a case can hold one entry or several, each as an object or
  // a list of values.
  const auto rates = [](std::string_view entries) {
    return core::parse_json(R"({"to":"2025-03-31","rates":[)" + std::string(entries) + "]}");
  };
  constexpr std::string_view kCheck = "INVALID_INPUT: Check the exchange rates for Baraka Inc";
  // 1000000000000 is the highest rate accepted, and one more is refused. 0 and -1 are whole
  // numbers, so they are read and then refused by the range check with the company's name. 7700.0
  // and the text "7700" are not whole numbers and already fail the reading, as does the unknown
  // key spot. Two entries for Baraka are refused even though their rates are the same.
  const struct {
    const char* entries;
    std::string refusal;
  } cases[] = {
      {R"({"entityId":"baraka","closing":1000000000000,"average":1,"opening":1,"historical":1})",
       "answered"},
      {R"({"entityId":"baraka","closing":1000000000001,"average":1,"opening":1,"historical":1})",
       std::string(kCheck)},
      {R"({"entityId":"baraka","closing":0,"average":1,"opening":1,"historical":1})",
       std::string(kCheck)},
      {R"({"entityId":"baraka","closing":-1,"average":1,"opening":1,"historical":1})",
       std::string(kCheck)},
      {R"({"entityId":"baraka","closing":7700.0,"average":1,"opening":1,"historical":1})",
       std::string(kFields)},
      {R"({"entityId":"baraka","closing":"7700","average":1,"opening":1,"historical":1})",
       std::string(kFields)},
      {R"({"entityId":"baraka","closing":1,"average":1,"opening":1,"historical":1,"spot":1})",
       std::string(kFields)},
      {R"(["baraka",7700,7700,7700,7700],["baraka",7700,7700,7700,7700])", std::string(kCheck)},
      {R"(["gone",1,1,1,1])", "INVALID_INPUT: A rate names a company outside the group"},
      {R"(["parent",2,2,2,2])", "answered"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(refusal("saveGroupRates", {rates(c.entries)}), c.refusal) << c.entries;
  }
  // The list is empty, so the date alone causes the refusal; February has no day 30.
  EXPECT_EQ(refusal("saveGroupRates", {core::parse_json(R"({"to":"2025-02-30","rates":[]})")}),
            "INVALID_DATE: Enter a valid date in YYYY-MM-DD format");
  // Two saves of one period end keep the second set alone.
  EXPECT_EQ(rows_text("SELECT data AS d FROM group_rates"),
            R"({"to":"2025-03-31","rates":[{"entityId":"parent","closing":2,"average":2,)"
            R"("opening":2,"historical":2}]})");
  // Two cases were answered, and each wrote one event; the refused ones wrote none.
  EXPECT_EQ(rows_text("SELECT COUNT(*) AS n FROM audit_log WHERE action='group.rates_saved'"), "2");

  // The view lists the 60 latest sets, the latest first.
  for (int day = 1; day <= 61; ++day) {
    const std::string to = "2024-" + std::string(day <= 31 ? "01-" : "03-") +
                           (day <= 31 ? (day < 10 ? "0" : "") + std::to_string(day)
                                      : (day - 31 < 10 ? "0" : "") + std::to_string(day - 31));
    // Written straight into the table, past the command and its checks.
    exec("INSERT INTO group_rates(period_end,data) VALUES('" + to + R"(','{"to":")" + to +
         R"(","rates":[]}'))");
  }
  const core::Json view = ok("groupSetup", {});
  ASSERT_EQ(view["rates"].size(), 60U);
  EXPECT_EQ(view["rates"][0]["to"], "2025-03-31");
  EXPECT_EQ(view["rates"][59]["to"], "2024-01-03");
}

TEST_F(GroupCommandsTest, FiguresReadingAndTheRunsChecksInOrder) {
  // Gives each case its own copy of the March input with one change made to it.
  const auto with = [](const std::function<void(core::Json&)>& change) {
    core::Json input = march();
    change(input);
    return input;
  };
  // Refused before the set-up exists. The two saves after it are needed by every case in the
  // table.
  EXPECT_EQ(refusal("consolidateGroup", {march()}), "INVALID_INPUT: Set up the group first");
  ok("saveGroupSetup", {core::parse_json(kGroupSetup)});
  ok("saveGroupRates", {core::parse_json(kMarchRates)});
  // The first group of cases fails while the input is read, the later ones in the run's own
  // checks. In the figures, entry 0 is Kilimo Ltd and entry 1 is Baraka Inc, as the messages show.
  // Rates are looked up by the exact period end, so those saved for 2025-03-31 do not serve
  // 2025-03-30.
  const struct {
    const char* name;
    core::Json input;
    std::string refusal;
  } cases[] = {
      {"a bad date before anything", with([](core::Json& i) { i["from"] = "2025-13-01"; }),
       "INVALID_DATE: Enter a valid date in YYYY-MM-DD format"},
      {"an extra top-level key", with([](core::Json& i) { i["note"] = 1; }), std::string(kFields)},
      {"an extra key on a company's figures",
       with([](core::Json& i) { i["figures"][0]["note"] = 1; }), std::string(kFields)},
      {"an extra key on an account and a row is dropped", with([](core::Json& i) {
         // Unknown keys are ignored this deep in the input, while one on the company's entry, as
         // in the case above, is refused.
         i["figures"][0]["accounts"][0]["colour"] = "blue";
         i["figures"][0]["closing"][0]["note"] = "x";
       }),
       "answered"},
      {"a fraction", with([](core::Json& i) { i["figures"][0]["closing"][0]["signed"] = 12.5; }),
       std::string(kFields)},
      {"past the safe range",
       with([](core::Json& i) { i["figures"][0]["closing"][0]["signed"] = 9007199254740992LL; }),
       std::string(kFields)},
      {"an account without a type",
       with([](core::Json& i) { i["figures"][0]["accounts"][0].erase("type"); }),
       std::string(kFields)},
      {"an account as four values", with([](core::Json& i) {
         // Four values are enough; what may follow them is optional.
         i["figures"][0]["accounts"][0] = core::parse_json(R"(["k_bank","1000","Bank","asset"])");
       }),
       "answered"},
      {"an account as nine values", with([](core::Json& i) {
         // The five added values are all null, yet the entry is refused, so its length counts and
         // not only its content.
         i["figures"][0]["accounts"][0] =
             core::parse_json(R"(["k_bank","1000","Bank","asset",null,null,null,null,null])");
       }),
       std::string(kFields)},
      {"from after to", with([](core::Json& i) { i["from"] = "2025-04-01"; }),
       "INVALID_INPUT: The period must start before it ends"},
      {"figures for the parent",
       with([](core::Json& i) { i["figures"].push_back(empty_figures("parent", "KES")); }),
       "INVALID_INPUT: The parent's figures come from this book"},
      {"a sister without figures", with([](core::Json& i) { i["figures"].erase(0); }),
       "INVALID_INPUT: Open the books of Kilimo Ltd to include its figures"},
      {"figures in another currency",
       with([](core::Json& i) { i["figures"][1]["currency"] = "KES"; }),
       "INVALID_INPUT: The books of Baraka Inc are in KES, not USD"},
      {"a row outside the chart", with([](core::Json& i) {
         // The row has the right shape and is read; it is refused later, when its account is not
         // found in the chart handed in for the same company.
         i["figures"][0]["closing"].push_back({{"accountId", "nowhere"}, {"signed", 1}});
       }),
       "INVALID_INPUT: The figures of Kilimo Ltd name an account outside its chart"},
      {"rates of another period end only", with([](core::Json& i) { i["to"] = "2025-03-30"; }),
       "INVALID_INPUT: Enter the exchange rates for Baraka Inc for the period ending 2025-03-30"},
      {"the first of two entries for a company counts", with([](core::Json& i) {
         // The copy is in EUR and would be refused if it were the one used, so an answer proves
         // that the first entry was taken. The stranger belongs to no company of the group and is
         // passed over as well.
         core::Json second = i["figures"][0];
         second["currency"] = "EUR";
         i["figures"].push_back(second);
         i["figures"].push_back(empty_figures("stranger", "EUR"));
       }),
       "answered"},
      {"a one-day period", with([](core::Json& i) { i["from"] = "2025-03-31"; }), "answered"},
      {"the first supported day has no day before",
       with([](core::Json& i) { i["from"] = "0100-01-01"; }),
       "INVALID_INPUT: Date year must be between 0100 and 9999"},
  };
  // Consolidating stores nothing, so the cases do not affect each other. A period may start on the
  // day it ends. One that starts on 0100-01-01 has a valid date but is refused, because the day
  // before it falls in the year 0099.
  for (const auto& c : cases) {
    EXPECT_EQ(refusal("consolidateGroup", {c.input}), c.refusal) << c.name;
  }

  // 49 handed-in entries go on; 50 (51 with the parent's) are too many.
  core::Json many = march();
  // The added entries all carry the same id, which is not in the group, so they change nothing but
  // the count.
  while (many["figures"].size() < 49) {
    many["figures"].push_back(empty_figures("other", "KES"));
  }
  EXPECT_EQ(refusal("consolidateGroup", {many}), "answered");
  // One more copy makes 50, and the refusal is about size, not about the repeated id.
  many["figures"].push_back(many["figures"].back());
  EXPECT_EQ(refusal("consolidateGroup", {many}),
            "INVALID_INPUT: This input is too large. Split it into smaller parts.");

  // With the module off the group view can still be read, but a period can no longer be
  // consolidated.
  set_module("consolidation", false);
  EXPECT_EQ(refusal("groupSetup", {}), "answered");
  // Only the error code is compared, so the wording after it may change without breaking the test.
  EXPECT_TRUE(refusal("consolidateGroup", {march()}).starts_with("MODULE_OFF"));
}

}  // namespace
}  // namespace tavoro::db::test_support
