/*
 * Drives the request path from outside: a function name and a JSON text of arguments go through
 * run_module_request, and the reply text is parsed and compared with the expected success or error
 * object. Two function tables are used, the core one and the helper one, and a name is known only
 * to the table that lists it. The first two tests cover what happens before a function runs
 * (lookup, parsing, depth, strict forms), the later ones what the functions answer. Refusals are
 * compared by code and sentence together, so changing either shows up here.
 */
#include "wasm/module_request.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "core/books_layout.hpp"
#include "core/fiscal_period.hpp"
#include "core/hlc.hpp"
#include "core/strict_json.hpp"
#include "wasm/core_calls.hpp"
#include "wasm/helper_calls.hpp"

namespace tavoro::wasm {
namespace {

using core::Json;

// Parsing the reply also checks that it is JSON at all, and leaves spacing out of the comparison.
Json core_call(std::string_view name, std::string_view args) {
  return core::parse_json(run_module_request(core_functions(), name, args));
}

Json helper_call(std::string_view name, std::string_view args) {
  return core::parse_json(run_module_request(helper_functions(), name, args));
}

// Mirrors the object that error_reply writes. Pages receive both the code and the message, so a
// comparison covers both.
Json error(std::string_view code, std::string_view message) {
  return Json{{"error", {{"message", message}, {"code", code}}}};
}

// A braced list of pairs whose first items are texts becomes an object, so value({{"c", 100}})
// stands for {"value": {"c": 100}}. value(nullptr) is a success whose answer is null, which is
// different from an error.
Json value(Json v) {
  return Json{{"value", std::move(v)}};
}

// The refusal for arguments that parse as JSON but have the wrong shape. It comes from the request
// layer as well as from single functions.
const Json kCheckFieldsError = error("INVALID_INPUT", core::kCheckFields);

// The name is looked up before the arguments are read. formatAmount is a core function, so the
// helper table refuses it as unknown. The three isIsoDate calls then fail in turn as broken JSON,
// as an object where a list is due, and as an object with a repeated member.
TEST(ModuleRequest, RefusesUnknownNamesAndUnreadableArguments) {
  EXPECT_EQ(core_call("dropTables", "[]"), error("INVALID_INPUT", kUnknownFunction));
  EXPECT_EQ(helper_call("formatAmount", "[]"), error("INVALID_INPUT", kUnknownFunction));
  EXPECT_EQ(core_call("isIsoDate", "[1,"), error("INVALID_INPUT", core::kNotValidJson));
  EXPECT_EQ(core_call("isIsoDate", R"({"a":1})"), kCheckFieldsError);
  EXPECT_EQ(core_call("isIsoDate", R"([{"a":1,"a":2}])"), kCheckFieldsError);

  // Wraps the given number of arrays in one more, the argument list itself, so nested(64) holds 65
  // arrays.
  const auto nested = [](int levels) {
    return "[" + std::string(static_cast<std::size_t>(levels), '[') +
           std::string(static_cast<std::size_t>(levels), ']') + "]";
  };
  // deeper_than starts at 65 (the limit of 64 plus the list) and loses one per level, so it
  // reaches 0 at the 66th array. nested(64) stops at 65 and passes, and isIsoDate answers false
  // for an array. nested(65) has the 66th, which counts even though it is empty.
  EXPECT_EQ(core_call("isIsoDate", nested(64)), value(false));
  EXPECT_EQ(core_call("isIsoDate", nested(65)), error("INVALID_INPUT", core::kInputTooLarge));
}

TEST(ModuleRequest, StrictFormsAreUndoneBeforeReading) {
  // A text that began with NUL arrives with a second one.
  const std::string nul_text = std::string("[\"\\u0000\\u0000x\"]");
  EXPECT_EQ(core_call("isIsoDate", nul_text), value(false));
  // 1.5 and -0 travel as their bits; only -0 is a whole number.
  EXPECT_EQ(core_call("assertMinor", R"(["\u0000f3ff8000000000000"])"),
            error("INVALID_INPUT",
                  "Amount must be a whole number of minor units (a 64-bit signed integer)"));
  EXPECT_EQ(core_call("assertMinor", R"(["\u0000f8000000000000000"])"), value(0));
  // The reading of -0 as 0 holds for a count of days as well as for an amount, so the date comes
  // back unchanged.
  EXPECT_EQ(core_call("addDays", R"(["2024-03-01", "\u0000f8000000000000000"])"),
            value("2024-03-01"));
  // 2^53 as bits is past the safe range.
  EXPECT_EQ(core_call("assertMinor", R"(["\u0000f4340000000000000"])"),
            error("INVALID_AMOUNT", core::kUnsafeAmount));
  // A NUL-led text in no strict form stays a text.
  EXPECT_EQ(core_call("assertMinor", R"(["\u0000fzz"])"),
            error("INVALID_INPUT",
                  "Amount must be a whole number of minor units (a 64-bit signed integer)"));
}

// Rates are in ten-thousandths: 5 at 1000 is 0.5, which rounds to 1, and the tax inside 11600 at
// 1600 is 11600 * 1600 / 11600 = 1600. A rate of -10000 makes that divisor 10000 - 10000 = 0,
// hence its own refusal.
TEST(ModuleRequest, MoneyAndDates) {
  struct Case {
    const char* name;
    const char* args;
    Json expected;
  };
  // daysBetween leaves out one end (31 + 29 = 60), while periodDays counts both (31 for January).
  // periodFor ends on the day given, not at the period's end. 21:30 UTC is 00:30 the next day in
  // Nairobi, and the named zone wins over the "za" argument. projectToYear scales 1000 over 182
  // days to 365: 2005.49, kept as 2005.
  const Case cases[] = {
      {"formatAmount", R"([-123456, "KES", {"withSymbol": true}])", value("-KES 1,234.56")},
      {"formatAmount", R"([123456, "ZAR", {"locale": "en-ZA"}])", value("1\u00A0234,56")},
      {"formatAmount", R"([1.5, "KES"])",
       error("INVALID_INPUT",
             "Amount must be a whole number of minor units (a 64-bit signed integer)")},
      {"parseAmount", R"(["KES 1,500.50", "KES"])", value(150'050)},
      {"parseAmount", R"(["12,5", "ZAR", {"decimalSeparator": ","}])", value(1'250)},
      {"parseAmount", R"(["1,5", "ZAR", {"decimalSeparator": ";"}])", kCheckFieldsError},
      {"parseAmount", R"(["abc", "KES"])",
       error("INVALID_AMOUNT", "Enter an amount like 1,500 or -1,500.50")},
      {"applyRate", "[5, 1000]", value(1)},
      {"inclusiveTax", "[11600, 1600]", value(1'600)},
      {"inclusiveTax", "[116, -10000]",
       error("INVALID_INPUT", "Rate denominator must not be zero")},
      {"addDays", R"(["2024-03-01", -1])", value("2024-02-29")},
      {"addDays", R"(["2024-3-01", 1])",
       error("INVALID_INPUT", "Enter a valid date in YYYY-MM-DD format")},
      {"daysBetween", R"(["2024-01-01", "2024-03-01"])", value(60)},
      {"periodDays", R"(["2024-01-01", "2024-01-31"])", value(31)},
      {"periodFor", R"(["bimonth", "2024-04-09"])",
       value({{"from", "2024-03-01"}, {"to", "2024-04-09"}})},
      {"periodFor", R"(["year", "2024-04-09", {"fiscalYearStart": "07-01", "locale": "en-KE"}])",
       value({{"from", "2023-07-01"}, {"to", "2024-04-09"}})},
      {"periodFor", R"(["week", "2024-04-09"])", error("INVALID_INPUT", core::kInvalidPeriodKind)},
      {"fiscalYearOf", R"(["2024-04-09", "03-01"])",
       value({{"from", "2024-03-01"}, {"to", "2025-02-28"}})},
      {"todayIso", "[2024, 2, 29]", value("2024-02-29")},
      {"todayIso", "[2023, 2, 29]",
       error("INVALID_INPUT", "Enter a valid date in YYYY-MM-DD format")},
      {"booksToday", R"(["2024-06-30T21:30:00.000Z", "Africa/Nairobi", "za"])",
       value("2024-07-01")},
      {"booksToday", R"(["2024-06-30T21:30:00.000Z", null, "ke"])", value("2024-07-01")},
      {"booksToday", R"(["2024-06-30T21:30:00.000Z", "", null])", value("2024-06-30")},
      {"isIsoDate", R"(["2024-02-29"])", value(true)},
      {"isIsoDate", "[20240229]", value(false)},
      {"projectToYear", R"([1000, {"from": "2024-01-01", "to": "2024-06-30"}])",
       value({{"amount", 2'005}, {"annualised", true}, {"fromAltStart", false}})},
  };
  // All rows fail at this one line, so the name and arguments in the message tell which row it
  // was.
  for (const Case& c : cases) EXPECT_EQ(core_call(c.name, c.args), c.expected) << c.name << c.args;
}

TEST(ModuleRequest, ValueAtTakesTheLatestRowInEffect) {
  // The newer row is listed first, so taking the first or last row by position is not what is
  // asked for; the start dates decide.
  const char* rows =
      R"([{"startDate": "2024-07-01", "rate": 2}, {"startDate": "2020-01-01", "rate": 1}])";
  // The day before the 2024 row starts still gets the 2020 row, and the answer is the whole row,
  // not just its rate.
  EXPECT_EQ(core_call("valueAt", std::string("[") + rows + R"(, "2024-06-30"])"),
            value({{"startDate", "2020-01-01"}, {"rate", 1}}));
  EXPECT_EQ(core_call("valueAt", std::string("[") + rows + R"(, "2019-12-31"])"),
            error("INVALID_INPUT", "No value in effect on 2019-12-31"));
  // A row without a startDate is refused as a wrong shape rather than skipped.
  EXPECT_EQ(core_call("valueAt", R"([[{"rate": 1}], "2024-01-01"])"), kCheckFieldsError);
}

TEST(ModuleRequest, VatRateChoicesOfThePackOnTheDay) {
  // Rates are in basis points, so 1400 is 14 percent. The day picks the rate in effect, and the
  // reply pairs it with its class.
  EXPECT_EQ(core_call("vatRateChoices", R"(["ke", "2020-06-30"])"),
            value(core::parse_json(R"([{"class":"standard","rateBps":1400},)"
                                   R"({"class":"reduced","rateBps":800}])")));
  EXPECT_EQ(core_call("vatRateChoices", R"(["za", "2024-06-30"])"),
            value(core::parse_json(R"([{"class":"standard","rateBps":1500}])")));
  // With no rate to offer, the answer is an error and not an empty list.
  EXPECT_EQ(core_call("vatRateChoices", R"(["us", "2024-06-30"])"),
            error("INVALID_INPUT", "No value in effect on 2024-06-30"));
  EXPECT_EQ(core_call("vatRateChoices", R"(["ke", "30/06/2024"])"),
            error("INVALID_INPUT", "Enter a valid date in YYYY-MM-DD format"));
}

// At a zero rate the class decides between C, A and D, with a missing class treated as non_vat.
// Above zero the rate decides: 1600 gives B even without a class, and 800 gives E. A rate without
// a band, such as 1400, is a success with null, while an unknown class is refused.
TEST(ModuleRequest, EtimsTaxBandOfALine) {
  const struct {
    std::string_view args;
    Json answer;
  } cases[] = {
      {R"(["zero_rated", 0])", value("C")},
      {R"(["exempt", 0])", value("A")},
      {R"(["non_vat", 0])", value("D")},
      {R"([null, 0])", value("D")},
      {R"(["standard", 1600])", value("B")},
      {R"([null, 1600])", value("B")},
      {R"(["standard", 800])", value("E")},
      {R"(["standard", 1400])", value(nullptr)},
      {R"(["sales_tax", 1600])", kCheckFieldsError},
  };
  for (const auto& c : cases) EXPECT_EQ(core_call("etimsTaxBand", c.args), c.answer) << c.args;
}

TEST(ModuleRequest, BooksAndReports) {
  // Only one account carries "archived", so the member may be left out.
  const std::string accounts =
      R"([{"id":"s","code":"4000","name":"Sales","type":"income","archived":false},)"
      R"({"id":"c","code":"1000","name":"Cash","type":"asset"},)"
      R"({"id":"r","code":"5000","name":"Rent","type":"expense"}])";
  // Debits are positive and credits negative, and the three sum to zero. Debits are 3000 + 2000 =
  // 5000, and profit is 5000 of income less 2000 of expense, 3000.
  const std::string balances = R"({"s":-5000,"c":3000,"r":2000})";
  const Json trial = core_call("trialBalanceFromBalances", "[" + accounts + "," + balances + "]");
  // Cash is sent second but comes out first, so the rows do not follow the order of the request.
  EXPECT_EQ(trial["value"]["rows"][0]["code"], "1000");
  EXPECT_EQ(trial["value"]["totalDebit"], 5000);
  EXPECT_EQ(trial["value"]["balanced"], true);
  const Json profit = core_call("profitAndLossFromBalances", "[" + accounts + "," + balances + "]");
  EXPECT_EQ(profit["value"]["netProfit"], 3000);
  const Json sheet = core_call("balanceSheetFromBalances", "[" + accounts + "," + balances + "]");
  // The accounts include no equity, so the profit of 3000 appears as a row of its own to match the
  // 3000 of cash.
  EXPECT_EQ(sheet["value"]["equity"][0]["accountId"], "__earnings__");
  EXPECT_EQ(sheet["value"]["balanced"], true);
  EXPECT_EQ(core_call("trialBalanceFromBalances", "[" + accounts + R"(,{"c":1.5}])"),
            error("INVALID_INPUT",
                  "Amount must be a whole number of minor units (a 64-bit signed integer)"));
  EXPECT_EQ(core_call("trialBalanceFromBalances",
                      R"([[{"id":"x","code":"1","name":"X","type":"cash"}],{}])"),
            kCheckFieldsError);

  EXPECT_EQ(core_call("naturalBalance", R"(["liability", -250])"), value(250));
  const Json entries = core::parse_json(R"([
      {"date":"2024-01-05","lines":[{"accountId":"c","amount":100},{"accountId":"s","amount":-100}]},
      {"date":"2024-02-05","lines":[{"accountId":"c","amount":7},{"accountId":"s","amount":-7}]}])");
  // The February entry falls after "to" and is left out; with it, c would be 107.
  EXPECT_EQ(core_call("balancesByAccount", "[" + entries.dump() + R"(,{"to":"2024-01-31"}])"),
            value({{"c", 100}, {"s", -100}}));
}

TEST(ModuleRequest, RulesAndCsv) {
  const char* lines = R"([{"description":"Paid via MPESA","source":"bank","amount":-100},)"
                      R"({"description":"Salary","source":"bank","amount":5000}])";
  const char* rules = R"([{"match":{"descriptionIncludes":["Salary"]},"priority":1},)"
                      R"({"match":{"direction":"out"},"priority":5}])";
  // The answer gives, line by line, the position of the matching rule in the list as sent, not its
  // priority: the outgoing payment meets rule 1, the salary rule 0.
  EXPECT_EQ(core_call("categorize", std::string("[") + lines + "," + rules + "]"),
            value(Json::array({1, 0})));
  // Rules are checked even when there are no lines to match, and an unknown member in a match is
  // refused, not ignored.
  EXPECT_EQ(core_call("categorize", R"([[], [{"match":{"colour":"red"}}]])"), kCheckFieldsError);
  EXPECT_EQ(core_call("ruleKeyFrom", R"(["paybill payment to KPLC prepaid tokens"])"),
            value("KPLC prepaid tokens"));
  EXPECT_EQ(core_call("ruleKeyFrom", R"(["the payment", 1e30])"), kCheckFieldsError);
  // The leading apostrophe keeps a spreadsheet from running =1+1 as a formula. The text "-4" sits
  // in column 3, one of the listed columns, and keeps its minus without one. Null gives an empty
  // cell, a comma forces quotes, and no line break follows the last row.
  EXPECT_EQ(core_call("toCsv", R"([[["=1+1", -12.5, null, true], ["a,b", 3, "x", "-4"]], [1, 3]])"),
            value("'=1+1,-12.5,,true\r\n\"a,b\",3,x,-4"));
  // 4294967296 is 2^32; cut to 32 bits it would become column 0, so it has to be refused instead.
  EXPECT_EQ(core_call("toCsv", R"([[["a"]], [4294967296]])"), kCheckFieldsError);
}

TEST(ModuleRequest, BookHelpers) {
  EXPECT_EQ(helper_call("isBusinessId", R"(["k7x2m4q9w3e5r6t8"])"), value(true));
  EXPECT_EQ(helper_call("isBusinessId", "[42]"), value(false));
  const Json layout = helper_call("booksLayout", R"(["k7x2m4q9w3e5r6t8"])");
  EXPECT_EQ(layout["value"]["folder"], "tavoro-books/k7x2m4q9w3e5r6t8");
  // The worker name is taken from the layout's reply, so the two functions are held to be inverses
  // without the name being spelled out here. dump() adds the quotes that make it a JSON text
  // again.
  EXPECT_EQ(
      helper_call("businessIdFromWorkerName", "[" + layout["value"]["workerName"].dump() + "]"),
      value("k7x2m4q9w3e5r6t8"));
  // The id becomes part of a folder path, so a text with dots and a slash is no id.
  EXPECT_EQ(helper_call("booksLayout", R"(["../x"])"),
            error("INVALID_INPUT", core::kInvalidBusinessId));
  EXPECT_EQ(helper_call("isLocalMetaKey", R"(["sync.state"])"), value(true));
  EXPECT_EQ(helper_call("isLocalMetaKey", R"(["company"])"), value(false));

  // Time is padded to 15 digits and the counter to 6, so stamps compare as texts in clock order. A
  // counter of 1000000 needs a seventh digit and is refused.
  EXPECT_EQ(helper_call("encodeHlc", R"([5, 0, "ab12cd34"])"),
            value("000000000000005.000000.ab12cd34"));
  EXPECT_EQ(helper_call("encodeHlc", R"([5, 1000000, "ab12cd34"])"),
            error("INVALID_INPUT", core::kInvalidSyncClock));
  EXPECT_EQ(helper_call("parseHlc", R"(["000000000000005.000007.ab12cd34"])"),
            value({{"node", "ab12cd34"}, {"ms", 5}, {"counter", 7}}));
  // An unreadable stamp answers null rather than an error; here the node has capital letters.
  EXPECT_EQ(helper_call("parseHlc", R"(["000000000000005.000007.AB12cd34"])"), value(nullptr));
  // Each byte modulo 36 picks from a-z then 0-9: 26 gives 0, 36 wraps to a, 255 leaves 3 and gives
  // d, 100 leaves 28 and gives 2.
  EXPECT_EQ(helper_call("newNodeId", "[[0,25,26,35,36,255,100,7]]"), value("az09ad2h"));
  // 256 is not a byte, so the list itself is refused; two proper bytes pass that check but are too
  // few for a node.
  EXPECT_EQ(helper_call("newNodeId", "[[0,25,26,35,36,256,100,7]]"), kCheckFieldsError);
  EXPECT_EQ(helper_call("newNodeId", "[[1,2]]"), error("INVALID_INPUT", core::kInvalidSyncNode));
}

// The page holds the clock: a step returns it, and the next request must send back the latest one,
// or stamps could repeat.
TEST(ModuleRequest, ClockStepsCarryTheirStateThroughThePage) {
  Json clock = helper_call("hlcNew", R"(["ab12cd34"])")["value"];
  EXPECT_EQ(clock, (Json{{"node", "ab12cd34"}, {"ms", 0}, {"counter", 0}}));
  Json ticked = helper_call("hlcTick", "[" + clock.dump() + ", 1000]")["value"];
  EXPECT_EQ(ticked["stamp"], "000000000001000.000000.ab12cd34");
  // The page's time went back from 1000 to 900. The clock keeps 1000 and raises the counter, so
  // the new stamp still sorts after the last.
  ticked = helper_call("hlcTick", "[" + ticked["clock"].dump() + ", 900]")["value"];
  EXPECT_EQ(ticked["stamp"], "000000000001000.000001.ab12cd34");
  // Both clocks stand at 1000, so the larger counter, 9, is taken over while the node stays this
  // clock's own.
  clock = helper_call("hlcObserve", "[" + ticked["clock"].dump() +
                                        R"(, "000000000001000.000009.zzzzzzzz", 1000])")["value"];
  EXPECT_EQ(clock, (Json{{"node", "ab12cd34"}, {"ms", 1000}, {"counter", 9}}));
  // Time and counter are both at the largest value their digits hold, so no later stamp exists and
  // the tick fails instead of wrapping round.
  EXPECT_EQ(
      helper_call("hlcTick", R"([{"node":"ab12cd34","ms":999999999999999,"counter":999999}, 0])"),
      error("INVALID_INPUT", core::kInvalidSyncClock));
  EXPECT_EQ(helper_call("hlcNew", R"(["AB"])"), error("INVALID_INPUT", core::kInvalidSyncNode));
}

}  // namespace
}  // namespace tavoro::wasm
