/*
 * Checks the reading, writing and refusal of the payment run, payroll file and withholding
 * operations. Valid cases go through expect_forms, which requires the object, reordered and array
 * texts to give one record with fixed compact bytes. Edge amounts are tried on a bill line inside
 * a draft, and malformed texts are matched with their exact errors. The tests build their own
 * inputs and can run in any order.
 */
#include "changes/payment_file_operations.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "changes/change_operation.hpp"
#include "changes/operation_test_support.hpp"

namespace tavoro::changes::payment_file_test {
namespace {

using test_support::OperationForms;
using test_support::read_text;
using test_support::RefusedCase;

TEST(PaymentFileOperations, EveryFormReadsAlikeAndWritesItsBytes) {
  // Empty optional fields are written as null here, so a draft without branchId and note still
  // comes back with both members. In the object form they may be absent, but the array form must
  // spell them out, as in ["m","p",[],null,null]. An empty confirmationReference is accepted,
  // since only its presence and type matter to the reader.
  const OperationForms cases[] = {
      {R"({"op":"payment_run.create","draft":{"moneyAccountId":"bank-1","paymentDate":"2026-02-27",
          "lines":[{"billId":"bill-1","amount":"1200.50"},{"billId":"bill-2","amount":"-3"}],
          "branchId":"br-1","note":"February"}})",
       R"({"draft":{"note":"February","branchId":"br-1","lines":[{"amount":"1200.50",
          "billId":"bill-1"},{"amount":"-3","billId":"bill-2"}],"paymentDate":"2026-02-27",
          "moneyAccountId":"bank-1"},"op":"payment_run.create"})",
       R"(["payment_run.create",["bank-1","2026-02-27",[["bill-1","1200.50"],["bill-2","-3"]],
          "br-1","February"]])",
       R"({"op":"payment_run.create","draft":{"moneyAccountId":"bank-1",)"
       R"("paymentDate":"2026-02-27","lines":[{"billId":"bill-1","amount":"1200.50"},)"
       R"({"billId":"bill-2","amount":"-3"}],"branchId":"br-1","note":"February"}})"},
      {R"({"op":"payment_run.create","draft":{"moneyAccountId":"m","paymentDate":"p","lines":[],
          "branchId":null,"note":null}})",
       R"({"op":"payment_run.create","draft":{"lines":[],"paymentDate":"p","moneyAccountId":"m"}})",
       R"(["payment_run.create",["m","p",[],null,null]])",
       R"({"op":"payment_run.create","draft":{"moneyAccountId":"m","paymentDate":"p","lines":[],)"
       R"("branchId":null,"note":null}})"},
      {R"({"op":"payment_run.submit","id":"run-1"})", R"({"id":"run-1","op":"payment_run.submit"})",
       R"(["payment_run.submit","run-1"])", R"({"op":"payment_run.submit","id":"run-1"})"},
      // Any layout text is kept: the file operation decides what it accepts.
      {R"({"op":"payment_run.file","id":"run-1","layout":"Some Bank CSV v2"})",
       R"({"layout":"Some Bank CSV v2","op":"payment_run.file","id":"run-1"})",
       R"(["payment_run.file","run-1","Some Bank CSV v2"])",
       R"({"op":"payment_run.file","id":"run-1","layout":"Some Bank CSV v2"})"},
      {R"({"op":"payment_run.mark_paid","id":"run-1","confirmationReference":"CONF-9",
          "failed":[{"billId":"bill-2","note":"Account closed"}]})",
       R"({"failed":[{"note":"Account closed","billId":"bill-2"}],"confirmationReference":"CONF-9",
          "id":"run-1","op":"payment_run.mark_paid"})",
       R"(["payment_run.mark_paid","run-1","CONF-9",[["bill-2","Account closed"]]])",
       R"({"op":"payment_run.mark_paid","id":"run-1","confirmationReference":"CONF-9",)"
       R"("failed":[{"billId":"bill-2","note":"Account closed"}]})"},
      {R"({"op":"payment_run.mark_paid","id":"r","confirmationReference":"","failed":[]})",
       R"({"failed":[],"op":"payment_run.mark_paid","confirmationReference":"","id":"r"})",
       R"(["payment_run.mark_paid","r","",[]])",
       R"({"op":"payment_run.mark_paid","id":"r","confirmationReference":"","failed":[]})"},
      {R"({"op":"payroll.file","runId":"pr-1","file":"bank","bank":"eft"})",
       R"({"bank":"eft","file":"bank","runId":"pr-1","op":"payroll.file"})",
       R"(["payroll.file","pr-1","bank","eft"])",
       R"({"op":"payroll.file","runId":"pr-1","file":"bank","bank":"eft"})"},
      {R"({"op":"payroll.file","runId":"pr-1","file":"pension","bank":null})",
       R"({"file":"pension","runId":"pr-1","op":"payroll.file"})",
       R"(["payroll.file","pr-1","pension",null])",
       R"({"op":"payroll.file","runId":"pr-1","file":"pension","bank":null})"},
      // The period's dates are not checked here.
      {R"({"op":"wht.itax_csv","from":"2026-02-31","to":"someday","kind":"vat"})",
       R"({"kind":"vat","to":"someday","from":"2026-02-31","op":"wht.itax_csv"})",
       R"(["wht.itax_csv","2026-02-31","someday","vat"])",
       R"({"op":"wht.itax_csv","from":"2026-02-31","to":"someday","kind":"vat"})"},
  };
  test_support::expect_forms(cases);

  // Index 1 is the draft with no lines and null optionals. The indexes used here depend on the
  // order of the table, and a case of another operation at that place would make std::get throw.
  const auto draft = std::get<PaymentRunCreate>(read_text(cases[1].object).payload).draft;
  EXPECT_TRUE(draft.lines.empty());
  // Null has to become an empty optional, not an empty string, which would be written back as ""
  // instead of null.
  EXPECT_EQ(draft.branch_id, std::nullopt);
  EXPECT_EQ(draft.note, std::nullopt);
  const auto run = std::get<PaymentRunCreate>(read_text(cases[0].object).payload).draft;
  // Checks the second line to show that list order survives and that a negative amount is kept as
  // text. The at() call throws if the list is shorter than two, instead of reading past its end.
  EXPECT_EQ(run.lines.at(1), (AiBillAllocation{"bill-2", AmountText{"-3"}}));
}

TEST(PaymentFileOperations, AmountTextsKeepTheirPrecision) {
  // The amount sits three levels down, in a line of a draft of an operation, and the decimal error
  // must still arrive unchanged, with no path or field name added to it.
  test_support::expect_decimal_edges(
      [](const std::string& amount) {
        // The amount is inserted without quotes because the helper passes complete JSON values:
        // quoted texts, and the bare number 1.5 that must be refused by type.
        return R"({"op":"payment_run.create","draft":{"moneyAccountId":"m","paymentDate":"p",)"
               R"("lines":[{"billId":"b","amount":)" +
               amount + "}]}}";
      },
      test_support::kAmountEdges);
}

TEST(PaymentFileOperations, RefusalsNameWhatWasWrong) {
  // Only paymentDate is filled in, so a case can leave moneyAccountId out or add it. With just a
  // note added, lines is missing too, but moneyAccountId is reported because it comes first in
  // field order.
  const std::string draft = R"({"op":"payment_run.create","draft":{"paymentDate":"p",)";
  // Ends inside the open lines array, so each case supplies one element and then closes the array,
  // the draft and the operation with "]}}".
  const std::string line =
      R"({"op":"payment_run.create","draft":{"moneyAccountId":"m","paymentDate":"p","lines":[)";
  // The id is given but confirmationReference and failed are not, so each can be dropped in turn.
  // When both are missing, confirmationReference is the one named.
  const std::string mark_paid = R"({"op":"payment_run.mark_paid","id":"r",)";
  // A draft array of three elements fails with length 3 of 5: branchId at position 3 needs an
  // element even though the object form may omit it. In the same way ["payroll.file","r","bank"]
  // gives 2 of 3, because the op tag is not counted and the optional bank has no element. An extra
  // element is refused as well, so four values after the wht.itax_csv tag give 4 of 3.
  const RefusedCase cases[] = {
      {draft + R"("note":"n"}})", missing_field("moneyAccountId")},
      {draft + R"("moneyAccountId":"m","lines":{}}})", invalid_type("map", "a sequence")},
      {draft + R"("moneyAccountId":"m","lines":[],"memo":"x"}})",
       unknown_field("memo", {"moneyAccountId", "paymentDate", "lines", "branchId", "note"})},
      {line + R"({"billId":"b"}]}})", missing_field("amount")},
      {line + R"({"billId":"b","amount":"1","amount":"1"}]}})", duplicate_field("amount")},
      {line + R"("b"]}})", invalid_type(R"(string "b")", "struct AiBillAllocation")},
      {line + R"(["b"]]}})", invalid_length(1, "struct AiBillAllocation with 2 elements")},
      {R"(["payment_run.create",["m","p",[]]])",
       invalid_length(3, "struct AiPaymentRunDraft with 5 elements")},
      {R"({"op":"payment_run.create","draft":"run"})",
       invalid_type(R"(string "run")", "struct AiPaymentRunDraft")},
      {R"({"op":"payment_run.create","draft":null})",
       invalid_type("null", "struct AiPaymentRunDraft")},
      {R"({"op":"payment_run.create"})", missing_field("draft")},
      {R"({"op":"payment_run.submit","id":"r","note":"n"})", unknown_field("note", {"id"})},
      {R"({"op":"payment_run.file","id":"r"})", missing_field("layout")},
      {R"({"op":"payment_run.file","id":"r","layout":null})", invalid_type("null", "a string")},
      {mark_paid + R"("confirmationReference":"c"})", missing_field("failed")},
      {mark_paid + R"("failed":[]})", missing_field("confirmationReference")},
      {R"({"op":"payment_run.mark_paid","id":"r"})", missing_field("confirmationReference")},
      {mark_paid + R"("confirmationReference":"c","failed":[{"billId":"b"}]})",
       missing_field("note")},
      {mark_paid + R"("confirmationReference":"c","failed":[{"billId":"b","note":null}]})",
       invalid_type("null", "a string")},
      {mark_paid + R"("confirmationReference":"c","failed":[7]})",
       invalid_type("integer `7`", "struct AiPaymentFailure")},
      {R"({"op":"payroll.file","bank":"b"})", missing_field("runId")},
      {R"({"op":"payroll.file","runId":"r","file":"a","file":"a"})", duplicate_field("file")},
      {R"(["payroll.file","r","bank"])",
       invalid_length(2, "struct variant ChangeOperation::PayrollFile with 3 elements")},
      {R"({"op":"wht.itax_csv"})", missing_field("from")},
      {R"({"op":"wht.itax_csv","from":"f","to":"t","kind":"k","period":"p"})",
       unknown_field("period", {"from", "to", "kind"})},
      {R"(["wht.itax_csv","f","t","k","x"])",
       invalid_length(4, "struct variant ChangeOperation::WhtItaxCsv with 3 elements")},
  };
  // Errors are compared whole, so a case fails if the right field is blamed for the wrong reason.
  test_support::expect_refused(cases);
}

}  // namespace
}  // namespace tavoro::changes::payment_file_test
