/*
 * Runs JSON texts of the sales operations through the readers and writers and compares the
 * records, the bytes written and the errors. Accepted texts are read directly and by way of a
 * value tree, and the two routes have to agree on the record. Refused texts are matched against
 * the whole error value, not just the fact of failure, which fixes the names, positions and
 * expected lists it reports. The tests share no state; small helpers build a text around one
 * invoice line and copy the list of operation words.
 */
#include "changes/sales_operations.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "changes/change_operation.hpp"
#include "changes/compact_text.hpp"
#include "changes/json_text.hpp"
#include "changes/operation_test_support.hpp"

namespace tavoro::changes::sales_test {
namespace {

using test_support::kDecimalForm;
using test_support::read_text;
using test_support::RefusedCase;
using test_support::written;

struct WrittenCase {
  std::string text;
  std::string compact;
};

// Each text read and written again gives its compact bytes; the compact text
// reads back to the same record and gives the same bytes; the value tree route
// reads the same record; the value tree holds the compact text's members
// sorted by name.
TEST(SalesOperations, ReadAndWrittenForms) {
  // None is written in two ways, and the rows keep them apart: `amount_basis` and the invoice
  // patch's members other than `dims` come out as null, while `dims`, `dueDate`, `notes` and
  // `issue` of an invoice.create are left out. Dimensions that are there are written in full, so
  // `{"projectId":"p1"}` gains `branchId` and `departmentId` as null. A kind or basis may also
  // come as a map with one key, `{"both":null}` or `{"inclusive":{}}`, and is written as the plain
  // word.
  const WrittenCase cases[] = {
      {R"({"lines":[{"description":"Consulting","quantity":"2","unitPrice":"1500.00","taxCode":"B",
          "itemId":"item-1","dims":{"projectId":"p1"}}],"op":"invoice.create","issue":true,
          "notes":"Thanks","dueDate":"2026-02-01","date":"2026-01-02","contactId":"c-1",
          "amount_basis":"exclusive","dims":{"branchId":"b1"}})",
       R"({"op":"invoice.create","dims":{"branchId":"b1","departmentId":null,"projectId":null},)"
       R"("amount_basis":"exclusive","contactId":"c-1","date":"2026-01-02","dueDate":"2026-02-01",)"
       R"("lines":[{"dims":{"branchId":null,"departmentId":null,"projectId":"p1"},)"
       R"("description":"Consulting","quantity":"2","unitPrice":"1500.00","itemId":"item-1",)"
       R"("taxCode":"B"}],"notes":"Thanks","issue":true})"},
      // issue and dueDate null read as left out; an empty line list is a list.
      {R"({"op":"invoice.create","contactId":"c","date":"d","lines":[],"issue":null,"dueDate":null})",
       R"({"op":"invoice.create","amount_basis":null,"contactId":"c","date":"d","lines":[]})"},
      // The array may end before notes and issue, which are left out when none.
      {R"(["invoice.create",null,null,"c","d",null,[]])",
       R"({"op":"invoice.create","amount_basis":null,"contactId":"c","date":"d","lines":[]})"},
      {R"({"op":"invoice.update_draft","id":"i","patch":{}})",
       R"({"op":"invoice.update_draft","amount_basis":null,"id":"i","patch":{"contactId":null,)"
       R"("date":null,"dueDate":null,"notes":null,"lines":null}})"},
      {R"({"op":"invoice.update_draft","amount_basis":{"inclusive":{}},"id":"i",
          "patch":{"lines":null,"notes":"n","dims":[null,null,"p"]}})",
       R"({"op":"invoice.update_draft","amount_basis":"inclusive","id":"i","patch":{"dims":)"
       R"({"branchId":null,"departmentId":null,"projectId":"p"},"contactId":null,"date":null,)"
       R"("dueDate":null,"notes":"n","lines":null}})"},
      {R"(["invoice.issue","inv-1"])", R"({"op":"invoice.issue","id":"inv-1"})"},
      {R"(["invoice.record_payment",null,"inv-1","-3","2026-01-05","acc-1"])",
       R"({"op":"invoice.record_payment","amount_basis":null,"id":"inv-1","amount":"-3",)"
       R"("date":"2026-01-05","accountId":"acc-1"})"},
      {R"({"transactionId":"t-9","accountId":"a","date":"d","amount":"1234567890123.45","id":"i",
          "amount_basis":{"exclusive":null},"op":"invoice.record_payment"})",
       R"({"op":"invoice.record_payment","amount_basis":"exclusive","id":"i",)"
       R"("amount":"1234567890123.45","date":"d","accountId":"a","transactionId":"t-9"})"},
      {R"({"op":"invoice.cancel","id":"i","reason":"Sent twice \"copy\"\t\u001f"})",
       R"({"op":"invoice.cancel","id":"i","reason":"Sent twice \"copy\"\t\u001f"})"},
      {R"({"op":"quote.create","contactId":"c","date":"d","validUntil":"v",
          "lines":[[null,"Desk","007.50","12.5","item-2"]],"dims":[null,"dept",null]})",
       R"({"op":"quote.create","dims":{"branchId":null,"departmentId":"dept","projectId":null},)"
       R"("amount_basis":null,"contactId":"c","date":"d","validUntil":"v","lines":[{)"
       R"("description":"Desk","quantity":"007.50","unitPrice":"12.5","itemId":"item-2"}]})"},
      {R"({"id":"q-1","op":"quote.convert"})", R"({"op":"quote.convert","id":"q-1"})"},
      {"{\"op\":\"contact.create\",\"name\":\"\xC3\x84sha / Co\",\"phone\":null,"
       "\"kind\":{\"both\":null}}",
       "{\"op\":\"contact.create\",\"name\":\"\xC3\x84sha / Co\",\"kind\":\"both\"}"},
      {R"(["contact.create","Ann",null,"P051234567X","supplier"])",
       R"({"op":"contact.create","name":"Ann","kraPin":"P051234567X","kind":"supplier"})"},
      {R"({"op":"contact.update","id":"c","patch":{}})",
       R"({"op":"contact.update","id":"c","patch":{}})"},
      {R"(["contact.update","c",[]])", R"({"op":"contact.update","id":"c","patch":{}})"},
      {R"({"op":"contact.update","id":"c","patch":{"phone":null,"kraPin":"P1"}})",
       R"({"op":"contact.update","id":"c","patch":{"kraPin":"P1"}})"},
  };
  for (const auto& [text, compact] : cases) {
    const ChangeOperation operation = read_text(text);
    EXPECT_EQ(written(operation), compact) << text;
    // Reading the compact bytes has to give an equal record, which shows that members left out or
    // turned to null in writing lost nothing.
    EXPECT_EQ(read_text(compact), operation) << compact;
    EXPECT_EQ(written(read_text(compact)), compact);

    const auto tree = read_value_tree(text);
    // Asserted because the tree is dereferenced next. A failure here ends the whole test, so the
    // rows after it don't run.
    ASSERT_TRUE(tree.has_value()) << text;
    EXPECT_EQ(read_change_operation(*tree), operation) << text;
    // The tree orders members by name, not as the writer does, so it can't be held against the
    // compact bytes. Both sides become trees first and are then compared as text.
    EXPECT_EQ(tree_text(change_operation_to_value(operation)),
              tree_text(read_value_tree(compact).value()))
        << compact;
  }
}

TEST(SalesOperations, ObjectArrayAndShuffledFormsReadAlike) {
  // Nulls are spelled out here for `dims` and `notes`; the shuffled text leaves both out and still
  // has to give the same record.
  const std::string object =
      R"({"op":"invoice.create","dims":null,"amount_basis":"inclusive","contactId":"c",)"
      R"("date":"d","dueDate":"e","lines":[{"description":"x","quantity":"1","unitPrice":"2"}],)"
      R"("notes":null,"issue":false})";
  const std::string shuffled =
      R"({"issue":false,"lines":[{"unitPrice":"2","quantity":"1","description":"x"}],)"
      R"("dueDate":"e","date":"d","contactId":"c","amount_basis":"inclusive","op":"invoice.create"})";
  // By position after the word: dims, basis, contact, date, due date, lines, notes, issue. The
  // nulls for dims and notes can't be dropped, since what follows would move up. The inner line
  // stops after its price because `itemId` and `taxCode` come last and may be none.
  const std::string array =
      R"(["invoice.create",null,"inclusive","c","d","e",[[null,"x","1","2"]],null,false])";
  const ChangeOperation expected = read_text(object);
  EXPECT_EQ(read_text(shuffled), expected);
  EXPECT_EQ(read_text(array), expected);
  const auto& create = std::get<InvoiceCreate>(expected.payload);
  // The comparisons above would also pass if the three readings went wrong in the same way, so a
  // few members are checked against fixed values.
  EXPECT_EQ(create.amount_basis, AmountBasis::Inclusive);
  // An optional that holds none is not equal to false, so this also shows that an explicit false
  // was kept.
  EXPECT_EQ(create.issue, false);
  EXPECT_EQ(create.lines.at(0).unit_price, AmountText{"2"});
}

// An invoice.create whose one line holds these quantity and price values (as
// written: a string's quotes are part of it).
std::string with_line(const std::string& quantity, const std::string& unit_price) {
  // The values go in as they are: with_line("1", ...) puts the JSON number 1 in the text, while
  // R"("1")" puts in the string. So one helper serves both the decimal form cases and the wrong
  // type cases.
  return R"({"op":"invoice.create","contactId":"c","date":"d","lines":[{"description":"x",)"
         R"("quantity":)" +
         quantity + R"(,"unitPrice":)" + unit_price + "}]}";
}

TEST(SalesOperations, DecimalTextsAreHeldAsWritten) {
  // The fifth pair is at the limits: 10 integer digits and 3 decimals for the quantity, 13 and 2
  // for the price. The zeros of "007.50" and "0001" would be lost if the text went through a
  // number on its way.
  const std::pair<std::string, std::string> accepted[] = {
      {"2", "12.5"},
      {"0.125", "12.50"},
      {"-3.5", "-3"},
      {"007.50", "0001"},
      {"1234567890.125", "1234567890123.45"},
      {"-0", "-0.00"},
  };
  for (const auto& [quantity, price] : accepted) {
    const ChangeOperation operation = read_text(with_line('"' + quantity + '"', '"' + price + '"'));
    const auto& line = std::get<InvoiceCreate>(operation.payload).lines.at(0);
    EXPECT_EQ(line.quantity.text, quantity);
    EXPECT_EQ(line.unit_price.text, price);
  }
}

std::vector<std::string> all_op_words() {
  // Begin and end come from two calls, so both calls must give the same stored list.
  return {change_op_words().begin(), change_op_words().end()};
}

// An error met on the way wins over one that shows at the end: the text with `dueDate` twice also
// lacks `date` and `lines`, yet reports the duplicate. A null counts as a first use, and a name
// the record doesn't have is refused even when its value is null, as `amount_basis` is in an
// invoice.issue.
TEST(SalesOperations, RefusalsNameWhatWasWrong) {
  // In the order of the record's fields, as the error lists the expected names that way. `op`
  // isn't among them: it is read as the tag, not as a field.
  const std::vector<std::string> invoice_fields{"dims",    "amount_basis", "contactId", "date",
                                                "dueDate", "lines",        "notes",     "issue"};
  const std::vector<std::string> quote_line_fields{"dims", "description", "quantity", "unitPrice",
                                                   "itemId"};
  const std::string line = R"({"description":"x","quantity":"1","unitPrice":"2"})";
  // The number in a length error leaves out the operation's word. In a short array it is the
  // position of the first member that had to be there. A member left out when none may be missing,
  // but one written as null may not. So `["contact.create","Ann"]` passes over `phone` and
  // `kraPin` and fails at `kind`, position 3, and the invoice patch `[null]` fails at `contactId`,
  // position 1, though that member is optional. In an array that is too long it is the count
  // found: 2 for invoice.issue with "a" and "b".
  const RefusedCase cases[] = {
      {R"({"op":"invoice.create","amountBasis":"inclusive","contactId":"c","date":"d","lines":[]})",
       unknown_field("amountBasis", invoice_fields)},
      {R"({"op":"quote.create","contactId":"c","date":"d","lines":[{"description":"x",
          "quantity":"1","unitPrice":"2","taxCode":"B"}]})",
       unknown_field("taxCode", quote_line_fields)},
      {R"({"op":"invoice.create","dueDate":null,"contactId":"c","dueDate":"e"})",
       duplicate_field("dueDate")},
      {R"({"op":"invoice.issue","id":"a","id":"a"})", duplicate_field("id")},
      {R"({"op":"invoice.issue","op":"invoice.issue","id":"a"})", duplicate_field("op")},
      {R"({"op":"contact.create","name":"Ann"})", missing_field("kind")},
      {R"({"op":"invoice.cancel","reason":"r"})", missing_field("id")},
      {R"({"id":"a"})", missing_field("op")},
      {"[]", missing_field("op")},
      {R"({"op":"invoice.create","contactId":"c","date":"d","lines":[],"issue":"true"})",
       invalid_type(R"(string "true")", "a boolean")},
      {with_line(R"("1")", "12.5"), invalid_type("floating point `12.5`", "a string")},
      {R"({"op":"invoice.create","contactId":"c","date":"d","lines":{}})",
       invalid_type("map", "a sequence")},
      {R"({"op":"quote.create","contactId":"c","date":"d","lines":null})",
       invalid_type("null", "a sequence")},
      {R"({"op":"invoice.update_draft","id":"i","patch":null})",
       invalid_type("null", "struct ChangeOperationInvoiceUpdatePatch")},
      {R"({"op":"invoice.issue","id":null})", invalid_type("null", "a string")},
      {R"({"op":"contact.create","name":"Ann","kind":5})",
       invalid_type("integer `5`", "string or map")},
      {R"({"op":5})", invalid_type("integer `5`", "variant identifier")},
      {R"("invoice.issue")",
       invalid_type(R"(string "invoice.issue")", "internally tagged enum ChangeOperation")},
      {R"({"op":"invoice.create","contactId":"c","date":"d","lines":[],"dims":{"branch":"b"}})",
       unknown_field("branch", {"branchId", "departmentId", "projectId"})},
      {R"({"op":"invoice.create","contactId":"c","date":"d","lines":[],"dims":5})",
       invalid_type("integer `5`", "struct AiDocumentDims")},
      {R"({"op":"contact.create","name":"Ann","kind":"Customer"})",
       unknown_variant("Customer", {"customer", "supplier", "both"})},
      {R"({"op":"invoice.issue","id":"a","amount_basis":null})",
       unknown_field("amount_basis", {"id"})},
      {R"({"op":"invoice.update_draft","amount_basis":"Exclusive","id":"i","patch":{}})",
       unknown_variant("Exclusive", {"inclusive", "exclusive"})},
      {R"({"op":"invoice.update_draft","amount_basis":true,"id":"i","patch":{}})",
       invalid_type("boolean `true`", "string or map")},
      {R"({"op":"invoice.update_draft","amount_basis":["inclusive"],"id":"i","patch":{}})",
       invalid_type("sequence", "string or map")},
      {R"({"op":"invoice.update_draft","amount_basis":{"inclusive":null,"exclusive":null},
          "id":"i","patch":{}})",
       invalid_value("map", "map with a single key")},
      {R"({"op":"PO.SUBMIT","id":"a"})", unknown_variant("PO.SUBMIT", all_op_words())},
      {R"({"op":"InvoiceIssue","id":"a"})", unknown_variant("InvoiceIssue", all_op_words())},
      {R"(["invoice.record_payment"])",
       invalid_length(0, "struct variant ChangeOperation::InvoiceRecordPayment with 6 elements")},
      {R"(["contact.create","Ann"])",
       invalid_length(3, "struct variant ChangeOperation::ContactCreate with 4 elements")},
      {R"(["invoice.issue","a","b"])",
       invalid_length(2, "struct variant ChangeOperation::InvoiceIssue with 1 element")},
      {R"({"op":"invoice.update_draft","id":"i","patch":[null]})",
       invalid_length(1, "struct ChangeOperationInvoiceUpdatePatch with 6 elements")},
      {R"({"op":"quote.create","contactId":"c","date":"d","lines":[[null,"x","1"]]})",
       invalid_length(3, "struct ChangeOperationQuoteCreateLinesItem with 5 elements")},
      {R"({"op":"invoice.create","contactId":"c","date":"d","lines":[],"dims":[null,null]})",
       invalid_length(2, "struct AiDocumentDims with 3 elements")},
      {R"({"op":"contact.update","id":"c","patch":[null,null,null,null]})",
       invalid_length(4, "struct ChangeOperationContactUpdatePatch with 3 elements")},
      // Amounts: at most 13 integer digits and 2 decimals, nothing else.
      {with_line(R"("1")", R"("12345678901234")"), read_message(kDecimalForm)},
      {with_line(R"("1")", R"("1.234")"), read_message(kDecimalForm)},
      {with_line(R"("1")", R"("+5")"), read_message(kDecimalForm)},
      {with_line(R"("1")", R"(".5")"), read_message(kDecimalForm)},
      {with_line(R"("1")", R"("5.")"), read_message(kDecimalForm)},
      {with_line(R"("1")", R"("1,000")"), read_message(kDecimalForm)},
      {with_line(R"("1")", R"(" 5")"), read_message(kDecimalForm)},
      {with_line(R"("1")", R"("1e5")"), read_message(kDecimalForm)},
      {with_line(R"("1")", R"("1.2.3")"), read_message(kDecimalForm)},
      {with_line(R"("1")", R"("")"), read_message(kDecimalForm)},
      // Quantities: at most 10 integer digits and 3 decimals.
      {with_line(R"("1.2345")", R"("1")"), read_message(kDecimalForm)},
      {with_line(R"("12345678901")", R"("1")"), read_message(kDecimalForm)},
      {with_line("1", R"("1")"), invalid_type("integer `1`", "a string")},
      // The first line that fails is the error, wherever the list goes on.
      {R"({"op":"invoice.create","contactId":"c","date":"d","lines":[)" + line + "," + line +
           R"(,{"description":"x","quantity":"1"}]})",
       missing_field("unitPrice")},
  };
  for (const auto& [text, error] : cases) {
    const auto read = deserialize_change_operation(text);
    // Asserted before the error is looked at, since there is no error to ask for when the text was
    // accepted.
    ASSERT_FALSE(read.has_value()) << text;
    EXPECT_EQ(read.error(), error) << text << "\n  " << describe(read.error());
  }
}

TEST(SalesOperations, AListIsReadWholeOrNotAtAll) {
  const auto list =
      read_value_tree(R"([{"op":"invoice.issue","id":"a"},{"op":"quote.convert","id":"b"},)"
                      R"({"op":"invoice.cancel","id":"c"},{"op":"invoice.issue","id":"d"}])");
  // The third element lacks `reason`. The two good ones before it aren't returned, and the error
  // is the plain one, with nothing about the place in the list.
  const auto read = read_change_operations(list.value());
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error(), missing_field("reason"));

  // Objects and arrays may be mixed in one list; both come out as objects.
  const auto good = read_value_tree(R"([{"op":"invoice.issue","id":"a"},["quote.convert","b"]])");
  const auto operations = read_change_operations(good.value());
  ASSERT_TRUE(operations.has_value());
  EXPECT_EQ(tree_text(change_operations_to_value(*operations)),
            R"([{"id":"a","op":"invoice.issue"},{"id":"b","op":"quote.convert"}])");
}

TEST(SalesOperations, ErrorsReadAsSentences) {
  EXPECT_EQ(describe(unknown_field("amountBasis", {"dims", "amount_basis"})),
            "unknown field `amountBasis`, expected one of `dims`, `amount_basis`");
  // The first argument goes into the sentence as it stands, which is why the quotes round "true"
  // are part of it.
  EXPECT_EQ(describe(invalid_type(R"(string "true")", "a boolean")),
            R"(invalid type: string "true", expected a boolean)");
  EXPECT_EQ(describe(invalid_length(2, "struct variant ChangeOperation::PoToBill with 3 elements")),
            "invalid length 2, expected struct variant ChangeOperation::PoToBill with 3 elements");
  // A text that breaks off fails as JSON, before there is a record to read; the column is that of
  // its last character, 3 for `[1,`.
  EXPECT_EQ(describe(read_value_tree("[1,").error()),
            "EOF while parsing a value at line 1 column 3");
}

}  // namespace
}  // namespace tavoro::changes::sales_test
