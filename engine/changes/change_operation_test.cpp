/*
 * Checks the op word table, then the reader and the compact writer together. The form cases go
 * through deserialize_change_operation, and an accepted text is written out again and compared
 * character by character, so member order and written nulls count as much as the values. A refused
 * text must give the exact ReadError.
 */
#include "changes/change_operation.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "changes/json_text.hpp"

namespace tavoro::changes {
namespace {

TEST(ChangeOperationTable, HoldsEachOfTheFortyFiveWordsOnce) {
  const auto& words = change_op_words();
  EXPECT_EQ(words.size(), 45u);
  // The set drops repeats, so equal sizes mean that no word stands twice.
  EXPECT_EQ(std::set<std::string_view>(words.begin(), words.end()).size(), words.size());
  EXPECT_EQ(words.front(), "asset.create");
  // Positions are the variant's indexes: an operation inserted before InvoiceCreate shifts this
  // 33, and one before PoSubmit the 19 below.
  EXPECT_EQ(words[33], "invoice.create");
  EXPECT_EQ(words.back(), "stock.adjust");
  EXPECT_EQ(change_op_name("po.submit"), 19u);
  EXPECT_EQ(change_op_name("po.Submit"), std::nullopt);
  EXPECT_EQ(change_op_name("PoSubmit"), std::nullopt);
}

struct FormCase {
  std::string text;
  std::string compact;  // empty when the text is refused with `error`
  ReadError error;
};

TEST(ChangeOperationForms, TagAndPositionsFollowOneRule) {
  // Shared by two cases: an absent supplierNumber and a null in its array position must both come
  // out as a written null.
  const std::string to_bill = R"({"op":"po.to_bill","id":"p","date":"d","supplierNumber":null})";
  const FormCase cases[] = {
      {R"({"id":"p","op":"po.submit"})", R"({"op":"po.submit","id":"p"})", {}},
      {R"({"op":"po.submit","id":"p","note":"n"})", "", unknown_field("note", {"id"})},
      {R"({"op":"po.to_bill","id":"p","date":"d"})", to_bill, {}},
      {R"(["po.to_bill","p","d",null])", to_bill, {}},
      {R"(["po.to_bill","p","d"])", "",
       invalid_length(2, "struct variant ChangeOperation::PoToBill with 3 elements")},
      {R"(["po.to_bill","p","d",null,1])", "",
       invalid_length(4, "struct variant ChangeOperation::PoToBill with 3 elements")},
      {R"(["stock.adjust"])", "",
       invalid_length(1, "struct variant ChangeOperation::StockAdjust with 7 elements")},
      {R"(["po.send"])", "",
       invalid_length(0, "struct variant ChangeOperation::PoSend with 1 element")},
      {R"({"op":"bill.submit","id":"b"})", R"({"op":"bill.submit","id":"b","note":null})", {}},
      {R"({"op":"stock.adjust","itemId":"i","quantity":"1.5","reason":"count"})",
       R"({"op":"stock.adjust","amount_basis":null,"itemId":"i","quantity":"1.5",)"
       R"("reason":"count","paidFromAccountId":null,"unitCost":null})",
       {}},
      {R"({"op":"stock.adjust","itemId":"i","quantity":1.5})", "",
       invalid_type("floating point `1.5`", "a string")},
      {"null", "", invalid_type("null", "internally tagged enum ChangeOperation")},
  };
  for (const auto& [text, compact, error] : cases) {
    const auto read = deserialize_change_operation(text);
    if (compact.empty()) {
      // ASSERT rather than EXPECT, since error() may not be called on a result that holds a value;
      // a failure here also ends the remaining cases.
      ASSERT_FALSE(read.has_value()) << text;
      EXPECT_EQ(read.error(), error) << text << "\n  " << describe(read.error());
      continue;
    }
    ASSERT_TRUE(read.has_value()) << text << ": " << describe(read.error());
    std::string out;
    write_change_operation_json(out, *read);
    EXPECT_EQ(out, compact) << text;
  }
}

}  // namespace
}  // namespace tavoro::changes
