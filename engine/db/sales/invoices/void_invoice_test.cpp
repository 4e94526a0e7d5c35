/*
 * Runs voidInvoice through the dispatcher against real books and inspects the rows it leaves. The
 * tests cover a draft, an issued invoice, the cost of sales, the refusals in their order and a
 * refusal by the database itself. Where a void must fail, books_state is taken before and after
 * and must not differ. Some states are written with SQL, such as eTIMS documents and the link to a
 * cost entry.
 */
#include "db/sales/invoices/void_invoice.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "db/base/store.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/sales/testing/sales_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class VoidInvoiceTest : public test_support::SalesTest {
 public:
  // Answers the code and message joined by a space, or "done" when the void went through, so a
  // void accepted by mistake shows up as a plain mismatch.
  std::string refusal(std::vector<Json> args) {
    const auto reply = dispatch(books(), "voidInvoice", args);
    return reply ? "done" : reply.error().code + " " + reply.error().message;
  }

  // 1,000 + 160 VAT issued 2024-02-01, or kept as a draft.
  Json invoice(bool draft = false) {
    Json input = invoice_input({line(1'000)});
    if (draft) input["draft"] = true;
    return created(input);
  }

  // The reference doubles as the row id, so it must differ between documents. The counter is
  // static and runs on across calls, giving each row its own sequence number. The amounts match
  // invoice(): 1,000 and 160 tax.
  void outbox(const Json& invoice, std::string_view ref, std::string_view state) {
    static int seq = 0;
    ASSERT_TRUE(sql_execute(
        db(),
        "INSERT INTO etims_outbox(id,ref,kind,invoice_id,seq,state,"
        "payload_json,subtotal,tax,created_at,updated_at) VALUES(?1,?1,"
        "'sale',?2,?3,?4,'{}',1000,160,'2024-02-01T00:00:00Z',"
        "'2024-02-01T00:00:00Z')",
        {std::string(ref), invoice["id"].get<std::string>(), ++seq, std::string(state)}));
  }

  // What a refused void could have touched.
  std::string books_state() {
    // One line of text with the entry count, every invoice's status and reason, the outbox count
    // and the number of void audit records. A half-done void would change at least one of them.
    return rows_text(
        "SELECT (SELECT count(*) FROM entries) AS a,"
        "(SELECT group_concat(status||' '||COALESCE(void_reason,'-'),',') FROM invoices) AS b,"
        "(SELECT count(*) FROM etims_outbox) AS c,"
        "(SELECT count(*) FROM audit_log WHERE action='invoice.void') AS d");
  }
};

TEST_F(VoidInvoiceTest, ADraftIsVoidedWithNoEntryAndItsRejectedDocumentsGo) {
  const Json draft = invoice(true);
  // FAILED is the one state that does not hold an invoice, so the draft can be voided and the
  // document removed with it.
  outbox(draft, "R1", "FAILED");
  const std::string entries = rows_text("SELECT count(*) AS a FROM entries");
  // Any date will do for a draft, even one before its issue date.
  const Json voided = ok("voidInvoice", {draft["id"], "  Typed twice  ", "2024-01-01"});
  EXPECT_EQ(voided["status"], "void");
  EXPECT_EQ(voided["voidReason"], "Typed twice");
  EXPECT_EQ(rows_text("SELECT count(*) AS a FROM entries"), entries);
  EXPECT_EQ(rows_text("SELECT count(*) AS a FROM etims_outbox"), "0");
  // The audit record carries the trimmed reason, as the invoice does.
  EXPECT_EQ(rows_text("SELECT detail AS a FROM audit_log WHERE action='invoice.void'"),
            R"({"number":"INV-0001","reason":"Typed twice"})");
  EXPECT_EQ(refusal({draft["id"], "Again"}), "INVALID_INPUT This invoice is already void");
}

TEST_F(VoidInvoiceTest, AnIssuedInvoiceIsReversedOnItsIssueDateUnlessAnotherIsGiven) {
  const Json first = invoice();
  // A null date counts as not given, so the reversal takes the issue date.
  const Json voided = ok("voidInvoice", {first["id"], "Wrong customer", nullptr});
  EXPECT_EQ(voided["status"], "void");
  EXPECT_EQ(voided["outstanding"], 0);
  const std::string reversal = rows_text("SELECT id AS a FROM entries WHERE reverses_id=?",
                                         {first["entryId"].get<std::string>()});
  EXPECT_EQ(rows_text("SELECT date AS a,memo AS b FROM entries WHERE id=?", {reversal}),
            "2024-02-01 Void INV-0001: Wrong customer");
  // The sale's signs turned round: the receivable loses 1,160, while 1,000 of sales and 160 of VAT
  // are taken back. The three amounts sum to zero.
  EXPECT_EQ(entry_lines(reversal), "1100 -1160 - contact -; 4000 1000 - - -; 2100 160 - - -");

  const Json second = invoice();
  // With a later date given, the reversal is dated 5 March although the invoice was issued on 1
  // February.
  ok("voidInvoice", {second["id"], "Late", "2024-03-05"});
  EXPECT_EQ(rows_text("SELECT date AS a FROM entries WHERE reverses_id=?",
                      {second["entryId"].get<std::string>()}),
            "2024-03-05");
}

TEST_F(VoidInvoiceTest, TheCostOfSalesIsTakenBackAndNettedWithWhatStockReturns) {
  ASSERT_TRUE(call("createAccount", R"([{"code":"1300","name":"Stock","type":"asset"}])"));
  ASSERT_TRUE(
      call("createAccount", R"([{"code":"5000","name":"Cost of sales","type":"expense"}])"));
  const Json issued = invoice();
  const auto code_id = [&](std::string_view code) {
    return rows_text("SELECT id AS a FROM accounts WHERE code=?", {std::string(code)});
  };
  // The cost entry is posted by hand and linked to the invoice below, because the sale itself
  // makes none here. Expense rises by 600 and stock falls by 600, so the entry balances.
  EntryDraft cost;
  cost.date = "2024-02-01";
  cost.memo = "Cost of INV-0001";
  cost.source = core::EntrySource::Stock;
  cost.source_ref = "INV-0001";
  cost.lines = {{code_id("5000"), 600, std::nullopt, std::nullopt, {}},
                {code_id("1300"), -600, std::nullopt, std::nullopt, {}}};
  const auto posted = post_entry(books(), cost);
  ASSERT_TRUE(posted) << posted.error().message;
  ASSERT_TRUE(sql_execute(db(), "UPDATE invoices SET cogs_entry_id=? WHERE id=?",
                          {posted->meta.id, issued["id"].get<std::string>()}));

  ok("voidInvoice", {issued["id"], "Wrong customer", "2024-02-03"});
  EXPECT_EQ(
      rows_text("SELECT date AS a,memo AS b FROM entries WHERE reverses_id=?", {posted->meta.id}),
      "2024-02-03 Cancelled INV-0001");
  EXPECT_EQ(
      entry_lines(rows_text("SELECT id AS a FROM entries WHERE reverses_id=?", {posted->meta.id})),
      "5000 -600 - - -; 1300 600 - - -");
  // Nothing comes back into stock while no item tracks quantity, so the netted
  // entry books the cost again: the goods stay sold.
  const std::string netted = rows_text(
      "SELECT id AS a FROM entries WHERE memo='Cancelled INV-0001' AND reverses_id IS NULL");
  EXPECT_EQ(
      rows_text("SELECT date AS a,source AS b,source_ref AS c FROM entries WHERE id=?", {netted}),
      "2024-02-03 stock INV-0001");
  EXPECT_EQ(entry_lines(netted), "1300 -600 - - -; 5000 600 - - -");
}

TEST_F(VoidInvoiceTest, RefusalsComeInOrderAndWriteNothing) {
  const Json issued = invoice();
  const std::string id = issued["id"];
  const std::string bank = rows_text("SELECT id AS a FROM accounts WHERE code='1020'");
  // Half a unit at 1,000 plus 16% tax credits 580 of 1,160. Any credit above zero is enough to
  // block the void.
  const Json credited = invoice();
  ok("createCreditNote", {{{"invoiceId", credited["id"]},
                           {"date", "2024-02-05"},
                           {"reason", "Returned"},
                           {"lines", Json::array({{{"invoiceLine", 0},
                                                   {"description", "Maize flour"},
                                                   {"quantity", 0.5},
                                                   {"unitPrice", 1'000},
                                                   {"taxRateBps", 1'600}}})}}});
  const Json paid = invoice();
  ok("recordInvoicePayment",
     {paid["id"], {{"date", "2024-02-10"}, {"moneyAccountId", bank}, {"amount", 100}}});
  const Json pending = invoice();
  // The two ways eTIMS can hold an invoice are tried separately: a document still in the outbox
  // here, and eTIMS data stored on the invoice next.
  outbox(pending, "P1", "PENDING");
  const Json signed_one = invoice();
  ASSERT_TRUE(sql_execute(db(), "UPDATE invoices SET etims_json=? WHERE id=?",
                          {std::string(R"({"invoiceNumber":"1","etimsUrl":"https://e.example/1"})"),
                           signed_one["id"].get<std::string>()}));
  // Taken after all the set-up, so it must still hold once every refusal has run.
  const std::string before = books_state();

  // One byte over the limit of 4,096.
  const std::string too_long(4'097, 'x');
  struct Case {
    std::vector<Json> args;
    std::string refusal;
  };
  // The order shows in cases with two faults. An unknown invoice with an impossible date gets the
  // date's refusal, and an unknown invoice with a blank reason gets "Invoice not found", because
  // the reason is checked only once the invoice is loaded.
  const std::vector<Case> cases = {
      // The date is read before anything else is looked at.
      {{"nope", "Reason", "2025-02-30"}, "INVALID_INPUT Enter a valid date in YYYY-MM-DD format"},
      {{"nope", "   "}, "INVALID_INPUT Invoice not found"},
      {{id, "   "}, "INVALID_INPUT Give a reason for voiding the invoice"},
      {{id, too_long}, "INVALID_INPUT " + std::string(core::kTextTooLong)},
      {{id, nullptr}, "INVALID_INPUT " + std::string(core::kCheckFields)},
      {{pending["id"], "Reason"},
       "INVALID_INPUT This invoice is on eTIMS, so it cannot be cancelled or edited. Issue a "
       "credit note instead"},
      {{signed_one["id"], "Reason"},
       "INVALID_INPUT This invoice is on eTIMS, so it cannot be cancelled or edited. Issue a "
       "credit note instead"},
      {{credited["id"], "Reason"},
       "INVALID_INPUT Part of this invoice is credited. Credit the rest with a credit note "
       "instead"},
      {{paid["id"], "Reason"},
       "INVALID_INPUT This invoice has payments. Undo the payments before voiding it"},
      {{id, "Reason", "2024-01-31"}, "INVALID_INPUT The void date cannot be before the issue date"},
  };
  for (const Case& c : cases) {
    // Cut to 80 characters so that the case with the very long reason does not flood the failure
    // message.
    EXPECT_EQ(refusal(c.args), c.refusal) << Json(c.args).dump().substr(0, 80);
  }
  EXPECT_EQ(books_state(), before);

  // A locked period at the void date is the journal's refusal.
  ok("setLockDate", {"2024-02-20"});
  // 15 February passes the void's own checks, being after the issue date, and is refused when the
  // reversal is posted into the locked period. Only the code, 13 characters long, is compared.
  EXPECT_EQ(refusal({id, "Reason", "2024-02-15"}).substr(0, 13), "PERIOD_LOCKED");
  EXPECT_EQ(books_state(), before);
  // An undone payment no longer stands in the way.
  const std::string payment = rows_text("SELECT id AS a FROM invoice_payments");
  ok("undoInvoicePayment", {payment, "2024-02-21"});
  // The undo and the void are both dated 21 February, after the lock. Left out, the void date
  // would default to the issue date of 1 February, which is locked.
  EXPECT_EQ(ok("voidInvoice", {paid["id"], "Reason", "2024-02-21"})["status"], "void");
}

TEST_F(VoidInvoiceTest, ATriggerRefusalIsTheRecordKeptAndUndoesTheWholeVoid) {
  const Json issued = invoice();
  // The fiscal backstop, standing in for a document KRA took between the
  // check and the write.
  ASSERT_TRUE(sql_execute_batch(
      db(),
      "CREATE TEMP TRIGGER refuse_void BEFORE UPDATE OF status ON invoices "
      "WHEN NEW.status='void' BEGIN SELECT RAISE(ABORT,'This invoice is on eTIMS and cannot be "
      "cancelled. Issue a credit note instead'); END"));
  const std::string before = books_state();
  // The caller gets the general RECORD_KEPT message, not the trigger's own text.
  EXPECT_EQ(refusal({issued["id"], "Reason"}),
            "RECORD_KEPT This change conflicts with the books. Check the affected record and try "
            "again.");
  EXPECT_EQ(books_state(), before);
}

}  // namespace
}  // namespace tavoro::db
