/*
 * Checks how transfer, journal and adjustment operations are read from JSON text and written back.
 * One test reads each operation in several spellings, pins the exact text written, then looks into
 * a few payloads directly. Another puts decimal texts into one numeric member at a time, and the
 * last pairs faulty texts with the error expected for each. The tests share no state, but their
 * literals follow the member order of the operation structs and must change with it.
 */
#include "changes/stock_journal_operations.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "changes/change_operation.hpp"
#include "changes/operation_test_support.hpp"

namespace tavoro::changes::stock_journal_test {
namespace {

using test_support::OperationForms;
using test_support::read_text;
using test_support::RefusedCase;

TEST(StockJournalOperations, EveryFormReadsAlikeAndWritesItsBytes) {
  // Each case holds four texts: an object, the same members in another order with nulls left out,
  // an array with the op and then the members by position, and the compact text to be written. In
  // the array, dims take three places, so `[null,null,"p-1"]` is a project alone. A reason or cost
  // basis may also be an object with one key, as in `{"bought":{}}` or `{"damaged":null}`, but is
  // written as a plain word.
  const OperationForms cases[] = {
      {R"({"op":"stock.transfer","fromLocationId":"loc-1","toLocationId":"loc-2",
          "date":"2026-03-01","lines":[{"itemId":"item-1","quantity":"1.125"},
          {"itemId":"item-2","quantity":"-4"}],"note":"Restock"})",
       R"({"note":"Restock","lines":[{"quantity":"1.125","itemId":"item-1"},{"quantity":"-4",
          "itemId":"item-2"}],"date":"2026-03-01","toLocationId":"loc-2","fromLocationId":"loc-1",
          "op":"stock.transfer"})",
       R"(["stock.transfer","loc-1","loc-2","2026-03-01",[["item-1","1.125"],["item-2","-4"]],
          "Restock"])",
       R"({"op":"stock.transfer","fromLocationId":"loc-1","toLocationId":"loc-2",)"
       R"("date":"2026-03-01","lines":[{"itemId":"item-1","quantity":"1.125"},)"
       R"({"itemId":"item-2","quantity":"-4"}],"note":"Restock"})"},
      {R"({"op":"stock.transfer","fromLocationId":"a","toLocationId":"b","date":"d","lines":[],
          "note":""})",
       R"({"lines":[],"note":"","date":"d","op":"stock.transfer","toLocationId":"b",
          "fromLocationId":"a"})",
       R"(["stock.transfer","a","b","d",[],""])",
       R"({"op":"stock.transfer","fromLocationId":"a","toLocationId":"b","date":"d","lines":[],)"
       R"("note":""})"},
      {R"({"op":"journal.create","date":"2026-03-31","memo":"Accrual","lines":[
          {"accountId":"acc-1","amount":"250.00","contactId":"c-1","memo":"Rent",
          "dims":{"projectId":"p-1"}},{"accountId":"acc-2","amount":"-250.00","contactId":null,
          "memo":null,"dims":null}],"dims":{"branchId":"br-1","departmentId":null,"projectId":null}})",
       R"({"dims":{"branchId":"br-1"},"lines":[{"dims":{"projectId":"p-1"},"memo":"Rent",
          "contactId":"c-1","amount":"250.00","accountId":"acc-1"},{"amount":"-250.00",
          "accountId":"acc-2"}],"memo":"Accrual","date":"2026-03-31","op":"journal.create"})",
       R"(["journal.create","2026-03-31","Accrual",[["acc-1","250.00","c-1","Rent",
          [null,null,"p-1"]],["acc-2","-250.00",null,null,null]],["br-1",null,null]])",
       R"({"op":"journal.create","date":"2026-03-31","memo":"Accrual","lines":[)"
       R"({"accountId":"acc-1","amount":"250.00","contactId":"c-1","memo":"Rent",)"
       R"("dims":{"branchId":null,"departmentId":null,"projectId":"p-1"}},)"
       R"({"accountId":"acc-2","amount":"-250.00","contactId":null,"memo":null,"dims":null}],)"
       R"("dims":{"branchId":"br-1","departmentId":null,"projectId":null}})"},
      // The entry's dimensions are written as null, never left out.
      {R"({"op":"journal.create","date":"d","memo":"m","lines":[],"dims":null})",
       R"({"lines":[],"memo":"m","date":"d","op":"journal.create"})",
       R"(["journal.create","d","m",[],null])",
       R"({"op":"journal.create","date":"d","memo":"m","lines":[],"dims":null})"},
      {R"({"op":"stock.adjust","dims":{"branchId":"br-1"},"amount_basis":"exclusive",
          "itemId":"item-1","quantity":"12.5","reason":"bought","paidFromAccountId":"bank-1",
          "unitCost":"3.20"})",
       R"({"unitCost":"3.20","paidFromAccountId":"bank-1","reason":{"bought":{}},"quantity":"12.5",
          "itemId":"item-1","amount_basis":{"exclusive":null},"dims":{"branchId":"br-1"},
          "op":"stock.adjust"})",
       R"(["stock.adjust",["br-1",null,null],"exclusive","item-1","12.5","bought","bank-1",
          "3.20"])",
       R"({"op":"stock.adjust","dims":{"branchId":"br-1","departmentId":null,"projectId":null},)"
       R"("amount_basis":"exclusive","itemId":"item-1","quantity":"12.5","reason":"bought",)"
       R"("paidFromAccountId":"bank-1","unitCost":"3.20"})"},
      // Without dimensions the movement is written without `dims`.
      {R"({"op":"stock.adjust","dims":null,"amount_basis":null,"itemId":"item-2","quantity":"-1",
          "reason":{"damaged":null},"paidFromAccountId":null,"unitCost":null})",
       R"({"reason":"damaged","quantity":"-1","itemId":"item-2","op":"stock.adjust"})",
       R"(["stock.adjust",null,null,"item-2","-1","damaged",null,null])",
       R"({"op":"stock.adjust","amount_basis":null,"itemId":"item-2","quantity":"-1",)"
       R"("reason":"damaged","paidFromAccountId":null,"unitCost":null})"},
      {R"({"op":"stock.adjust","itemId":"i","quantity":"0","reason":"returned",
          "amount_basis":"inclusive","unitCost":"-0.5"})",
       R"({"unitCost":"-0.5","amount_basis":"inclusive","reason":"returned","quantity":"0",
          "itemId":"i","op":"stock.adjust"})",
       R"(["stock.adjust",null,"inclusive","i","0","returned",null,"-0.5"])",
       R"({"op":"stock.adjust","amount_basis":"inclusive","itemId":"i","quantity":"0",)"
       R"("reason":"returned","paidFromAccountId":null,"unitCost":"-0.5"})"},
  };
  // The direct checks below index into the same array: positions 2, 4 and 5 are the journal with
  // two lines, the bought stock and the damaged stock. A case inserted ahead of them shifts these
  // numbers.
  test_support::expect_forms(cases);

  const auto bought = std::get<StockAdjust>(read_text(cases[4].object).payload);
  EXPECT_EQ(bought.reason, StockAdjustReason::Bought);
  EXPECT_EQ(bought.amount_basis, AmountBasis::Exclusive);
  const auto damaged = std::get<StockAdjust>(read_text(cases[5].object).payload);
  EXPECT_EQ(damaged.reason, StockAdjustReason::Damaged);
  // A null `dims` must become no value at all, not a dims record with three empty members. The
  // written text shows the difference: `dims` is dropped here, while the bought case writes all
  // three members.
  EXPECT_EQ(damaged.dims, std::nullopt);
  const auto journal = std::get<JournalCreate>(read_text(cases[2].object).payload);
  // The amount is held as text, so the sign and both trailing zeros must survive: -250.00 does not
  // become -250.
  EXPECT_EQ(journal.lines.at(1).amount, AmountText{"-250.00"});
}

TEST(StockJournalOperations, DecimalTextsKeepTheirPrecision) {
  // The value is pasted in with no quotes around it, so an edge has to be a complete JSON value,
  // quotes included: `"1.125"` gives `{"itemId":"i","quantity":"1.125"}`. It comes last in the
  // text so the closing brackets can simply follow it.
  test_support::expect_decimal_edges(
      [](const std::string& quantity) {
        return R"({"op":"stock.transfer","fromLocationId":"a","toLocationId":"b","date":"d",)"
               R"("note":"n","lines":[{"itemId":"i","quantity":)" +
               quantity + "}]}";
      },
      test_support::kQuantityEdges);
  test_support::expect_decimal_edges(
      [](const std::string& amount) {
        return R"({"op":"journal.create","date":"d","memo":"m","lines":[{"accountId":"a",)"
               R"("amount":)" +
               amount + "}]}";
      },
      test_support::kAmountEdges);
  // The unit cost takes the amount edges, not the quantity ones, because it is an `AmountText`;
  // the quantity beside it stays at 1.
  test_support::expect_decimal_edges(
      [](const std::string& cost) {
        return R"({"op":"stock.adjust","itemId":"i","quantity":"1","reason":"count",)"
               R"("unitCost":)" +
               cost + "}";
      },
      test_support::kAmountEdges);
}

TEST(StockJournalOperations, RefusalsNameWhatWasWrong) {
  // Declaration order, as the unknown-field error lists the operation's members that way. The cost
  // basis is spelled with an underscore although its neighbours are camel case, so `amountBasis`
  // is refused in the last case.
  const std::vector<std::string> adjust_fields{"dims",   "amount_basis",      "itemId",  "quantity",
                                               "reason", "paidFromAccountId", "unitCost"};
  // The same words in the same order as `kStockAdjustReasonWords`. The match is exact, so `Count`
  // is refused although `count` is known.
  const std::vector<std::string> reasons{"count", "damaged", "bought", "returned"};
  // This prefix and the two below are unfinished objects ending in a comma or an open bracket. A
  // case adds the tail that holds its fault, so what stands ahead of the fault is valid.
  const std::string transfer =
      R"({"op":"stock.transfer","fromLocationId":"a","toLocationId":"b","date":"d",)";
  const std::string journal_line = R"({"op":"journal.create","date":"d","memo":"m","lines":[)";
  const std::string adjust = R"({"op":"stock.adjust","itemId":"i","quantity":"1",)";
  // When several members are missing, the first required one in declared order is named: an
  // adjustment with only `unitCost` reports `itemId`, passing over the optional `dims` and
  // `amount_basis`. A null `note` is a wrong type, not a missing member. Lengths leave out the op,
  // so the journal array with date, memo and lines counts 3, while the bare adjustment array is
  // expected to report 1.
  const RefusedCase cases[] = {
      {transfer + R"("lines":[]})", missing_field("note")},
      {transfer + R"("lines":[],"note":null})", invalid_type("null", "a string")},
      {transfer + R"("lines":null,"note":"n"})", invalid_type("null", "a sequence")},
      {transfer + R"("lines":{},"note":"n"})", invalid_type("map", "a sequence")},
      {transfer + R"("lines":[{"itemId":"i"}],"note":"n"})", missing_field("quantity")},
      {transfer + R"("lines":[{"itemId":"i","quantity":2}],"note":"n"})",
       invalid_type("integer `2`", "a string")},
      {transfer + R"("lines":["i"],"note":"n"})",
       invalid_type(R"(string "i")", "struct AiTransferLine")},
      {transfer + R"("lines":[["i"]],"note":"n"})",
       invalid_length(1, "struct AiTransferLine with 2 elements")},
      {R"({"op":"stock.transfer"})", missing_field("fromLocationId")},
      {R"({"op":"journal.create","date":"d"})", missing_field("memo")},
      {journal_line + R"({}]})", missing_field("accountId")},
      {journal_line + R"({"accountId":"a","amount":"1","debit":"1"}]})",
       unknown_field("debit", {"accountId", "amount", "contactId", "memo", "dims"})},
      {journal_line + R"(["a","1","c","m"]]})",
       invalid_length(4, "struct AiJournalLine with 5 elements")},
      {R"(["journal.create","d","m",[]])",
       invalid_length(3, "struct variant ChangeOperation::JournalCreate with 4 elements")},
      {R"(["stock.adjust"])",
       invalid_length(1, "struct variant ChangeOperation::StockAdjust with 7 elements")},
      {R"({"op":"stock.adjust","unitCost":"1"})", missing_field("itemId")},
      {R"({"op":"stock.adjust","itemId":"i"})", missing_field("quantity")},
      {adjust + R"("reason":"Count"})", unknown_variant("Count", reasons)},
      {adjust + R"("reason":"lost"})", unknown_variant("lost", reasons)},
      {adjust + R"("reason":null})", invalid_type("null", "string or map")},
      {adjust + R"("reason":["count"]})", invalid_type("sequence", "string or map")},
      {adjust + R"("reason":{}})", invalid_value("map", "map with a single key")},
      {adjust + R"("reason":"count","reason":"count"})", duplicate_field("reason")},
      {adjust + R"("reason":"count","amountBasis":"inclusive"})",
       unknown_field("amountBasis", adjust_fields)},
  };
  test_support::expect_refused(cases);
}

}  // namespace
}  // namespace tavoro::changes::stock_journal_test
