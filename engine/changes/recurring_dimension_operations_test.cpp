/*
 * Pins the JSON behaviour of the two operations from both sides: which texts are read and what is
 * written back, then which texts are refused and with what message. Both tests are tables of rows
 * handed to shared helpers, so a new case is normally a new row. The expected texts depend on the
 * order of the field tables, so moving a field there changes results here.
 */
#include "changes/recurring_dimension_operations.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "changes/change_operation.hpp"
#include "changes/operation_test_support.hpp"

namespace tavoro::changes::recurring_dimension_test {
namespace {

using test_support::OperationForms;
using test_support::read_text;
using test_support::RefusedCase;

TEST(RecurringDimensionOperations, EveryFormReadsAlikeAndWritesItsBytes) {
  // A row holds the same operation as an object, as an object with its keys in another order, as
  // an array, and as the exact text to be written. The inputs may break across lines, since a line
  // break between JSON tokens is mere whitespace. The written text must not, so it is built from
  // adjacent literals that the compiler joins. A frequency may also come as a map with one key,
  // {"quarterly":{}} or {"monthly":null}, but is written as the plain word.
  const OperationForms cases[] = {
      {R"({"op":"recurring.create","fromInvoiceId":"inv-1","frequency":"quarterly",
          "startDate":"2026-01-01","endDate":"2026-12-31","count":4294967295,"autoIssue":false})",
       R"({"autoIssue":false,"count":4294967295,"endDate":"2026-12-31","startDate":"2026-01-01",
          "frequency":{"quarterly":{}},"fromInvoiceId":"inv-1","op":"recurring.create"})",
       R"(["recurring.create","inv-1","quarterly","2026-01-01","2026-12-31",4294967295,false])",
       R"({"op":"recurring.create","fromInvoiceId":"inv-1","frequency":"quarterly",)"
       R"("startDate":"2026-01-01","endDate":"2026-12-31","count":4294967295,"autoIssue":false})"},
      // Nulls read as left out, and are not written.
      {R"({"op":"recurring.create","fromInvoiceId":"i","frequency":{"monthly":null},
          "startDate":"s","endDate":null,"count":null,"autoIssue":null})",
       R"({"startDate":"s","frequency":"monthly","fromInvoiceId":"i","op":"recurring.create"})",
       R"(["recurring.create","i","monthly","s"])",
       R"({"op":"recurring.create","fromInvoiceId":"i","frequency":"monthly","startDate":"s"})"},
      // A count of zero is a count, not none.
      {R"({"op":"recurring.create","fromInvoiceId":"i","frequency":"weekly","startDate":"s",
          "count":0})",
       R"({"count":0,"startDate":"s","fromInvoiceId":"i","frequency":"weekly",
          "op":"recurring.create"})",
       R"(["recurring.create","i","weekly","s",null,0])",
       R"({"op":"recurring.create","fromInvoiceId":"i","frequency":"weekly","startDate":"s",)"
       R"("count":0})"},
      {R"({"op":"recurring.create","fromInvoiceId":"i","frequency":"yearly","startDate":"s",
          "autoIssue":true})",
       R"({"autoIssue":true,"endDate":null,"op":"recurring.create","startDate":"s",
          "frequency":"yearly","fromInvoiceId":"i"})",
       R"(["recurring.create","i","yearly","s",null,null,true])",
       R"({"op":"recurring.create","fromInvoiceId":"i","frequency":"yearly","startDate":"s",)"
       R"("autoIssue":true})"},
      {R"({"op":"dimension.create","kind":"any kind at all","code":"NBO","name":"Nairobi"})",
       R"({"name":"Nairobi","code":"NBO","kind":"any kind at all","op":"dimension.create"})",
       R"(["dimension.create","any kind at all","NBO","Nairobi"])",
       R"({"op":"dimension.create","kind":"any kind at all","code":"NBO","name":"Nairobi"})"},
  };
  test_support::expect_forms(cases);

  // Looks at the members themselves, which a comparison of texts does not show. std::get throws if
  // the reader chose another operation, so the op word is checked as well.
  const auto full = std::get<RecurringCreate>(read_text(cases[0].object).payload);
  EXPECT_EQ(full.frequency, RecurringFrequency::Quarterly);
  // 4294967295 is the largest value a std::uint32_t holds; one more is refused in the test below.
  EXPECT_EQ(full.count, 4294967295u);
  // An empty optional is not equal to false, so this passes for a given false and fails if the
  // value was dropped.
  EXPECT_EQ(full.auto_issue, false);
  const auto zero = std::get<RecurringCreate>(read_text(cases[2].object).payload);
  // In the same way an empty count would not equal 0u.
  EXPECT_EQ(zero.count, 0u);
  EXPECT_EQ(zero.end_date, std::nullopt);
}

// Array lengths in the messages leave out the op: ["recurring.create","i","monthly"] counts as 2.
// The message names all 6 fields even though 3 values would do. Numbers are judged by how they are
// written: 3.0 and 1e2 are floating point and have the wrong type, while -1 and 4294967296 are
// integers out of range and have a wrong value.
TEST(RecurringDimensionOperations, RefusalsNameWhatWasWrong) {
  // Refusals list the accepted words in this order, that of kRecurringFrequencyWords. The match is
  // case sensitive, so "Monthly" is unknown.
  const std::vector<std::string> words{"weekly", "monthly", "quarterly", "yearly"};
  // Ends in a comma, so a row must add at least one more key and the closing brace. With only
  // endDate added, both frequency and startDate are missing, and the one earlier in the table is
  // reported.
  const std::string recurring = R"({"op":"recurring.create","fromInvoiceId":"i",)";
  // Has the three required fields, which leaves the key added by the row as the sole reason for a
  // refusal.
  const std::string monthly = recurring + R"("frequency":"monthly","startDate":"s",)";
  const RefusedCase cases[] = {
      {recurring + R"("frequency":"daily","startDate":"s"})", unknown_variant("daily", words)},
      {recurring + R"("frequency":"Monthly","startDate":"s"})", unknown_variant("Monthly", words)},
      {recurring + R"("frequency":null,"startDate":"s"})", invalid_type("null", "string or map")},
      {recurring + R"("frequency":3,"startDate":"s"})",
       invalid_type("integer `3`", "string or map")},
      {monthly + R"("count":4294967296})", invalid_value("integer `4294967296`", "u32")},
      {monthly + R"("count":-1})", invalid_value("integer `-1`", "u32")},
      {monthly + R"("count":3.0})", invalid_type("floating point `3.0`", "u32")},
      {monthly + R"("count":1e2})", invalid_type("floating point `100.0`", "u32")},
      {monthly + R"("count":"3"})", invalid_type(R"(string "3")", "u32")},
      {monthly + R"("autoIssue":"true"})", invalid_type(R"(string "true")", "a boolean")},
      {monthly + R"("endDate":5})", invalid_type("integer `5`", "a string")},
      {monthly + R"("every":2})", unknown_field("every", {"fromInvoiceId", "frequency", "startDate",
                                                          "endDate", "count", "autoIssue"})},
      {monthly + R"("count":1,"count":1})", duplicate_field("count")},
      {recurring + R"("frequency":"monthly"})", missing_field("startDate")},
      {recurring + R"("endDate":"e"})", missing_field("frequency")},
      {R"({"op":"recurring.create","fromInvoiceId":null,"frequency":"monthly","startDate":"s"})",
       invalid_type("null", "a string")},
      {R"(["recurring.create","i","monthly"])",
       invalid_length(2, "struct variant ChangeOperation::RecurringCreate with 6 elements")},
      {R"(["recurring.create","i","monthly","s",null,null,null,null])",
       invalid_length(7, "struct variant ChangeOperation::RecurringCreate with 6 elements")},
      {R"({"op":"dimension.create","kind":"branch","name":"n"})", missing_field("code")},
      {R"({"op":"dimension.create","kind":"k","code":"c","name":"n","name":"n"})",
       duplicate_field("name")},
      {R"({"op":"dimension.create","kind":"k","code":"c","name":"n","parent":"p"})",
       unknown_field("parent", {"kind", "code", "name"})},
      {R"(["dimension.create","k","c"])",
       invalid_length(2, "struct variant ChangeOperation::DimensionCreate with 3 elements")},
  };
  test_support::expect_refused(cases);
}

}  // namespace
}  // namespace tavoro::changes::recurring_dimension_test
