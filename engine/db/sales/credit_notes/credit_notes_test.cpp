/*
 * Runs credit notes end to end: the tests issue invoices, send createCreditNote through dispatch,
 * and between them read the outcome back from the note, the invoice, the list and the posted
 * entry. The fixture splits the two outcomes: credited expects a note and gives its JSON, refusal
 * gives the error's message, and both go through credit. Notes add up within a test, and what one
 * takes off an invoice limits the next, so the order of calls inside a test matters. Amounts are
 * whole numbers and rates are basis points, 1,600 being 16%.
 */
#include "db/sales/credit_notes/credit_notes.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/base/store.hpp"
#include "db/sales/testing/sales_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::SalesTest;

// Each test gets a fixture of its own, so numbering starts again at CN-0001 and no note carries
// over from another test.
class CreditNoteTest : public SalesTest {
 protected:
  // An issued invoice dated 2024-02-01 with the given lines, by id.
  std::string invoice(Json lines) { return created(invoice_input(std::move(lines)))["id"]; }

  // Price and rate are the credited line's own and need not match the sale, which lets a test ask
  // for a wrong one. No itemId, dims or restock is set; a test that needs one adds the key.
  static Json credit_line(std::uint32_t invoice_line, double quantity, std::int64_t unit_price,
                          std::int64_t rate_bps = 1'600) {
    return {{"invoiceLine", invoice_line},
            {"description", "Maize flour"},
            {"quantity", quantity},
            {"unitPrice", unit_price},
            {"taxRateBps", rate_bps}};
  }

  // The default date falls nine days after the invoices' 2024-02-01, so a note passes the date
  // check unless a test gives an earlier day.
  static Json note_input(std::string_view invoice_id, Json lines,
                         std::string_view date = "2024-02-10") {
    return {{"invoiceId", invoice_id},
            {"date", date},
            {"reason", "Returned"},
            {"lines", std::move(lines)}};
  }

  // Hands back the whole result without expecting success, so a test can look at the error's code
  // as well as its message.
  core::Result<Json> credit(const Json& input) {
    const std::vector<Json> args = {input};
    return dispatch(books(), "createCreditNote", args);
  }

  // EXPECT_TRUE records a refusal and lets the test go on, so a refused note gives a null Json
  // instead of reading a value that is not there.
  Json credited(const Json& input) {
    const auto note = credit(input);
    EXPECT_TRUE(note) << note.error().message;
    return note ? *note : Json();
  }

  // A note that goes through is really written and answers "created", so a case that expects
  // success can compare against that word, as FAILED does in the eTIMS cases.
  std::string refusal(const Json& input) {
    const auto note = credit(input);
    return note ? "created" : note.error().message;
  }

  // Reads the invoice again through getInvoice, because the JSON from its creation does not show
  // later credits or payments.
  Json invoice_now(std::string_view id) {
    const std::vector<Json> args = {std::string(id)};
    const auto read = dispatch(books(), "getInvoice", args);
    EXPECT_TRUE(read) << read.error().message;
    return read ? *read : Json();
  }

  // With no argument the filter is sent as null, which lists without narrowing.
  Json listed(Json filter = nullptr) {
    const std::vector<Json> args = {std::move(filter)};
    const auto list = dispatch(books(), "listCreditNotes", args);
    EXPECT_TRUE(list) << list.error().message;
    return list ? *list : Json();
  }
};

// The invoice totals 12,100: 2 at 5,000 with VAT of 1,600, and 500 with none. The note takes off
// 5,000 + 800 + 500 = 6,300, so 5,800 is still owed and the status is partially_paid.
TEST_F(CreditNoteTest, PostsTheLinesBackAndStoresThemAsSent) {
  const std::string id = invoice({line(5'000, 1'600, 2), line(500, 0)});
  Json input = note_input(id, {credit_line(0, 1, 5'000), credit_line(1, 1, 500, 0)});
  input["reason"] = "  Damaged in transit ";
  const Json note = credited(input);

  EXPECT_EQ(note["number"], "CN-0001");
  EXPECT_EQ(note["reason"], "Damaged in transit");
  EXPECT_EQ(note["invoiceNumber"], "INV-0001");
  EXPECT_EQ(note["customerName"], "Example Traders");
  EXPECT_EQ(note["subtotal"], 5'500);
  EXPECT_EQ(note["tax"], 800);
  EXPECT_EQ(note["total"], 6'300);
  // A line without an item carries neither itemId nor restock.
  EXPECT_EQ(note["lines"][1].dump(),
            R"({"dims":{},"invoiceLine":1,"description":"Maize flour","quantity":1,)"
            R"("unitPrice":500,"taxRateBps":0})");
  const std::string entry = note["entryId"];
  // Amounts are signed, credits being negative. Each credited line posts its own group that adds
  // up to zero: -5,800 + 5,000 + 800 for the first, -500 + 500 for the second. The contact sits on
  // the receivable lines alone.
  EXPECT_EQ(entry_lines(entry),
            "1100 -5800 Maize flour contact -; 4000 5000 Maize flour - -; "
            "2100 800 Maize flour - -; 1100 -500 Maize flour contact -; "
            "4000 500 Maize flour - -");
  // Net and VAT are negative because the note reduces the sale; the line at a rate of 0 goes under
  // non_vat.
  EXPECT_EQ(entry_vat(entry), "standard 1600 -5000 -800; non_vat 0 -500 0");

  const Json after = invoice_now(id);
  EXPECT_EQ(after["credited"], 6'300);
  EXPECT_EQ(after["status"], "partially_paid");
  EXPECT_EQ(listed(), Json::array({note}));
}

// Pieces of one invoice line at its sold price add up to the line exactly,
// rounding and discount included.
TEST_F(CreditNoteTest, PiecesOfALineSumToTheLine) {
  struct Case {
    const char* name;
    Json sold;
    std::vector<double> pieces;
  };
  Json discounted = line(1'000, 1'600, 3);
  discounted["discount"] = 100;
  // Half of 1,001 is 500.5, so two halves each rounded up would give 1,002. A third of the
  // discount of 100 is 33.33, so three shares of 33 would lose 1. Both cases hold only if a later
  // piece takes account of what the earlier ones took.
  const std::vector<Case> cases = {
      {"halves with rounding", line(1'001), {0.5, 0.5}},
      {"thirds of a discount", discounted, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json sold = created(invoice_input({c.sold}));
    std::int64_t subtotal = 0;
    std::int64_t tax = 0;
    for (const double piece : c.pieces) {
      // The price is read back from the sold line, since pieces are promised to add up only when
      // credited at the sold price.
      const Json note =
          credited(note_input(sold["id"].get<std::string>(),
                              {credit_line(0, piece, c.sold["unitPrice"].get<std::int64_t>())}));
      subtotal += note["subtotal"].get<std::int64_t>();
      tax += note["tax"].get<std::int64_t>();
    }
    // The sale's own figures are the yardstick. With the whole line credited, the credits alone
    // settle the invoice and it becomes paid without a payment.
    EXPECT_EQ(subtotal, sold["subtotal"]);
    EXPECT_EQ(tax, sold["tax"]);
    const Json after = invoice_now(sold["id"].get<std::string>());
    EXPECT_EQ(after["credited"], sold["total"]);
    EXPECT_EQ(after["status"], "paid");
  }
}

TEST_F(CreditNoteTest, DimensionsComeFromTheLineTheNoteOrWhatWasSold) {
  const std::string a = branch("A");
  const std::string b = branch("B");
  Json on_b = line(1'000, 0);
  on_b["dims"] = {{"branch", b}};
  Json input = invoice_input({line(1'000, 0, 2), on_b, line(1'000, 0)});
  input["dims"] = {{"branch", a}};
  const std::string id = created(input)["id"];

  Json own = credit_line(2, 1, 1'000, 0);
  own["dims"] = {{"branch", b}};
  const Json note =
      credited(note_input(id, {credit_line(0, 1, 1'000, 0), credit_line(1, 1, 1'000, 0), own}));
  EXPECT_EQ(note["dims"], Json({{"branch", a}}));
  EXPECT_EQ(note["lines"][0]["dims"], Json({{"branch", a}}));
  EXPECT_EQ(note["lines"][1]["dims"], Json({{"branch", b}}));
  EXPECT_EQ(note["lines"][2]["dims"], Json({{"branch", b}}));
  // The receivable and the revenue of a line share its branch, so each branch balances by itself
  // as well as the entry as a whole.
  EXPECT_EQ(entry_lines(note["entryId"].get<std::string>()),
            "1100 -1000 Maize flour contact A; 4000 1000 Maize flour - A; "
            "1100 -1000 Maize flour contact B; 4000 1000 Maize flour - B; "
            "1100 -1000 Maize flour contact B; 4000 1000 Maize flour - B");

  // The note's own dimensions come before those of what was sold.
  Json elsewhere = note_input(id, {credit_line(0, 0.5, 1'000, 0)});
  elsewhere["dims"] = {{"branch", b}};
  const Json moved = credited(elsewhere);
  EXPECT_EQ(moved["dims"], Json({{"branch", b}}));
  EXPECT_EQ(moved["lines"][0]["dims"], Json({{"branch", b}}));
}

TEST_F(CreditNoteTest, TheInvoiceStatusFollowsWhatIsSettled) {
  struct Case {
    const char* name;
    std::int64_t paid_before;  // of 2,320
    double credited_quantity;  // of 2
    std::string_view status;
  };
  // The invoice is 2,320 and each note takes off 1,160. Nothing paid leaves half owing; 1,160 paid
  // plus 1,160 credited reaches the total; an invoice already paid can still be credited and stays
  // paid.
  const std::vector<Case> cases = {
      {"unpaid, credited in part", 0, 1, "partially_paid"},
      {"paid in part, the rest credited", 1'160, 1, "paid"},
      {"paid, credited in part", 2'320, 1, "paid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = invoice({line(1'000, 1'600, 2)});
    if (c.paid_before > 0) {
      const auto bank =
          query_scalar(db(), "SELECT id FROM accounts WHERE code='1020'").value_or(SqlValue());
      // The payment is dated between the invoice (2024-02-01) and the note (2024-02-10), so it is
      // already counted when the credit settles the status.
      const std::vector<Json> args = {id, Json{{"date", "2024-02-05"},
                                               {"moneyAccountId", std::get<std::string>(bank)},
                                               {"amount", c.paid_before}}};
      const auto payment = dispatch(books(), "recordInvoicePayment", args);
      ASSERT_TRUE(payment) << payment.error().message;
    }
    credited(note_input(id, {credit_line(0, c.credited_quantity, 1'000)}));
    const Json after = invoice_now(id);
    EXPECT_EQ(after["status"], c.status);
    // A credit is kept apart from payments: amountPaid does not move when credited does.
    EXPECT_EQ(after["amountPaid"], c.paid_before);
    EXPECT_EQ(after["credited"], 1'160);
  }
}

TEST_F(CreditNoteTest, TakesOffAtMostWhatIsLeft) {
  // 4 at 25%: net 4, VAT 1. Half at the sold price leaves 2; half again at 3 is
  // priced on its own, 2 and VAT 1, one more than is left.
  const std::string id = invoice({line(4, 2'500)});
  // Half of 4 is net 2, and its VAT of 0.5 rounds up to 1, giving 3 of the invoice's 5.
  EXPECT_EQ(credited(note_input(id, {credit_line(0, 0.5, 4, 2'500)}))["total"], 3);
  EXPECT_EQ(refusal(note_input(id, {credit_line(0, 0.5, 3, 2'500)})),
            "A credit note cannot take off more than is left on the invoice");
  // The refusal above took nothing, so this half still finds 2 left. At the sold price it gets the
  // rest of the line: net 2 and no VAT, because the first half already took the 1.
  EXPECT_EQ(credited(note_input(id, {credit_line(0, 0.5, 4, 2'500)}))["total"], 2);
  EXPECT_EQ(invoice_now(id)["credited"], 5);

  // Half of 1 rounds up to all of it, leaving a second half worth nothing.
  const std::string small = invoice({line(1, 0)});
  EXPECT_EQ(credited(note_input(small, {credit_line(0, 0.5, 1, 0)}))["total"], 1);
  EXPECT_EQ(refusal(note_input(small, {credit_line(0, 0.5, 1, 0)})),
            "A credit note must take off more than zero");
}

TEST_F(CreditNoteTest, RefusesWhatTheInvoiceDoesNotAllow) {
  const std::string id = invoice({line(1'000, 1'600, 2)});
  Json draft_input = invoice_input({line(1'000)});
  draft_input["draft"] = true;
  const std::string draft = created(draft_input)["id"];
  // One unit credited already: one more is all that is left of the line.
  credited(note_input(id, {credit_line(0, 1, 1'000)}));

  struct Case {
    const char* name;
    Json input;
    std::string message;
  };
  Json blank = note_input(id, {credit_line(0, 1, 1'000)});
  blank["reason"] = "   ";
  Json with_item = credit_line(0, 1, 1'000);
  with_item["itemId"] = "item-1";
  // Each case breaks one rule and is otherwise acceptable where it can be, so the message shows
  // which check answered. The line past the end is index 1 on an invoice of one line. A price of
  // 1,001 is refused although half a unit of it comes to far less than the line. The quantities
  // 0.5 and 0.501 each fit in the 1 that is left, but together pass it by a thousandth, so lines
  // on the same sold line are counted together.
  const std::vector<Case> cases = {
      {"blank reason", blank, "Give a reason for the credit note"},
      {"unknown invoice", note_input("nope", {credit_line(0, 1, 1'000)}), "Invoice not found"},
      {"draft", note_input(draft, {credit_line(0, 1, 1'000)}),
       "Only an issued invoice can be credited. Edit or cancel a draft instead"},
      {"the day before", note_input(id, {credit_line(0, 1, 1'000)}, "2024-01-31"),
       "A credit note cannot be dated before the invoice"},
      {"line past the end", note_input(id, {credit_line(1, 1, 1'000)}),
       "A credited line is not on this invoice"},
      {"another item", note_input(id, {with_item}), "A credited line is not on this invoice"},
      {"another rate", note_input(id, {credit_line(0, 1, 1'000, 800)}),
       "A credited line keeps the VAT rate it was sold at"},
      {"above the price", note_input(id, {credit_line(0, 0.5, 1'001)}),
       "A credited line cannot be priced above what it was sold for"},
      {"more than is left of the line",
       note_input(id, {credit_line(0, 0.5, 900), credit_line(0, 0.501, 900)}),
       "A credited quantity is more than is left to credit on this invoice"},
      {"no lines", note_input(id, Json::array()),
       "An invoice needs at least one line, and at most 1,000 lines"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refusal(c.input), c.message);
  }
  // Dated the invoice's own day, the rest of the line still goes.
  EXPECT_EQ(credited(note_input(id, {credit_line(0, 1, 1'000)}, "2024-02-01"))["number"],
            "CN-0002");
  // Ten refusals lie between the two notes and used up no number: the counter holds the last
  // number given, 2.
  EXPECT_EQ(*get_meta_value(books(), "credit_note_seq"), "2");
}

TEST_F(CreditNoteTest, AnInvoiceOnEtimsIsCreditedThroughKra) {
  constexpr std::string_view kOnEtims =
      "This invoice is on eTIMS. Send the credit note to KRA instead";
  struct Case {
    std::string_view state;  // of its sale document in the outbox
    std::string_view answer;
  };
  // A rejected sale document frees the invoice again.
  const std::vector<Case> cases = {{"PENDING", kOnEtims},
                                   {"SUBMITTED", kOnEtims},
                                   {"COMPLETED", kOnEtims},
                                   {"FAILED", "created"}};
  std::int64_t seq = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    // A new invoice for each state keeps one case's outbox row, and the note made in the FAILED
    // case, from deciding another.
    const std::string id = invoice({line(1'000)});
    ++seq;
    // The outbox row is written straight into the table, which puts the sale document in a chosen
    // state without sending anything. The invoice's id serves as the row's id and ref as well, so
    // rows of different cases cannot clash.
    ASSERT_TRUE(sql_execute(db(),
                            "INSERT INTO etims_outbox(id,ref,kind,invoice_id,seq,state,"
                            "payload_json,subtotal,tax,created_at,updated_at) "
                            "VALUES(?,?,'sale',?,?,?,'{}',1000,160,'t','t')",
                            {id, id, id, seq, std::string(c.state)}));
    EXPECT_EQ(refusal(note_input(id, {credit_line(0, 1, 1'000)})), c.answer);
  }
}

TEST_F(CreditNoteTest, NumbersFollowTheDeviceSeries) {
  const std::string id = invoice({line(1'000, 1'600, 2)});
  // With a series in the sync state, the number carries its letter and the counter moves to a key
  // of its own, credit_note_seq:B, so two series can count from 1 without giving the same number.
  ASSERT_TRUE(set_meta_value(books(), "sync.state",
                             R"({"v":1,"spaceId":"s","businessId":"duka2024","node":"ab12cd34",)"
                             R"("series":"B","cursor":0})"));
  EXPECT_EQ(credited(note_input(id, {credit_line(0, 1, 1'000)}))["number"], "CN-B-0001");
  EXPECT_EQ(*get_meta_value(books(), "credit_note_seq:B"), "1");

  // A counter that is not a number stops the note. Starting again from 1 would repeat CN-B-0001,
  // and the list still holds the one note made before.
  ASSERT_TRUE(set_meta_value(books(), "credit_note_seq:B", "x"));
  const auto unreadable = credit(note_input(id, {credit_line(0, 1, 1'000)}));
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().code, "INVALID_DATABASE");
  EXPECT_EQ(listed().size(), 1U);
}

TEST_F(CreditNoteTest, ARepeatedExternalRefAnswersTheFirstNote) {
  // Three units are sold so that a second note of 1 would fit; what keeps the credited amount at
  // 1,160 is the reference, not a lack of quantity.
  const std::string id = invoice({line(1'000, 1'600, 3)});
  Json input = note_input(id, {credit_line(0, 1, 1'000)});
  input["externalRef"] = "ret-7";
  const Json first = credited(input);
  EXPECT_EQ(credited(input), first);
  EXPECT_EQ(invoice_now(id)["credited"], 1'160);

  // The reference alone is not enough: the rest of the input must match too, or a different note
  // would be mistaken for the first.
  input["reason"] = "Something else";
  EXPECT_EQ(refusal(input), "This externalRef belongs to a different credit note");
  EXPECT_EQ(listed().size(), 1U);
}

TEST_F(CreditNoteTest, TheSameNoteInAnotherFormAnswersTheFirst) {
  const std::string id = invoice({line(1'000, 1'600, 3)});
  Json input = note_input(id, {credit_line(0, 1, 1'000)});
  input["externalRef"] = "ret-7";
  input["dims"] = Json::object();
  const Json first = credited(input);
  // An optional field sent as null counts as left out, so these inputs read the same as the first
  // although their JSON differs.
  Json with_nulls = input;
  with_nulls["lines"][0]["restock"] = nullptr;
  with_nulls["lines"][0]["itemId"] = nullptr;
  Json listed_note =
      in_list_form(input, {"dims", "invoiceId", "date", "reason", "lines", "externalRef"});
  for (const Json& again : {with_nulls, listed_note}) {
    SCOPED_TRACE(again.dump());
    EXPECT_EQ(credited(again), first);
  }
  EXPECT_EQ(listed().size(), 1U);
}

TEST_F(CreditNoteTest, TheListFiltersByInvoiceAndContactNewestFirst) {
  const std::string a = invoice({line(1'000, 1'600, 3)});
  Json other = invoice_input({line(1'000)});
  other["customerName"] = "Other Shop";
  const Json b = created(other);
  const Json early = credited(note_input(a, {credit_line(0, 1, 1'000)}, "2024-02-05"));
  const Json late = credited(note_input(a, {credit_line(0, 1, 1'000)}, "2024-02-20"));
  const Json of_b = credited(note_input(b["id"].get<std::string>(), {credit_line(0, 1, 1'000)}));

  // The notes were made in the order early, late, of_b, so this order comes from their dates: the
  // 20th, the 10th, the 5th.
  EXPECT_EQ(listed(), Json::array({late, of_b, early}));
  EXPECT_EQ(listed({{"invoiceId", a}}), Json::array({late, early}));
  EXPECT_EQ(listed({{"contactId", b["contactId"]}}), Json::array({of_b}));
  // The two filters must both hold: the second contact has a note, but not on the first invoice.
  EXPECT_EQ(listed({{"invoiceId", a}, {"contactId", b["contactId"]}}), Json::array());

  // A note whose entry no longer stands (its sync claim lost) drops out.
  exec("UPDATE entry_state SET live=0 WHERE entry_id='" + late["entryId"].get<std::string>() + "'");
  EXPECT_EQ(listed({{"invoiceId", a}}), Json::array({early}));
}

}  // namespace
}  // namespace tavoro::db
