/*
 * Pins down how the asset and budget operations are read from JSON and written back, using the
 * shared helpers of the operation tests. The first test takes accepted texts in named and
 * positional form together with the exact bytes expected on writing, the second varies only the
 * cost of an asset, and the third pairs malformed texts with the error expected for them. The
 * cases are literal texts rather than built structs, so a renamed field, a changed table order or
 * a reworded error shows up here.
 */
#include "changes/asset_budget_operations.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "changes/change_operation.hpp"
#include "changes/operation_test_support.hpp"

namespace tavoro::changes::asset_budget_test {
namespace {

using test_support::OperationForms;
using test_support::read_text;
using test_support::RefusedCase;

// A case holds four texts for one operation: the members in declared order, the same members
// shuffled with the null ones left out, the positional array, and the compact text expected on
// writing. The shuffled texts put op first, in the middle or last, because the reader has to hold
// the other members until it knows the operation.
TEST(AssetBudgetOperations, EveryFormReadsAlikeAndWritesItsBytes) {
  // In the Van case branch is null in the first text, absent in the second and null again in the
  // array, and the written text must still spell out "branch":null. An empty optional is therefore
  // accepted when left out of an object but is not dropped on writing. In the array the null is
  // the seventh of eight draft values and keeps the place of branch; without it there would be
  // seven values, a length the reader refuses.
  const OperationForms cases[] = {
      {R"({"op":"asset.create","draft":{"name":"Van","classId":"cls-1",
          "acquisitionDate":"2026-01-05","cost":"-1500.5","residual":"100.00",
          "fundingAccount":"acc-1","branch":null,"notes":"Blue"}})",
       R"({"draft":{"notes":"Blue","fundingAccount":"acc-1","residual":"100.00","cost":"-1500.5",
          "acquisitionDate":"2026-01-05","classId":"cls-1","name":"Van"},"op":"asset.create"})",
       R"(["asset.create",["Van","cls-1","2026-01-05","-1500.5","100.00","acc-1",null,"Blue"]])",
       R"({"op":"asset.create","draft":{"name":"Van","classId":"cls-1",)"
       R"("acquisitionDate":"2026-01-05","cost":"-1500.5","residual":"100.00",)"
       R"("fundingAccount":"acc-1","branch":null,"notes":"Blue"}})"},
      {R"({"op":"asset.create","draft":{"name":"Desk","classId":"c","acquisitionDate":"d",
          "cost":"0","residual":null,"fundingAccount":"f","branch":"br-1","notes":null}})",
       R"({"op":"asset.create","draft":{"branch":"br-1","fundingAccount":"f","cost":"0",
          "acquisitionDate":"d","classId":"c","name":"Desk"}})",
       R"(["asset.create",["Desk","c","d","0",null,"f","br-1",null]])",
       R"({"op":"asset.create","draft":{"name":"Desk","classId":"c","acquisitionDate":"d",)"
       R"("cost":"0","residual":null,"fundingAccount":"f","branch":"br-1","notes":null}})"},
      {R"({"op":"asset.depreciate_period","period":"2026-03","overrides":[
          {"assetId":"a-1","amount":"250.00","note":"Idle"},{"assetId":"a-2","amount":"0","note":""}]})",
       R"({"overrides":[{"note":"Idle","amount":"250.00","assetId":"a-1"},
          {"note":"","assetId":"a-2","amount":"0"}],"period":"2026-03","op":"asset.depreciate_period"})",
       R"(["asset.depreciate_period","2026-03",[["a-1","250.00","Idle"],["a-2","0",""]]])",
       R"({"op":"asset.depreciate_period","period":"2026-03","overrides":[{"assetId":"a-1",)"
       R"("amount":"250.00","note":"Idle"},{"assetId":"a-2","amount":"0","note":""}]})"},
      {R"({"op":"asset.depreciate_period","period":"2026-04","overrides":[]})",
       R"({"overrides":[],"op":"asset.depreciate_period","period":"2026-04"})",
       R"(["asset.depreciate_period","2026-04",[]])",
       R"({"op":"asset.depreciate_period","period":"2026-04","overrides":[]})"},
      // A write-off still carries its proceeds.
      {R"({"op":"asset.dispose","id":"a-1","date":"2026-04-30","proceeds":"0",
          "proceedsAccount":null,"writeOff":true,"note":"Scrapped"})",
       R"({"note":"Scrapped","writeOff":true,"proceeds":"0","date":"2026-04-30","id":"a-1",
          "op":"asset.dispose"})",
       R"(["asset.dispose","a-1","2026-04-30","0",null,true,"Scrapped"])",
       R"({"op":"asset.dispose","id":"a-1","date":"2026-04-30","proceeds":"0",)"
       R"("proceedsAccount":null,"writeOff":true,"note":"Scrapped"})"},
      {R"({"op":"asset.dispose","id":"a-2","date":"d","proceeds":"800.5",
          "proceedsAccount":"acc-9","writeOff":false,"note":""})",
       R"({"writeOff":false,"proceedsAccount":"acc-9","op":"asset.dispose","note":"",
          "proceeds":"800.5","id":"a-2","date":"d"})",
       R"(["asset.dispose","a-2","d","800.5","acc-9",false,""])",
       R"({"op":"asset.dispose","id":"a-2","date":"d","proceeds":"800.5",)"
       R"("proceedsAccount":"acc-9","writeOff":false,"note":""})"},
      {R"({"op":"asset.transfer","id":"a-1","date":"2026-05-01","branch":"br-2",
          "note":"To \"east\"\t/"})",
       R"({"branch":"br-2","note":"To \"east\"\t/","op":"asset.transfer","date":"2026-05-01",
          "id":"a-1"})",
       R"(["asset.transfer","a-1","2026-05-01","br-2","To \"east\"\t/"])",
       R"({"op":"asset.transfer","id":"a-1","date":"2026-05-01","branch":"br-2",)"
       R"("note":"To \"east\"\t/"})"},
      {R"({"op":"budget.save","draft":{"id":null,"name":"FY26","year":2026,"lines":[
          {"accountId":"acc-4","month":"2026-01","branch":"br-1","amount":"1200.00"},
          {"accountId":"acc-5","month":"2026-02","branch":null,"amount":"-3"}],"note":null}})",
       R"({"draft":{"lines":[{"amount":"1200.00","branch":"br-1","month":"2026-01",
          "accountId":"acc-4"},{"amount":"-3","month":"2026-02","accountId":"acc-5"}],
          "year":2026,"name":"FY26"},"op":"budget.save"})",
       R"(["budget.save",[null,"FY26",2026,[["acc-4","2026-01","br-1","1200.00"],
          ["acc-5","2026-02",null,"-3"]],null]])",
       R"({"op":"budget.save","draft":{"id":null,"name":"FY26","year":2026,"lines":[)"
       R"({"accountId":"acc-4","month":"2026-01","branch":"br-1","amount":"1200.00"},)"
       R"({"accountId":"acc-5","month":"2026-02","branch":null,"amount":"-3"}],"note":null}})"},
      {R"({"op":"budget.save","draft":{"id":"bud-1","name":"Old","year":-1,"lines":[],
          "note":"Kept"}})",
       R"({"draft":{"note":"Kept","lines":[],"year":-1,"name":"Old","id":"bud-1"},
          "op":"budget.save"})",
       R"(["budget.save",["bud-1","Old",-1,[],"Kept"]])",
       R"({"op":"budget.save","draft":{"id":"bud-1","name":"Old","year":-1,"lines":[],)"
       R"("note":"Kept"}})"},
  };
  // Amounts must come back as they were sent: -1500.5 gains no second decimal and 100.00 loses
  // none. The transfer note holds JSON escapes inside a raw string, so its quotes and tab must be
  // escaped again on writing while the slash stays bare.
  test_support::expect_forms(cases);

  // The lookups go by position: index 4 is the write-off and index 8 the budget bud-1. A case
  // inserted before either one shifts them, and std::get throws if the operation found there is of
  // another type, so add new cases at the end.
  const auto dispose = std::get<AssetDispose>(read_text(cases[4].object).payload);
  EXPECT_EQ(dispose.proceeds, AmountText{"0"});
  // A JSON null has to arrive as no value, not as an empty text.
  EXPECT_EQ(dispose.proceeds_account, std::nullopt);
  // The struct defaults this flag to false, so the check fails if the member is accepted but never
  // stored.
  EXPECT_TRUE(dispose.write_off);
  const auto budget = std::get<BudgetSave>(read_text(cases[8].object).payload).draft;
  // A negative year passes because the reader checks only that the number fits its type, not that
  // it is a sensible year.
  EXPECT_EQ(budget.year, -1);
  // Comparing an optional with a text is true only when a value is present and equal, so this also
  // proves that the id was set.
  EXPECT_EQ(budget.id, "bud-1");
}

TEST(AssetBudgetOperations, AmountTextsKeepTheirPrecision) {
  // The values to try come from kAmountEdges, and the lambda only builds a complete operation
  // around each cost it is given.
  test_support::expect_decimal_edges(
      [](const std::string& cost) {
        // The cost is spliced in without quotes, so the argument must already be a whole JSON
        // value, with its own quotes if it is a string. The optional residual, branch and notes
        // are left out, which keeps the cost the only thing that varies.
        return R"({"op":"asset.create","draft":{"name":"n","classId":"c","acquisitionDate":"d",)"
               R"("cost":)" +
               cost + R"(,"fundingAccount":"f"}})";
      },
      test_support::kAmountEdges);
}

// Where a text has several faults, the expected error shows which one is met first. An unknown
// member wins over missing ones: a draft with just name and note is refused for note, although
// classId is absent too. Among missing members the first in table order is named, so a disposal
// lacking both date and note reports date. Optional members are passed over, which is why a draft
// ending at cost reports fundingAccount and not residual.
TEST(AssetBudgetOperations, RefusalsNameWhatWasWrong) {
  // The expected error carries the accepted names in table order, so a field added to the transfer
  // or draft table has to be added to these lists as well.
  const std::vector<std::string> transfer_fields{"id", "date", "branch", "note"};
  // These are the names inside the draft. A note placed beside the draft instead is checked
  // against the operation's own fields, where draft is the only accepted name.
  const std::vector<std::string> draft_fields{"name",   "classId",  "acquisitionDate",
                                              "cost",   "residual", "fundingAccount",
                                              "branch", "notes"};
  // This and the next three texts are left open on purpose, and a case appends the rest with the
  // closing brackets. Here the text stops after the proceeds and a comma, so a case adds the
  // remaining members and one brace.
  const std::string dispose = R"({"op":"asset.dispose","id":"a","date":"d","proceeds":"1",)";
  // Stops right after the colon of year, so a case supplies the value and two braces. The values
  // 2147483648 and -2147483649 lie one step outside the 32-bit range and give an invalid value,
  // while "2026" and 2026.5 are refused for their type.
  const std::string budget = R"({"op":"budget.save","draft":{"name":"B","lines":[],"year":)";
  // Opens the lines list as well, so a case ends with a bracket and two braces. The line with
  // 1.005 is complete and correctly typed, and it fails only on the decimal form of its amount.
  const std::string line = R"({"op":"budget.save","draft":{"name":"B","year":1,"lines":[)";
  const std::string depreciate = R"({"op":"asset.depreciate_period","period":"p",)";
  // Lengths count the values after the operation's word: ["asset.dispose","a","d","1",null,true]
  // has five of the six needed, and ["budget.save"] has none of one. A nested array is counted by
  // itself, so a draft with seven or nine values is measured against the eight of AiAssetDraft and
  // not against the operation.
  const RefusedCase cases[] = {
      {R"({"op":"asset.transfer","id":"a","date":"d","branchId":"b","note":"n"})",
       unknown_field("branchId", transfer_fields)},
      {R"({"op":"asset.transfer","id":"a","date":"d","branch":"b"})", missing_field("note")},
      {R"({"op":"asset.transfer","id":"a","date":"d","branch":"b","note":null})",
       invalid_type("null", "a string")},
      {R"({"op":"asset.create","draft":{"name":"n","note":"x"}})",
       unknown_field("note", draft_fields)},
      {R"({"op":"asset.create","draft":["n","c","d","1",null,"f",null,null],"note":"x"})",
       unknown_field("note", {"draft"})},
      {R"({"op":"asset.create","draft":{"name":"n","name":"m"}})", duplicate_field("name")},
      {R"({"op":"budget.save","draft":[null,"B",1,[],null],"draft":[null,"B",1,[],null]})",
       duplicate_field("draft")},
      {R"({"op":"asset.create"})", missing_field("draft")},
      {R"({"op":"asset.create","draft":{"name":"n","classId":"c","acquisitionDate":"d",
          "cost":"1"}})",
       missing_field("fundingAccount")},
      {dispose + R"("note":"n"})", missing_field("writeOff")},
      {dispose + R"("writeOff":null,"note":"n"})", invalid_type("null", "a boolean")},
      {dispose + R"("writeOff":"true","note":"n"})", invalid_type(R"(string "true")", "a boolean")},
      {R"({"op":"asset.dispose","id":"a","proceeds":"1","writeOff":true})", missing_field("date")},
      {R"({"op":"asset.dispose","id":"a","date":"d","proceeds":0,"writeOff":true,"note":"n"})",
       invalid_type("integer `0`", "a string")},
      {R"({"op":"asset.depreciate_period","period":"p"})", missing_field("overrides")},
      {depreciate + R"("overrides":null})", invalid_type("null", "a sequence")},
      {depreciate + R"("overrides":[{"assetId":"a","amount":"1"}]})", missing_field("note")},
      {depreciate + R"("overrides":["a"]})",
       invalid_type(R"(string "a")", "struct AiDepreciationOverride")},
      {depreciate + R"("overrides":[["a","1"]]})",
       invalid_length(2, "struct AiDepreciationOverride with 3 elements")},
      {R"(["asset.create",["n","c","d","1",null,"f",null]])",
       invalid_length(7, "struct AiAssetDraft with 8 elements")},
      {R"(["asset.create",["n","c","d","1",null,"f",null,null,null]])",
       invalid_length(9, "struct AiAssetDraft with 8 elements")},
      {R"(["asset.dispose","a","d","1",null,true])",
       invalid_length(5, "struct variant ChangeOperation::AssetDispose with 6 elements")},
      {R"(["budget.save"])",
       invalid_length(0, "struct variant ChangeOperation::BudgetSave with 1 element")},
      {R"(["budget.save",[null,"B",1,[]]])",
       invalid_length(4, "struct AiBudgetDraft with 5 elements")},
      {budget + R"("2026"}})", invalid_type(R"(string "2026")", "i32")},
      {budget + R"(2026.5}})", invalid_type("floating point `2026.5`", "i32")},
      {budget + R"(null}})", invalid_type("null", "i32")},
      {budget + R"(2147483648}})", invalid_value("integer `2147483648`", "i32")},
      {budget + R"(-2147483649}})", invalid_value("integer `-2147483649`", "i32")},
      {R"({"op":"budget.save","draft":null})", invalid_type("null", "struct AiBudgetDraft")},
      {R"({"op":"asset.create","draft":"Van"})",
       invalid_type(R"(string "Van")", "struct AiAssetDraft")},
      {R"({"op":"budget.save","draft":{"name":"B","year":1,"lines":{}}})",
       invalid_type("map", "a sequence")},
      {R"({"op":"budget.save","draft":{"name":"B","year":1,"lines":null}})",
       invalid_type("null", "a sequence")},
      {line + R"("x"]}})", invalid_type(R"(string "x")", "struct AiBudgetLine")},
      {line + R"({"accountId":"a","month":1,"amount":"1"}]}})",
       invalid_type("integer `1`", "a string")},
      {line + R"({"accountId":"a","month":"m"}]}})", missing_field("amount")},
      {line + R"({"accountId":"a","month":"m","branchId":"b","amount":"1"}]}})",
       unknown_field("branchId", {"accountId", "month", "branch", "amount"})},
      {line + R"(["a","m",null,"1.005"]]}})", read_message(test_support::kDecimalForm)},
  };
  // Nothing is converted to make a value fit: "true" is not a boolean, the number 0 is not an
  // amount, and null does not stand for an empty list or for the default of a required field.
  test_support::expect_refused(cases);
}

}  // namespace
}  // namespace tavoro::changes::asset_budget_test
