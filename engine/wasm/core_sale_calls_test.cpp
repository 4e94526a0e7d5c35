/*
 * These tests send lists of sale lines through the module's request entry and check the priced
 * lines, the sums and the refusals. Two kinds of refusal are kept apart. A line that can be read
 * but not priced carries its own error inside "value", beside the other lines, and the sums become
 * null. A line that cannot be read ends the whole call with a top-level "error" and no "value".
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "core/sale_line.hpp"
#include "wasm/core_calls.hpp"
#include "wasm/module_request.hpp"

// A namespace of its own keeps the helpers apart from other tests in a unity batch.
namespace tavoro::wasm::core_sale_calls_test {
namespace {

using core::Json;

// The lines arrive as the text of one JSON array, and the outer brackets make it the call's first
// argument: "[]" is sent as "[[]]".
Json sale_totals(std::string_view lines) {
  return core::parse_json(
      run_module_request(core_functions(), "saleTotals", "[" + std::string(lines) + "]"));
}

TEST(CoreSaleCalls, PricesAndSumsTheFormsLinesReadingOnlyTheirPricing) {
  // The form sends whole lines: description, class and dimensions are not read.
  const Json reply = sale_totals(R"([
    {"description": "Maize", "quantity": 2.5, "unitPrice": 1999, "discount": 98,
     "taxRateBps": 1600, "taxClass": "standard", "priceIncludesVat": true, "dims": {}},
    {"description": "Beans", "quantity": 3, "unitPrice": 333, "taxRateBps": 1600},
    {"description": "Milk", "quantity": 1, "unitPrice": 5000, "taxRateBps": 0,
     "taxClass": "zero_rated"}])");
  // Maize: 2.5 x 1999 = 4997.5, rounded to 4998, less 98 is 4900 with VAT inside; 4900 / 1.16
  // gives net 4224 and leaves 676. Beans: 16% of 999 is 159.84, rounded to 160. The subtotal and
  // tax add the rounded line figures, so 10223 + 836 = 11059.
  EXPECT_EQ(reply["value"], core::parse_json(R"({
    "lines": [{"net": 4224, "vat": 676}, {"net": 999, "vat": 160}, {"net": 5000, "vat": 0}],
    "subtotal": 10223, "tax": 836, "total": 11059, "error": null})"));
  // An empty list is no refusal: its totals are zero, not null.
  EXPECT_EQ(sale_totals("[]")["value"]["total"], 0);
}

// The second line's discount of 1001 is one more than its 2 x 500, and the third line's quantity
// has four decimals where three are allowed.
TEST(CoreSaleCalls, AnswersEachRefusalBesideItsLineAndNoTotals) {
  const Json reply = sale_totals(R"([
    {"quantity": 1, "unitPrice": 500, "taxRateBps": 1600},
    {"quantity": 2, "unitPrice": 500, "discount": 1001, "taxRateBps": 1600},
    {"quantity": 1.2345, "unitPrice": 500, "taxRateBps": 1600}])");
  const Json discount_refused = core::parse_json(
      R"({"error": {"message": "A discount cannot be more than the line amount", "code": "INVALID_INPUT"}})");
  // A good line keeps its figures even when another line is refused.
  EXPECT_EQ(reply["value"]["lines"][0], core::parse_json(R"({"net": 500, "vat": 80})"));
  EXPECT_EQ(reply["value"]["lines"][1], discount_refused);
  EXPECT_EQ(reply["value"]["lines"][2]["error"]["message"], core::kQuantityPrecision);
  EXPECT_EQ(reply["value"]["total"], nullptr);
  // Two lines are refused; the document's error is the one that comes first in line order.
  EXPECT_EQ(reply["value"]["error"], discount_refused["error"]);
}

// The third and sixth lines share a 0% rate and differ only in class: standard needs a rate above
// zero, exempt needs exactly zero. A rate of 10001 is 100.01%, one basis point over the limit.
TEST(CoreSaleCalls, RefusesWhatASaveWouldRefuseOnTheLinesPricing) {
  const Json reply = sale_totals(R"([
    {"quantity": -3, "unitPrice": 250, "taxRateBps": 1600, "priceIncludesVat": true},
    {"quantity": 1, "unitPrice": 250, "taxRateBps": 1600, "taxClass": "zero_rated"},
    {"quantity": 1, "unitPrice": 250, "taxRateBps": 0, "taxClass": "standard"},
    {"quantity": 1, "unitPrice": -1, "taxRateBps": 0},
    {"quantity": 1, "unitPrice": 250, "taxRateBps": 10001},
    {"quantity": 1, "unitPrice": 250, "taxRateBps": 0, "taxClass": "exempt"}])");
  const Json& lines = reply["value"]["lines"];
  EXPECT_EQ(lines[0]["error"]["message"], "Each line needs a quantity greater than zero");
  EXPECT_EQ(lines[1]["error"]["message"],
            "Zero-rated, exempt and non-VAT amounts carry no VAT. Set the rate to 0%");
  EXPECT_EQ(lines[2]["error"]["message"], "Enter a VAT rate above 0% and at most 100%");
  EXPECT_EQ(lines[3]["error"]["message"],
            "Prices must be whole minor units (no fractions of a cent)");
  EXPECT_EQ(lines[4]["error"]["message"], "Tax rate must be between 0% and 100%");
  EXPECT_EQ(lines[5], core::parse_json(R"({"net": 250, "vat": 0})"));
  EXPECT_EQ(reply["value"]["error"], lines[0]["error"]);
}

TEST(CoreSaleCalls, RefusesTotalsPastTheSafeRange) {
  // Each line and each sum of its kind in range; subtotal plus tax not.
  const Json reply =
      sale_totals(R"([{"quantity": 1, "unitPrice": 9007199254740991, "taxRateBps": 1}])");
  // One basis point of 9007199254740991 is 900719925474.0991, rounded down. Net and VAT each fit,
  // but their sum passes 2^53 - 1, the largest whole number a JavaScript number holds exactly with
  // all those below it.
  EXPECT_EQ(reply["value"]["lines"][0],
            core::parse_json(R"({"net": 9007199254740991, "vat": 900719925474})"));
  EXPECT_EQ(reply["value"]["subtotal"], nullptr);
  EXPECT_EQ(reply["value"]["error"]["message"], core::kUnsafeAmount);
}

// In turn: an object in place of the list, a quantity sent as text, a fractional unit price, a
// missing rate and an unknown class word.
TEST(CoreSaleCalls, RefusesLinesItCannotRead) {
  for (const std::string_view lines :
       {R"({"quantity": 1})", R"([{"quantity": "1", "unitPrice": 5, "taxRateBps": 0}])",
        R"([{"quantity": 1, "unitPrice": 5.5, "taxRateBps": 0}])",
        R"([{"quantity": 1, "unitPrice": 5}])",
        R"([{"quantity": 1, "unitPrice": 5, "taxRateBps": 0, "taxClass": "nil"}])"}) {
    SCOPED_TRACE(lines);
    // The error is read from the top of the reply, since a reading failure returns before any
    // answer is built.
    EXPECT_EQ(sale_totals(lines)["error"]["message"], core::kCheckFields);
  }
}

}  // namespace
}  // namespace tavoro::wasm::core_sale_calls_test
