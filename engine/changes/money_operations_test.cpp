/*
 * Checks that the bookkeeping operations, from categorise to rule.create, read from JSON and write
 * back as expected. The first test sends its cases through expect_forms, which reads an object, a
 * reordered object and an array, requires equal records from the three, and compares the compact
 * text byte for byte. The second puts edge amounts into the three operations that carry one. The
 * third pairs malformed texts with the exact ReadError each must give. The tests share no mutable
 * state, so their order does not matter, but the first also picks a case by index.
 */
#include "changes/money_operations.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "changes/change_operation.hpp"
#include "changes/operation_test_support.hpp"

namespace tavoro::changes::money_test {
namespace {

using test_support::OperationForms;
using test_support::read_text;
using test_support::RefusedCase;

// The rule skips members it does not know, even repeated ones.
const std::string kCategoriseWithRule =
    R"({"op":"categorise","transactionIds":["t1","t2"],"categoryId":"acc-7",
        "alsoCreateRule":{"match":"POWER CO*","weekly":true}})";

// A word field has two spellings here. It is either the plain word or a map whose single key is
// that word, with null or an empty object as the value, so "out" and {"out":{}} read as the same
// direction. The shuffled texts use the map spelling and the compact text always holds the plain
// word.
TEST(MoneyOperations, EveryFormReadsAlikeAndWritesItsBytes) {
  // Empty fields are not all written alike. A null dims, contactId, alsoCreateRule or split-part
  // details is left out of the compact text, while a null amount_basis, or a null inside dims, is
  // written as null. For example, dims of {"projectId":"p1"} comes back with branchId and
  // departmentId as null before projectId. The compact strings also fix the member order, so
  // reordering a field table breaks them, and the array forms too.
  const OperationForms cases[] = {
      {kCategoriseWithRule,
       R"({"alsoCreateRule":{"note":[1],"match":"POWER CO*","note":{}},"categoryId":"acc-7",
          "transactionIds":["t1","t2"],"op":"categorise"})",
       R"(["categorise",["t1","t2"],"acc-7",["POWER CO*"]])",
       R"({"op":"categorise","transactionIds":["t1","t2"],"categoryId":"acc-7",)"
       R"("alsoCreateRule":{"match":"POWER CO*"}})"},
      {R"({"op":"categorise","transactionIds":[],"categoryId":"c","alsoCreateRule":null})",
       R"({"categoryId":"c","transactionIds":[],"op":"categorise"})", R"(["categorise",[],"c"])",
       R"({"op":"categorise","transactionIds":[],"categoryId":"c"})"},
      {R"({"op":"transaction.create","dims":{"projectId":"p1"},"amount_basis":"exclusive",
          "date":"2026-01-05","accountId":"bank-1","amount":"-12.5","direction":"out",
          "categoryId":"acc-9","details":"Fuel \"diesel\"","contactId":"c-1"})",
       R"({"contactId":"c-1","details":"Fuel \"diesel\"","categoryId":"acc-9",
          "direction":{"out":{}},"amount":"-12.5","accountId":"bank-1","date":"2026-01-05",
          "amount_basis":{"exclusive":null},"dims":[null,null,"p1"],"op":"transaction.create"})",
       R"(["transaction.create",{"projectId":"p1"},"exclusive","2026-01-05","bank-1","-12.5",
          "out","acc-9","Fuel \"diesel\"","c-1"])",
       R"({"op":"transaction.create","dims":{"branchId":null,"departmentId":null,)"
       R"("projectId":"p1"},"amount_basis":"exclusive","date":"2026-01-05",)"
       R"("accountId":"bank-1","amount":"-12.5","direction":"out","categoryId":"acc-9",)"
       R"("details":"Fuel \"diesel\"","contactId":"c-1"})"},
      // The array may end before contactId, but dims needs its element.
      {R"({"op":"transaction.create","dims":null,"amount_basis":null,"date":"d","accountId":"a",
          "amount":"100","direction":"in","categoryId":"c","details":"Sale","contactId":null})",
       R"({"details":"Sale","categoryId":"c","direction":{"in":null},"amount":"100",
          "accountId":"a","date":"d","op":"transaction.create"})",
       R"(["transaction.create",null,null,"d","a","100","in","c","Sale"])",
       R"({"op":"transaction.create","amount_basis":null,"date":"d","accountId":"a",)"
       R"("amount":"100","direction":"in","categoryId":"c","details":"Sale"})"},
      {R"({"op":"transaction.update","amount_basis":"inclusive","id":"t1","patch":{
          "dims":{"branchId":"b"},"date":"d2","categoryId":"c2","details":"New","contactId":"k",
          "amount":"5.05"}})",
       R"({"patch":{"amount":"5.05","contactId":"k","details":"New","categoryId":"c2",
          "date":"d2","dims":{"branchId":"b"}},"id":"t1","amount_basis":"inclusive",
          "op":"transaction.update"})",
       R"(["transaction.update","inclusive","t1",[["b",null,null],"d2","c2","New","k","5.05"]])",
       R"({"op":"transaction.update","amount_basis":"inclusive","id":"t1","patch":{"dims":{)"
       R"("branchId":"b","departmentId":null,"projectId":null},"date":"d2","categoryId":"c2",)"
       R"("details":"New","contactId":"k","amount":"5.05"}})"},
      // A patch cannot clear a field: null proposes nothing.
      {R"({"op":"transaction.update","amount_basis":null,"id":"t1","patch":{"date":null}})",
       R"({"patch":{},"id":"t1","op":"transaction.update"})",
       R"(["transaction.update",null,"t1",[]])",
       R"({"op":"transaction.update","amount_basis":null,"id":"t1","patch":{}})"},
      {R"({"op":"transaction.update","amount_basis":null,"id":"t1","patch":{"details":"Kept"}})",
       R"({"op":"transaction.update","id":"t1","patch":{"details":"Kept","amount":null}})",
       R"(["transaction.update",null,"t1",[null,null,null,"Kept"]])",
       R"({"op":"transaction.update","amount_basis":null,"id":"t1","patch":{"details":"Kept"}})"},
      {R"({"op":"transaction.void","id":"t1","reason":"Duplicate"})",
       R"({"reason":"Duplicate","id":"t1","op":"transaction.void"})",
       R"(["transaction.void","t1","Duplicate"])",
       R"({"op":"transaction.void","id":"t1","reason":"Duplicate"})"},
      {R"({"op":"transaction.split","amount_basis":"exclusive","id":"t1","parts":[
          {"dims":{"departmentId":"d"},"amount":"60","categoryId":"c1","details":"Rent"},
          {"amount":"40.00","categoryId":"c2","details":null}]})",
       R"({"parts":[{"details":"Rent","categoryId":"c1","amount":"60","dims":[null,"d",null]},
          {"categoryId":"c2","amount":"40.00"}],"id":"t1","op":"transaction.split",
          "amount_basis":"exclusive"})",
       R"(["transaction.split","exclusive","t1",[[[null,"d",null],"60","c1","Rent"],
          [null,"40.00","c2"]]])",
       R"({"op":"transaction.split","amount_basis":"exclusive","id":"t1","parts":[{"dims":{)"
       R"("branchId":null,"departmentId":"d","projectId":null},"amount":"60","categoryId":"c1",)"
       R"("details":"Rent"},{"amount":"40.00","categoryId":"c2"}]})"},
      {R"({"op":"transaction.split","amount_basis":null,"id":"t","parts":[]})",
       R"({"parts":[],"id":"t","op":"transaction.split"})", R"(["transaction.split",null,"t",[]])",
       R"({"op":"transaction.split","amount_basis":null,"id":"t","parts":[]})"},
      {R"({"op":"transfer.pair","outId":"s1","inId":"s2"})",
       R"({"inId":"s2","outId":"s1","op":"transfer.pair"})", R"(["transfer.pair","s1","s2"])",
       R"({"op":"transfer.pair","outId":"s1","inId":"s2"})"},
      {R"({"op":"rule.create","match":"Safaricom*","categoryId":"acc-3"})",
       R"({"categoryId":"acc-3","match":"Safaricom*","op":"rule.create"})",
       R"(["rule.create","Safaricom*","acc-3"])",
       R"({"op":"rule.create","match":"Safaricom*","categoryId":"acc-3"})"},
  };
  // A text that cannot be parsed into a tree ends this call early, because ASSERT_TRUE returns
  // only from the helper. The checks below still run.
  test_support::expect_forms(cases);

  // Comparing forms only proves that they agree with each other. The checks from here on look at
  // the record itself, so a reader that dropped the same member from all the forms would still be
  // caught.
  const auto categorise = std::get<Categorise>(read_text(kCategoriseWithRule).payload);
  EXPECT_EQ(categorise.transaction_ids, (std::vector<std::string>{"t1", "t2"}));
  // The input rule also has "weekly":true, which leaves no trace in the record. This struct
  // tolerates unknown members, unlike transaction.create, whose unknown members are refused in the
  // last test.
  EXPECT_EQ(categorise.also_create_rule,
            ChangeOperationCategoriseAlsoCreateRule{.match = "POWER CO*"});
  // Index 2 is the first transaction.create case, after the two categorise cases. Inserting or
  // moving a case before it makes std::get throw std::bad_variant_access if another operation
  // lands there, so keep the index and the table in step.
  const auto created = std::get<TransactionCreate>(read_text(cases[2].object).payload);
  EXPECT_EQ(created.direction, MoneyDirection::Out);
  // The amount stays as text: "-12.5" is neither padded to "-12.50" nor turned into a number, and
  // its sign is kept even though direction is a separate field.
  EXPECT_EQ(created.amount, AmountText{"-12.5"});
}

TEST(MoneyOperations, AmountTextsKeepTheirPrecision) {
  // Each builder takes a complete JSON value, quotes included, and puts it in unquoted. That lets
  // the helper pass "\"0\"" as a string and 1.5 as a bare number through the same builder. Adding
  // quotes here would make the number case a string and break the quoted ones.
  const std::function<std::string(const std::string&)> amounts[] = {
      [](const std::string& amount) {
        return R"({"op":"transaction.create","date":"d","accountId":"a","amount":)" + amount +
               R"(,"direction":"in","categoryId":"c","details":"x"})";
      },
      [](const std::string& amount) {
        // The patch holds nothing but the amount, which works because every patch field may be
        // absent.
        return R"({"op":"transaction.update","id":"t","patch":{"amount":)" + amount + "}}";
      },
      [](const std::string& amount) {
        // The categoryId comes before the amount here, although parts are written with the amount
        // first. The helper only searches the written text for a colon followed by the quoted
        // amount, so the position does not matter.
        return R"({"op":"transaction.split","id":"t","parts":[{"categoryId":"c","amount":)" +
               amount + "}]}";
      },
  };
  for (const auto& with_amount : amounts) {
    // With 13 integer digits and 2 decimals allowed, "1234567890123.45" passes, while
    // "12345678901234" has 14 digits and "1.234" has 3 decimals, so both are refused. Each builder
    // is run on 4 accepted texts, 6 refused ones and a bare 1.5, which must fail as a wrong type
    // rather than as a bad decimal. A failed assertion inside the helper ends that call only, and
    // the loop goes on to the next builder.
    test_support::expect_decimal_edges(with_amount, test_support::kAmountEdges);
  }
}

TEST(MoneyOperations, RefusalsNameWhatWasWrong) {
  // These are the names an unknown-field error offers, in the order of the array form and the
  // compact text. The op tag is not among them. Note that amount_basis is spelled with an
  // underscore beside camelCase names, and one case checks that "amountBasis" is refused.
  const std::vector<std::string> create_fields{"dims",       "amount_basis", "date",
                                               "accountId",  "amount",       "direction",
                                               "categoryId", "details",      "contactId"};
  // The patch has its own order, with amount last rather than in the middle as in
  // transaction.create, so the two lists cannot be shared.
  const std::vector<std::string> patch_fields{"dims",    "date",      "categoryId",
                                              "details", "contactId", "amount"};
  // This prefix and the three after it are deliberately unclosed JSON. Each case appends the value
  // under test and then the braces that close the text, so "null}" gives a null transactionIds and
  // ends the object.
  const std::string categorise = R"({"op":"categorise","categoryId":"c","transactionIds":)";
  const std::string rule = R"({"op":"categorise","transactionIds":[],"categoryId":"c",)"
                           R"("alsoCreateRule":)";
  // Everything required is present except direction, and the text ends in a comma, so a case has
  // to supply direction itself. The optional dims and amount_basis are left out so that cases can
  // add them, while details is already there, which is why adding it again gives a duplicate.
  const std::string create = R"({"op":"transaction.create","date":"d","accountId":"a",)"
                             R"("amount":"1","categoryId":"c","details":"x",)";
  const std::string split = R"({"op":"transaction.split","id":"t","parts":)";
  // Array lengths in these errors do not count the op tag. For a short array the number is the
  // position of the first field that must have an element: ["transaction.create"] gives 1, not 0,
  // because dims at position 0 may be absent and amount_basis at position 1 may not. For a long
  // array it is the full count, as with 7 nulls against a patch of 6. When several fields are
  // missing from an object, the first in field order is named, so a create without date and
  // details reports date.
  const RefusedCase cases[] = {
      {categorise + "null}", invalid_type("null", "a sequence")},
      {categorise + R"("t1"})", invalid_type(R"(string "t1")", "a sequence")},
      {categorise + R"(["t1",5]})", invalid_type("integer `5`", "a string")},
      {R"({"op":"categorise","transactionIds":[]})", missing_field("categoryId")},
      {rule + "{}}", missing_field("match")},
      {rule + R"("x"})",
       invalid_type(R"(string "x")", "struct ChangeOperationCategoriseAlsoCreateRule")},
      {rule + R"({"match":"a","match":"b"}})", duplicate_field("match")},
      {rule + R"({"match":5}})", invalid_type("integer `5`", "a string")},
      {rule + "[]}",
       invalid_length(0, "struct ChangeOperationCategoriseAlsoCreateRule with 1 element")},
      {rule + R"(["a","b"]})",
       invalid_length(2, "struct ChangeOperationCategoriseAlsoCreateRule with 1 element")},
      {create + R"("amountBasis":"inclusive","direction":"in"})",
       unknown_field("amountBasis", create_fields)},
      {create + R"("direction":null})", invalid_type("null", "string or map")},
      {create + R"("direction":"IN"})", unknown_variant("IN", {"in", "out"})},
      {create + R"("direction":{"in":null,"out":null}})",
       invalid_value("map", "map with a single key")},
      {create + R"("direction":"in","dims":{"branch":"b"}})",
       unknown_field("branch", {"branchId", "departmentId", "projectId"})},
      {create + R"("direction":"in","amount_basis":"gross"})",
       unknown_variant("gross", {"inclusive", "exclusive"})},
      {create + R"("direction":"in","details":"y"})", duplicate_field("details")},
      {R"({"op":"transaction.create","accountId":"a","amount":"1","direction":"in",
          "categoryId":"c"})",
       missing_field("date")},
      {R"({"op":"transaction.create","date":"d","accountId":"a","amount":"1","direction":"in",
          "categoryId":"c"})",
       missing_field("details")},
      {R"(["transaction.create",null,null,"d","a","1","in","c"])",
       invalid_length(7, "struct variant ChangeOperation::TransactionCreate with 9 elements")},
      {R"(["transaction.create"])",
       invalid_length(1, "struct variant ChangeOperation::TransactionCreate with 9 elements")},
      {R"({"op":"transaction.update","id":"t","patch":{"reason":"r"}})",
       unknown_field("reason", patch_fields)},
      {R"({"op":"transaction.update","id":"t","patch":null})",
       invalid_type("null", "struct ChangeOperationTransactionUpdatePatch")},
      {R"({"op":"transaction.update","id":"t"})", missing_field("patch")},
      {R"({"op":"transaction.update","id":"t","patch":[null,null,null,null,null,null,null]})",
       invalid_length(7, "struct ChangeOperationTransactionUpdatePatch with 6 elements")},
      {R"(["transaction.update",null,"t"])",
       invalid_length(2, "struct variant ChangeOperation::TransactionUpdate with 3 elements")},
      {split + "{}}", invalid_type("map", "a sequence")},
      {split + R"([{"categoryId":"c"}]})", missing_field("amount")},
      {split + R"([{"amount":"1","categoryId":"c","memo":"m"}]})",
       unknown_field("memo", {"dims", "amount", "categoryId", "details"})},
      {split + "[[]]}",
       invalid_length(1, "struct ChangeOperationTransactionSplitPartsItem with 4 elements")},
      {split + R"([[null,"1"]]})",
       invalid_length(2, "struct ChangeOperationTransactionSplitPartsItem with 4 elements")},
      {split + R"(["1"]})",
       invalid_type(R"(string "1")", "struct ChangeOperationTransactionSplitPartsItem")},
      {R"({"op":"transaction.split","id":"t"})", missing_field("parts")},
      {R"({"op":"transaction.void","id":"t"})", missing_field("reason")},
      {R"({"op":"transaction.void","id":"t","reason":null})", invalid_type("null", "a string")},
      {R"({"op":"transfer.pair","outId":"a","inId":"b","amount":"1"})",
       unknown_field("amount", {"outId", "inId"})},
      {R"(["transfer.pair","a"])",
       invalid_length(1, "struct variant ChangeOperation::TransferPair with 2 elements")},
      {R"({"op":"rule.create","match":"a","match":"b","categoryId":"c"})",
       duplicate_field("match")},
      {R"({"op":"rule.create","match":"a"})", missing_field("categoryId")},
  };
  // The helper stops at the first text that is wrongly accepted, since there is no error to
  // compare, but a wrong error is reported and the remaining cases still run.
  test_support::expect_refused(cases);
}

}  // namespace
}  // namespace tavoro::changes::money_test
