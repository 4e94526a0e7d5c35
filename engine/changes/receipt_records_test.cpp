/*
 * Checks the stored receipt's reader and writers against one full compact text. Most tests replace
 * a piece of that text, read the result and compare either the record or the exact error message.
 * The fixture is shared, so a change to it can break the pieces the edits look for, the
 * byte-for-byte comparisons and the column number expected for trailing text.
 */
#include "changes/receipt_records.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "changes/compact_text.hpp"
#include "changes/json_text.hpp"
#include "changes/testing/text_edits.hpp"

namespace tavoro::changes {
namespace receipt_test {

// Every member of the stored receipt, each undo variant and a guard.
constexpr std::string_view kAppliedText =
    R"({"public_receipt":{"created":[{"table":"invoices","id":"inv-1","step":0,"itemId":null,)"
    R"("quantityMilli":null,"entryId":"je-1","submissionId":null,"date":"2026-03-01"}],)"
    R"("documents":[{"id":"inv-1","kind":"invoice","handle":"INV-0001","status":"issued",)"
    R"("total":116000,"balanceAfter":null}],"entryIds":["je-1"],"balancesAfter":[{)"
    R"("accountId":"1100","amount":-116000,"asAt":"2026-03-01"}]},"results":[{"id":"inv-1"},)"
    R"(-2,0.5],"created":[{"table":"stock_moves","id":"sm-1","step":1,"itemId":"it-1",)"
    R"("quantityMilli":-9223372036854775808,"entryId":null,"submissionId":"sub-1",)"
    R"("date":null}],"undo":[{"Created":{"step":0,"table":"invoices","method":"voidInvoice"}},)"
    R"({"Restore":{"step":{"method":"setNote","args":[{"a":1,"b":[]}]},"guard_method":"getNote",)"
    R"("guard_args":[]}},{"StockDelta":{"step":1}},{"NotUndone":{"reason":"Sent to the tax )"
    R"(office."}}],"undo_groups":[[0],[1,2,3],[]],"guards":[{"method":"listInvoices",)"
    R"("args":[{"status":"issued"}],"expected":null,"selection":[]}],"after_effects":[{)"
    R"("documentId":"inv-1","kind":"invoice","state":"signed"}]})";

// Starts from an empty string because the writer appends.
std::string written(const Applied& applied) {
  std::string out;
  write_applied_json(out, applied);
  return out;
}

// Changing one piece of a text that otherwise reads means that an error comes from the edit alone.
std::string edited_receipt(std::string_view from, std::string_view to) {
  return testing::edited(std::string(kAppliedText), from, to);
}

TEST(ReceiptRecords, StoredReceiptReadsAndWritesBackByteForByte) {
  const auto applied = read_applied(kAppliedText);
  ASSERT_TRUE(applied.has_value()) << describe(applied.error());
  // Equality of bytes holds only because the fixture is already compact, lists members in table
  // order and spells out each none as null.
  EXPECT_EQ(written(*applied), kAppliedText);
  // The lowest 64-bit value shows that the quantity keeps its full integer range and is not held
  // to the limit on money amounts.
  EXPECT_EQ(applied->created.front().quantity_milli, INT64_MIN);
  EXPECT_EQ(applied->public_receipt.documents.front().balance_after, std::nullopt);
  // Entry 1 is the second undo entry. std::get throws if it holds another variant, which also
  // fails the test.
  const auto& restore = std::get<Undo::Restore>(applied->undo[1].entry);
  EXPECT_EQ(restore.step.method, "setNote");
  // A guard's `expected` may be the JSON value null, which is not the same as absent: leaving the
  // member out is an error in the cases below.
  EXPECT_TRUE(applied->guards.front().expected.is_null());

  // Spaced, shuffled and positional forms read to the same receipt.
  const std::string sorted = tree_text(read_value_tree(kAppliedText).value());
  // A value tree sorts its members by name, so this text has another member order than the
  // fixture. White space is accepted on both sides.
  EXPECT_EQ(read_applied(" \n" + sorted + " \t"), applied);
  // The payload of an undo variant may also be the array of its fields, here a single reason.
  EXPECT_EQ(read_applied(edited_receipt(R"({"NotUndone":{"reason":"Sent to the tax office."}})",
                                        R"({"NotUndone":["Sent to the tax office."]})")),
            applied);
}

// The interface's trees: each object's members sorted by name.
TEST(ReceiptRecords, PublicReceiptAndAfterEffectsAsValueTrees) {
  const Applied applied = read_applied(kAppliedText).value();
  EXPECT_EQ(tree_text(ai_after_effects_to_value(applied.after_effects)),
            R"([{"documentId":"inv-1","kind":"invoice","state":"signed"}])");
  const std::string receipt = tree_text(ai_receipt_to_value(applied.public_receipt));
  // `balancesAfter` sorts before `created`, `documents` and `entryIds`, so it opens the tree
  // although the table lists it last.
  EXPECT_TRUE(receipt.starts_with(R"({"balancesAfter":[{"accountId":"1100","amount":-116000,)"))
      << receipt;
  // Sorting reaches nested records too: `date` leads here, while the text form begins with
  // `table`.
  EXPECT_NE(receipt.find(R"({"date":"2026-03-01","entryId":"je-1","id":"inv-1","itemId":null,)"),
            std::string::npos)
      << receipt;
}

struct ReceiptEdit {
  std::string_view from;
  std::string_view to;
  std::string error;  // empty: reads
};

TEST(ReceiptRecords, EdgeValuesReadOrFailWithTheirFault) {
  // The pairs around a limit show where it lies: 9007199254740991 reads as an amount and one more
  // does not; 9223372036854775808 is one above the largest signed 64-bit quantity. In the balance
  // cases two elements leave the third field without a value, while four fill all three fields and
  // leave one over. The last case gives `public_receipt` a string and moves the old object under
  // `was`, an unknown name that is skipped, so the only fault left is the string.
  const ReceiptEdit cases[] = {
      {R"("total":116000)", R"("total":9007199254740991)", ""},
      {R"("total":116000)", R"("total":9007199254740992)",
       "Amount must be a safe integer of minor units"},
      {R"("total":116000)", R"("total":12.5)",
       "invalid type: floating point `12.5`, expected an integer"},
      {R"("total":116000,"balanceAfter":null)", R"("total":116000)", ""},
      {R"("quantityMilli":-9223372036854775808)", R"("quantityMilli":9223372036854775808)",
       "invalid value: integer `9223372036854775808`, expected an integer"},
      {R"("id":"sm-1","step":1)", R"("id":"sm-1","step":-1)",
       "invalid value: integer `-1`, expected a whole number not below zero"},
      {R"("entryIds":["je-1"],)", R"("entryIds":["je-1"],"extra":[[]],)", ""},
      {R"("entryIds":["je-1"],)", "", "missing field `entryIds`"},
      {R"({"StockDelta":{"step":1}})", R"("NotUndone")",
       "invalid type: unit variant, expected struct variant"},
      {R"({"StockDelta":{"step":1}})", R"("Removed")",
       "unknown variant `Removed`, expected one of `Created`, `Restore`, `StockDelta`, "
       "`NotUndone`"},
      {R"({"StockDelta":{"step":1}})", R"({"created":{"step":1}})",
       "unknown variant `created`, expected one of `Created`, `Restore`, `StockDelta`, "
       "`NotUndone`"},
      {R"({"StockDelta":{"step":1}})", R"({"StockDelta":{"step":1},"NotUndone":{"reason":"r"}})",
       "invalid value: map, expected map with a single key"},
      {R"({"StockDelta":{"step":1}})", "{}", "invalid value: map, expected map with a single key"},
      {R"({"StockDelta":{"step":1}})", "3", "invalid type: integer `3`, expected enum Undo"},
      {R"({"StockDelta":{"step":1}})", R"({"StockDelta":[]})",
       "invalid length 0, expected struct variant Undo::StockDelta with 1 element"},
      {R"({"StockDelta":{"step":1}})", R"({"StockDelta":"1"})",
       "invalid type: string \"1\", expected struct variant Undo::StockDelta"},
      {R"({"reason":"Sent to the tax office."})", "{}", "missing field `reason`"},
      {R"("step":{"method":"setNote","args":[{"a":1,"b":[]}]})", R"("step":3)",
       "invalid type: integer `3`, expected struct Step"},
      {R"("expected":null,)", "", "missing field `expected`"},
      {R"("expected":null,)", R"("expected":null,"expected":1,)", "duplicate field `expected`"},
      {R"("undo_groups":[[0],[1,2,3],[]])", R"("undo_groups":[])", ""},
      {R"("undo_groups":[[0],[1,2,3],[]])", R"("undo_groups":[[]])", ""},
      {R"("undo_groups":[[0],[1,2,3],[]])", R"("undo_groups":[[0],"1"])",
       "invalid type: string \"1\", expected a sequence"},
      {R"("entryIds":["je-1"])", R"("entryIds":"je-1")",
       "invalid type: string \"je-1\", expected a sequence"},
      {R"({"accountId":"1100","amount":-116000,"asAt":"2026-03-01"})", R"(["1100",-116000])",
       "invalid length 2, expected struct AiBalanceAfter with 3 elements"},
      {R"({"accountId":"1100","amount":-116000,"asAt":"2026-03-01"})",
       R"(["1100",-116000,"d",null])", "trailing characters"},
      {R"("results":)", R"("ignored":7,"results":)", ""},
      {R"("results":)", R"("results":[],"results":)", "duplicate field `results`"},
      {R"({"public_receipt":)", R"({"public_receipt":"r","was":)",
       "invalid type: string \"r\", expected struct AiReceipt"},
  };
  for (const auto& [from, to, error] : cases) {
    const std::string text = edited_receipt(from, to);
    const auto applied = read_applied(text);
    if (error.empty()) {
      // The streamed message is evaluated only when the check fails, so error() is not called on a
      // result that holds a record.
      EXPECT_TRUE(applied.has_value()) << describe(applied.error()) << "\n" << to;
      continue;
    }
    // ASSERT ends the test here, because the next line calls error(), which needs a failed read.
    // The replacement text in the message tells which case it was.
    ASSERT_FALSE(applied.has_value()) << to;
    EXPECT_EQ(describe(applied.error()), error) << to;
  }
}

// Absent and null both read as none, and this field writes none as null, so the output regains the
// member that the input lacked.
TEST(ReceiptRecords, ReceiptMissingItsBalanceWritesItAsNull) {
  // The edit takes the leading comma too, which keeps the text valid JSON.
  const auto applied = read_applied(edited_receipt(R"(,"balanceAfter":null)", ""));
  ASSERT_TRUE(applied.has_value()) << describe(applied.error());
  EXPECT_EQ(written(*applied), kAppliedText);
}

TEST(ReceiptRecords, ReceiptColumnMustHoldOneRecordAndNothingAfter) {
  // The array form of Applied with its last field, after_effects, left out: the receipt object and
  // five lists make six elements where seven are needed.
  const std::string positional =
      R"([{"created":[],"documents":[],"entryIds":[],"balancesAfter":[]},)"
      R"([],[],[],[],[]])";
  EXPECT_EQ(describe(read_applied(positional).error()),
            "invalid length 6, expected struct Applied with 7 elements");
  // Dropping the closing bracket and adding `,[]]` supplies the seventh element. With each list
  // empty, the record equals a default one.
  EXPECT_EQ(read_applied(positional.substr(0, positional.size() - 1) + ",[]]"), Applied{});
  // A second value after the record is refused while parsing the text, so this message carries a
  // position, unlike the one for an array form with too many elements. The column moves with the
  // fixture's length.
  EXPECT_EQ(describe(read_applied(std::string(kAppliedText) + " {}").error()),
            "trailing characters at line 1 column 1039");
  // Valid JSON that is neither an object nor an array fails on its type, with the shape's
  // description as what was expected.
  EXPECT_EQ(describe(read_applied("7").error()),
            "invalid type: integer `7`, expected struct Applied");
}

}  // namespace receipt_test
}  // namespace tavoro::changes
