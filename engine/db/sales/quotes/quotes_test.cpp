/*
 * Drives the quote methods by name with JSON arguments and checks the answers, the exact refusal
 * texts and the rows left behind. Most tests create a quote, change it or the clock, and compare
 * what a read answers with what the table stores, since a sent quote can read as expired. Refusal
 * tests also check that quotes, invoices and number sequences are untouched. The later tests cover
 * conversion, the freeze while an invoice stands, and branch limits.
 */
#include "db/sales/quotes/quotes.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/base/store.hpp"
#include "db/hr_links/testing/employee_rows.hpp"
#include "db/sales/testing/sales_fixture.hpp"

namespace tavoro::db {
namespace {

using test_support::SalesTest;

// Adds quote arguments, refusal texts and raw rows to the sales fixture.
class QuotesTest : public SalesTest {
 public:
  // Without a status the key is left out altogether, so createQuote falls back to draft and
  // updateQuote to the state the quote has.
  static core::Json quote_input(std::string_view issue, std::string_view expiry,
                                std::optional<std::string_view> status = std::nullopt) {
    // The one line is 2 units at 1,000 with a tax rate of 1,600 hundredths of a percent: subtotal
    // 2,000, tax 320, total 2,320.
    core::Json input = {{"customerName", "Example Traders"},
                        {"issueDate", issue},
                        {"expiryDate", expiry},
                        {"lines", {line(1'000, 1'600, 2)}}};
    if (status) input["status"] = *status;
    return input;
  }

  // The answer, failing the test when the call is refused.
  // "<code> <message>" of a refusal, or "answered".
  std::string refusal(std::string_view method, std::vector<core::Json> args) {
    const auto answer = run(method, std::move(args));
    return answer ? "answered" : answer.error().code + " " + answer.error().message;
  }

  // Shows the stored row, not the quote as read, so an expired quote appears here as sent. A null
  // invoice_id prints as "-". Because updated_at is included, comparing two of these texts also
  // catches a write that changed nothing else.
  std::string quote_row(std::string_view id) {
    return rows_text(
        "SELECT status AS a,invoice_id AS b,issue_date AS c,updated_at AS d "
        "FROM quotes WHERE id=?",
        {std::string(id)});
  }
};

TEST_F(QuotesTest, ASentQuoteReadsExpiredOnlyAfterItsExpiryDate) {
  const core::Json quote = ok("createQuote", {quote_input("2025-03-01", "2025-03-31", "sent")});
  EXPECT_EQ(quote["number"], "QUO-0001");
  EXPECT_EQ(quote["subtotal"], 2'000);
  EXPECT_EQ(quote["tax"], 320);
  EXPECT_EQ(quote["total"], 2'320);
  EXPECT_EQ(quote["invoiceId"], nullptr);
  const std::string id = quote["id"];
  // Asks both reads for the same day and requires them to agree, so the boundary is checked for
  // the single quote and for the list at once.
  const auto read_on = [&](std::string_view today) {
    const core::Json options = {{"today", today}};
    const core::Json got = ok("getQuote", {id, options});
    const core::Json listed = ok("listQuotes", {options});
    EXPECT_EQ(listed.size(), 1U);
    EXPECT_EQ(listed[0]["status"], got["status"]);
    return got["status"].get<std::string>();
  };
  // The expiry date is itself still a valid day; the quote turns on the day after.
  EXPECT_EQ(read_on("2025-03-31"), "sent");
  EXPECT_EQ(read_on("2025-04-01"), "expired");
  // Going back to an earlier day reads sent again, which shows that the expired reads stored
  // nothing.
  EXPECT_EQ(read_on("2025-03-01"), "sent");
  // Without a day the books' own today decides, in the book's zone: Nairobi
  // turns to April at 21:00 UTC.
  host->now = "2025-03-31T20:59:00.000Z";
  // 20:59 UTC is 23:59 in Nairobi, still the expiry date. One minute later it is midnight on 1
  // April there, although the UTC date is still 31 March.
  EXPECT_EQ(ok("getQuote", {id})["status"], "sent");
  host->now = "2025-03-31T21:00:00.000Z";
  EXPECT_EQ(ok("getQuote", {id})["status"], "expired");
  EXPECT_EQ(ok("listQuotes", {})[0]["status"], "expired");
  // A draft past its expiry is still a draft: only a sent quote expires.
  const core::Json draft = ok("createQuote", {quote_input("2025-03-01", "2025-03-31")});
  EXPECT_EQ(ok("getQuote", {draft["id"], {{"today", "2025-04-01"}}})["status"], "draft");
}

TEST_F(QuotesTest, UpdatingAnExpiredQuoteWithoutStatusStoresItSent) {
  const std::string id = ok("createQuote", {quote_input("2024-01-01", "2024-01-31", "sent")})["id"];
  host->now = "2024-02-10T09:00:00.000Z";
  ASSERT_EQ(ok("getQuote", {id})["status"], "expired");
  core::Json changed = quote_input("2024-01-01", "2024-02-05");
  changed["lines"] = {line(3'000, 0)};
  changed["notes"] = " call first ";
  const core::Json updated = ok("updateQuote", {id, changed});
  // The new expiry, 5 February, is still before the clock's 10 February, so the answer reads
  // expired while the row checked below holds sent.
  EXPECT_EQ(updated["status"], "expired");
  EXPECT_EQ(updated["total"], 3'000);
  EXPECT_EQ(updated["notes"], "call first");
  EXPECT_EQ(updated["number"], "QUO-0001");
  EXPECT_EQ(quote_row(id), "sent - 2024-01-01 2024-02-10T09:00:00.000Z");
  changed["expiryDate"] = "2024-02-28";
  // No status is sent here either. Moving the expiry past the clock's day is enough for the stored
  // sent to show again.
  EXPECT_EQ(ok("updateQuote", {id, changed})["status"], "sent");
  changed["status"] = "declined";
  // Declined reads as declined whatever the expiry, and it replaces the kept state because the
  // input names it.
  EXPECT_EQ(ok("updateQuote", {id, changed})["status"], "declined");
}

TEST_F(QuotesTest, RefusesBeforeWritingAnything) {
  // Starts from a valid input and replaces one key, so a case fails for that key alone.
  const auto with = [](std::string_view key, core::Json value) {
    core::Json input = quote_input("2025-03-01", "2025-03-31");
    input[std::string(key)] = std::move(value);
    return input;
  };
  // Wrong in two ways, with no lines and an expiry before the issue date, to pin down which
  // refusal comes first.
  core::Json no_lines_early_expiry = with("expiryDate", "2025-02-01");
  no_lines_early_expiry["lines"] = core::Json::array();
  // 30 February is no date and "total" is no key of a quote; the date error must win over the
  // general one.
  core::Json bad_date_and_total = with("issueDate", "2025-02-30");
  bad_date_and_total["total"] = 1;
  struct Case {
    const char* name;
    core::Json argument;
    std::string refusal;
  };
  const std::string fields = "INVALID_INPUT " + std::string(core::kCheckFields);
  // The cases cover three stages: reading the argument, the quote's own checks, and the invoice
  // preparation, which refuses the blank customer and the unknown salesperson.
  const std::vector<Case> cases = {
      {"accepted on create", with("status", "accepted"),
       "INVALID_INPUT Save a new quote as draft or sent"},
      {"expired on create", with("status", "expired"),
       "INVALID_INPUT Save a new quote as draft or sent"},
      {"unknown status word", with("status", "open"), fields},
      {"expiry a day early", with("expiryDate", "2025-02-28"),
       "INVALID_INPUT The quote cannot expire before its date"},
      {"no lines", with("lines", core::Json::array()),
       "INVALID_INPUT A quote needs at least one line"},
      {"no lines before the dates", no_lines_early_expiry,
       "INVALID_INPUT A quote needs at least one line"},
      {"invalid date before the unknown key", bad_date_and_total,
       "INVALID_DATE Enter a valid date in YYYY-MM-DD format"},
      {"key it does not have", with("total", 100), fields},
      {"invoice-only key", with("draft", true), fields},
      {"no customer", with("customerName", " "), "INVALID_INPUT Enter the customer's name"},
      {"salesperson", with("salesRepId", "emp-1"),
       "INVALID_INPUT Choose the salesperson from your people list"},
      {"array one short",
       core::Json::array({nullptr,
                          "Example Traders",
                          nullptr,
                          "2025-03-01",
                          "2025-03-31",
                          {line(1'000)},
                          nullptr,
                          nullptr}),
       fields},
      {"null", nullptr, fields},
      {"text", "quote", fields},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refusal("createQuote", {c.argument}), c.refusal);
  }
  // No argument at all is refused like a null one.
  EXPECT_EQ(refusal("createQuote", {}), fields);
  // Checked after all the cases together, so one that left a quote, a customer or a used number
  // behind would show up here.
  EXPECT_EQ(count("SELECT COUNT(*) FROM quotes"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM contacts"), 0);
  EXPECT_EQ(get_meta_value(books(), "quote_seq").value(), std::nullopt);
}

TEST_F(QuotesTest, ReadsTheArrayFormAndEqualDates) {
  // The array form has nine places in the order of QuoteInput's fields. The nulls hold the places
  // of the contact, notes and salesperson; the array with eight places is refused in the test
  // above.
  const core::Json array_form = core::Json::array({{{"branch", branch("TOWN")}},
                                                   "Example Traders",
                                                   nullptr,
                                                   "2025-03-01",
                                                   "2025-03-01",
                                                   {line(1'000)},
                                                   nullptr,
                                                   "sent",
                                                   nullptr});
  const core::Json quote = ok("createQuote", {array_form});
  EXPECT_EQ(quote["expiryDate"], "2025-03-01");
  EXPECT_EQ(quote["status"], "sent");
  EXPECT_EQ(quote["dims"], core::Json({{"branch", branch("TOWN")}}));
  // The line carries the quote's branch as well.
  EXPECT_EQ(quote["lines"][0]["dims"], core::Json({{"branch", branch("TOWN")}}));
  // Naming a customer without a contact id leaves exactly one contact of that name.
  EXPECT_EQ(count("SELECT COUNT(*) FROM contacts WHERE name='Example Traders'"), 1);
  // A quote posts nothing to the ledger, and no audit action mentions it.
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action LIKE '%quote%'"), 0);
}

TEST_F(QuotesTest, ListsNewestFirstThenByNumber) {
  for (const char* issue : {"2025-01-05", "2025-02-01", "2025-01-05"}) {
    ok("createQuote", {quote_input(issue, "2025-03-31")});
  }
  std::string order;
  for (const core::Json& quote : ok("listQuotes", {})) {
    order += quote["number"].get<std::string>() + " ";
  }
  // The second quote has the newest issue date and comes first. The other two share 5 January, so
  // the higher number, QUO-0003, goes ahead of QUO-0001.
  EXPECT_EQ(order, "QUO-0002 QUO-0003 QUO-0001 ");
}

TEST_F(QuotesTest, ConvertingMakesADraftAndFreezesTheQuoteUntilThatInvoiceIsVoid) {
  const std::string id = ok("createQuote", {quote_input("2025-05-01", "2025-05-31", "sent")})["id"];
  const core::Json invoice = ok("convertQuote", {id, {{"today", "2025-05-10"}, {"dueDays", 30}}});
  EXPECT_EQ(invoice["number"], "INV-0001");
  EXPECT_EQ(invoice["status"], "draft");
  EXPECT_EQ(invoice["issueDate"], "2025-05-10");
  // 30 days from 10 May: 21 reach 31 May and the other 9 end on 9 June. The quote's own expiry of
  // 31 May plays no part.
  EXPECT_EQ(invoice["dueDate"], "2025-06-09");
  EXPECT_EQ(invoice["total"], 2'320);
  // The invoice is a draft, so no ledger entry stands behind it yet.
  EXPECT_EQ(invoice["entryId"], nullptr);
  // The invoice's own event is the newest, so accepting the quote in the same transaction logged
  // nothing after it.
  EXPECT_EQ(rows_text("SELECT action AS a FROM audit_log ORDER BY id DESC LIMIT 1"),
            "invoice.draft");
  const core::Json quote = ok("getQuote", {id});
  EXPECT_EQ(quote["status"], "accepted");
  EXPECT_EQ(quote["invoiceId"], invoice["id"]);
  EXPECT_EQ(quote["invoiceNumber"], "INV-0001");

  const std::string frozen =
      "INVALID_INPUT This quote is already invoice INV-0001. Change the invoice instead";
  EXPECT_EQ(refusal("convertQuote", {id, {{"today", "2025-05-11"}}}), frozen);
  EXPECT_EQ(refusal("updateQuote", {id, quote_input("2025-05-01", "2025-05-31")}), frozen);
  EXPECT_EQ(refusal("deleteQuote", {id}), frozen);
  EXPECT_EQ(refusal("setQuoteStatus", {id, "sent"}), frozen);
  EXPECT_EQ(refusal("setQuoteStatus", {id, "declined"}), frozen);
  // The one state change allowed while the invoice stands, since the quote is already accepted; it
  // also keeps the invoice link.
  EXPECT_EQ(ok("setQuoteStatus", {id, "accepted"})["invoiceNumber"], "INV-0001");
  // The refused second conversion made no further invoice.
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), 1);

  // A void invoice no longer holds the quote: it reads free and converts again.
  EXPECT_EQ(ok("voidInvoice", {invoice["id"], "Customer chose another size", nullptr})["status"],
            "void");
  const core::Json freed = ok("getQuote", {id});
  EXPECT_EQ(freed["invoiceId"], nullptr);
  EXPECT_EQ(freed["invoiceNumber"], nullptr);
  // Voiding the invoice lifts the freeze but does not move the quote back, so the next conversion
  // starts from accepted.
  EXPECT_EQ(freed["status"], "accepted");
  const core::Json again = ok("convertQuote", {id, {{"today", "2025-05-12"}}});
  // The voided invoice keeps INV-0001, so the new one takes the next number.
  EXPECT_EQ(again["number"], "INV-0002");
  EXPECT_EQ(ok("getQuote", {id})["invoiceNumber"], "INV-0002");
}

TEST_F(QuotesTest, TheQuotesSalespersonGoesOnToItsInvoice) {
  // The person must exist first: the same id without this row is refused in
  // RefusesBeforeWritingAnything.
  test_support::insert_employee_row(db(), "emp-1", "Amina Otieno");
  core::Json input = quote_input("2025-05-01", "2025-05-31", "sent");
  input["salesRepId"] = "emp-1";
  const core::Json quote = ok("createQuote", {input});
  EXPECT_EQ(quote["salesRepId"], "emp-1");
  const core::Json invoice = ok("convertQuote", {quote["id"], {{"today", "2025-05-10"}}});
  EXPECT_EQ(invoice["salesRepId"], "emp-1");
}

TEST_F(QuotesTest, TheDueDateOfAConversion) {
  struct Case {
    core::Json options;
    const char* due;
  };
  // An absent or null dueDays means 14, and 0 means due the same day. More than 365 is cut to 365,
  // even at 4,294,967,295, the largest 32-bit count. 365 days from 2025-03-01 land on 2026-03-01
  // because no 29 February lies between.
  const std::vector<Case> cases = {
      {{{"today", "2025-03-01"}}, "2025-03-15"},
      {{{"today", "2025-03-01"}, {"dueDays", nullptr}}, "2025-03-15"},
      {{{"today", "2025-03-01"}, {"dueDays", 0}}, "2025-03-01"},
      {{{"today", "2025-03-01"}, {"dueDays", 365}}, "2026-03-01"},
      {{{"today", "2025-03-01"}, {"dueDays", 1'000}}, "2026-03-01"},
      {{{"today", "2025-03-01"}, {"dueDays", 4'294'967'295LL}}, "2026-03-01"},
      {core::Json::array({"2025-03-01", 1}), "2025-03-02"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.dump());
    // Each case needs a new quote, because a converted one is frozen by its invoice.
    const std::string id = ok("createQuote", {quote_input("2025-02-01", "2025-02-28")})["id"];
    EXPECT_EQ(ok("convertQuote", {id, c.options})["dueDate"], c.due);
  }
}

TEST_F(QuotesTest, ARefusedConversionLeavesNeitherInvoiceNorChangedQuote) {
  const std::string id = ok("createQuote", {quote_input("2025-02-01", "2025-02-28")})["id"];
  // Taken before any conversion and compared at the end, so even a changed updated_at would be
  // noticed.
  const std::string before = quote_row(id);
  const std::string fields = "INVALID_INPUT " + std::string(core::kCheckFields);
  struct Case {
    std::vector<core::Json> args;
    std::string refusal;
  };
  // 9999-12-25 is a valid date, but 14 days later the year would have five digits, so the due date
  // is refused, with INVALID_INPUT and not INVALID_DATE. 4,294,967,296 is one past the 32-bit
  // range and is refused, not cut to 365. An array needs both places, even though dueDays may be
  // absent from an object.
  const std::vector<Case> cases = {
      {{id, {{"today", "9999-12-25"}}}, "INVALID_INPUT Enter a valid date in YYYY-MM-DD format"},
      {{id}, fields},
      {{id, {{"dueDays", 3}}}, fields},
      {{id, {{"today", "2025-03-01"}, {"dueDays", -1}}}, fields},
      {{id, {{"today", "2025-03-01"}, {"dueDays", 4'294'967'296LL}}}, fields},
      {{id, core::Json::array({"2025-03-01"})}, fields},
      {{id, {{"today", "2025-02-30"}}}, "INVALID_DATE Enter a valid date in YYYY-MM-DD format"},
      {{"nope", {{"today", "2025-03-01"}}}, "INVALID_INPUT Quote not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(core::Json(c.args).dump());
    EXPECT_EQ(refusal("convertQuote", c.args), c.refusal);
  }
  EXPECT_EQ(quote_row(id), before);
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), 0);
  // No invoice number was used up either, so the sequence has not started.
  EXPECT_EQ(get_meta_value(books(), "invoice_seq").value(), std::nullopt);
}

TEST_F(QuotesTest, StatusesMoveFreelyButExpiredIsNeverStored) {
  const std::string id = ok("createQuote", {quote_input("2025-03-01", "2025-03-31")})["id"];
  // Runs through moves in both directions, including out of declined and accepted. The final sent
  // leaves the quote in the state the refusals below must not change.
  for (const char* status : {"sent", "declined", "draft", "accepted", "sent"}) {
    EXPECT_EQ(ok("setQuoteStatus", {id, status})["status"], status);
  }
  const std::string before = quote_row(id);
  const std::string conflict =
      "CONSTRAINT This change conflicts with the books. Check the affected record and try again.";
  // Expired is a word the argument reader knows, so it gets as far as the table's own check and
  // comes back as CONSTRAINT. The unknown word "open" below stops at the reader.
  EXPECT_EQ(refusal("setQuoteStatus", {id, "expired"}), conflict);
  core::Json expired = quote_input("2025-03-01", "2025-03-31", "expired");
  EXPECT_EQ(refusal("updateQuote", {id, expired}), conflict);
  EXPECT_EQ(quote_row(id), before);

  const std::string fields = "INVALID_INPUT " + std::string(core::kCheckFields);
  EXPECT_EQ(refusal("setQuoteStatus", {id, "open"}), fields);
  // Status words are matched with their exact case.
  EXPECT_EQ(refusal("setQuoteStatus", {id, "Sent"}), fields);
  EXPECT_EQ(refusal("setQuoteStatus", {id}), fields);
  EXPECT_EQ(refusal("setQuoteStatus", {"nope", "sent"}), "INVALID_INPUT Quote not found");
  EXPECT_EQ(refusal("updateQuote", {"nope", quote_input("2025-03-01", "2025-03-31")}),
            "INVALID_INPUT Quote not found");
}

TEST_F(QuotesTest, DeletingAnswersNullAndTheQuoteIsGone) {
  const std::string id = ok("createQuote", {quote_input("2025-03-01", "2025-03-31")})["id"];
  EXPECT_EQ(ok("deleteQuote", {id}), nullptr);
  EXPECT_EQ(ok("getQuote", {id}), nullptr);
  // Deleting is not repeatable: the second call is refused, while reading the same id simply
  // answers null.
  EXPECT_EQ(refusal("deleteQuote", {id}), "INVALID_INPUT Quote not found");
  EXPECT_EQ(ok("listQuotes", {}), core::Json::array());
}

TEST_F(QuotesTest, ReadsCheckTheirArguments) {
  const std::string fields = "INVALID_INPUT " + std::string(core::kCheckFields);
  EXPECT_EQ(refusal("listQuotes", {"today"}), fields);
  EXPECT_EQ(refusal("listQuotes", {{{"today", "2025-03-01"}, {"from", "2025-01-01"}}}), fields);
  EXPECT_EQ(refusal("getQuote", {5}), fields);
  // No quote "q-1" exists, yet the bad date is what gets reported, because arguments are read
  // before the quote is looked up.
  EXPECT_EQ(refusal("getQuote", {"q-1", {{"today", "2025-02-30"}}}),
            "INVALID_DATE Enter a valid date in YYYY-MM-DD format");
  // The day may also come as a one-place array, and null counts as no day given. Both are
  // accepted, so the null answer here only means there is no such quote.
  EXPECT_EQ(ok("getQuote", {"q-1", core::Json::array({"2025-03-01"})}), nullptr);
  EXPECT_EQ(ok("getQuote", {"q-1", nullptr}), nullptr);
}

TEST_F(QuotesTest, AMemberLimitedToBranchesCannotUseQuotes) {
  const std::string town = branch("TOWN");
  core::Json input = quote_input("2025-03-01", "2025-03-31");
  input["dims"] = {{"branch", town}};
  const std::string id = ok("createQuote", {input})["id"];
  // The quote is made before the actor changes and belongs to the very branch the member is
  // limited to, so the refusals below are not about a foreign branch.
  ctx->session_actor = test_support::member_actor({"sales.view", "sales.edit"}, {{town}});
  const std::vector<std::pair<std::string_view, std::vector<core::Json>>> calls = {
      {"listQuotes", {}},
      {"getQuote", {id}},
      {"createQuote", {input}},
      {"updateQuote", {id, input}},
      {"setQuoteStatus", {id, "sent"}},
      {"deleteQuote", {id}},
      {"convertQuote", {id, {{"today", "2025-03-05"}}}},
  };
  for (const auto& [method, args] : calls) {
    SCOPED_TRACE(method);
    EXPECT_EQ(refusal(method, args), "BRANCH_FORBIDDEN This is outside the branches you work in.");
  }
  // The same two permissions without a branch limit can read quotes, so the limit alone caused the
  // refusals. The size of 1 also shows that the refused create and delete changed nothing.
  ctx->session_actor = test_support::member_actor({"sales.view", "sales.edit"});
  EXPECT_EQ(ok("listQuotes", {}).size(), 1U);
}

}  // namespace
}  // namespace tavoro::db
