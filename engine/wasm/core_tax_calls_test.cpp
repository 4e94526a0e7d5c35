/*
 * These tests list the packs' tax workings and run them through the module's request entry, with
 * arguments given as raw JSON text. One set of book records serves the Kenyan and the South
 * African workings alike, because the id's prefix alone picks the pack. Refusals are compared as
 * whole replies, so an extra member beside "error" would fail them too.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "wasm/core_calls.hpp"
#include "wasm/module_request.hpp"

// A namespace of its own keeps the helpers apart from other tests in a unity batch.
namespace tavoro::wasm::core_tax_calls_test {
namespace {

using core::Json;

// The arguments are the text of the whole argument array, brackets included, so a case can leave
// an argument out or pass one of the wrong kind.
Json core_call(std::string_view name, std::string_view args) {
  return core::parse_json(run_module_request(core_functions(), name, args));
}

// Builds the complete reply expected of a refusal, with no "value" beside the error.
Json error(std::string_view code, std::string_view message) {
  return Json{{"error", {{"message", message}, {"code", code}}}};
}

// The order is compared as well, since JSON arrays are equal only item by item.
TEST(CoreTaxCalls, ListsEachPacksWorkingsInOrder) {
  EXPECT_EQ(core_call("taxWorkings", R"(["ke"])")["value"],
            core::parse_json(
                R"([{"id":"ke.tot","periodKind":"month"},{"id":"ke.vat","periodKind":"month"},
              {"id":"ke.mri","periodKind":"month"},{"id":"ke.income-tax","periodKind":"year"}])"));
  EXPECT_EQ(core_call("taxWorkings", R"(["za"])")["value"],
            core::parse_json(R"([{"id":"za.vat201","periodKind":"bimonth"},
              {"id":"za.turnover-tax","periodKind":"year"},{"id":"za.provisional","periodKind":"year"}])"));
  // An unknown pack lists no workings and is not an error, unlike running a working of such a
  // pack, which is refused below.
  EXPECT_EQ(core_call("taxWorkings", R"(["ng"])")["value"], Json::array());
  EXPECT_EQ(core_call("taxWorkings", R"([1])"), error("INVALID_INPUT", core::kCheckFields));
}

// The screens pass their own records, which carry more than a working reads.
constexpr std::string_view kTurnoverInput = R"({
  "accounts": [{"id": "sales", "code": "4000", "name": "Sales", "type": "income",
                "taxTag": "ke.turnover", "archived": false},
               {"id": "cash", "code": "1000", "name": "Cash", "type": "asset"}],
  "entries": [{"id": "e-1", "date": "2024-03-10", "memo": "Till", "source": "manual",
               "lines": [{"accountId": "cash", "amount": 20000000},
                         {"accountId": "sales", "amount": -20000000, "memo": "x"}]}],
  "period": {"from": "2024-03-01", "to": "2024-03-31"},
  "booksStart": "2024-01-01",
  "settings": {"vatRegistered": false}
})";

TEST(CoreTaxCalls, RunsTheWorkingOfTheIdsPack) {
  const Json reply = core_call("taxWorking", "[\"ke.tot\"," + std::string(kTurnoverInput) + "]");
  ASSERT_TRUE(reply.contains("value")) << reply.dump();
  EXPECT_EQ(reply["value"]["title"], "Turnover Tax working");
  // The sale is a credit, so it is held as -20,000,000 on the income account; the 300,000 payable
  // is 1.5% of that turnover.
  EXPECT_EQ(reply["value"]["lines"][2],
            core::parse_json(R"({"label":"TOT payable","amount":300000,"emphasis":true})"));
  EXPECT_EQ(reply["value"]["dueDate"], "2024-04-20");
  // A working without an obligation leaves the member out instead of sending null.
  EXPECT_FALSE(reply["value"].contains("obligation"));

  // The same records, Kenyan tag included, are readable by the other pack: only the id changes.
  const Json za = core_call("taxWorking", "[\"za.vat201\"," + std::string(kTurnoverInput) + "]");
  EXPECT_EQ(za["value"]["usesUnverifiedRules"], true) << za.dump();
}

TEST(CoreTaxCalls, RefusalsAreEngineErrorsWithThePacksMessage) {
  const std::string input(kTurnoverInput);
  struct Case {
    std::string args;
    Json expected;
  };
  // "ke.paye" and "za.tot" reach their packs, which do not know them; "ng.vat" matches no prefix,
  // so the call's starting refusal stands. 2019-12-31 is a readable date with no rate in effect,
  // hence out of coverage, while 31/12/2024 fails at reading, hence invalid input. The period's
  // "from" is left out in both, and reading does not refuse that. The last case has no input at
  // all.
  const Case cases[] = {
      {"[\"ke.paye\"," + input + "]", error("OUT_OF_COVERAGE", "Unknown Kenyan tax working")},
      {"[\"za.tot\"," + input + "]", error("OUT_OF_COVERAGE", "Unknown South African tax working")},
      {"[\"ng.vat\"," + input + "]",
       error("OUT_OF_COVERAGE",
             "This pack has no registered tax working. Read the tax ledger metric.")},
      {R"(["ke.tot",{"accounts":[],"entries":[],"period":{"to":"2019-12-31"}}])",
       error("OUT_OF_COVERAGE", "No value in effect on 2019-12-31")},
      {R"(["ke.tot",{"accounts":[],"entries":[],"period":{"to":"31/12/2024"}}])",
       error("INVALID_INPUT", core::kCheckFields)},
      {R"(["ke.tot"])", error("INVALID_INPUT", core::kCheckFields)},
  };
  for (const Case& c : cases) EXPECT_EQ(core_call("taxWorking", c.args), c.expected) << c.args;
}

}  // namespace
}  // namespace tavoro::wasm::core_tax_calls_test
