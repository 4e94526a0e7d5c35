// Sales: a customer, a quote turned into an invoice, paid and undone, a credit
// note, the customer's credit applied and refunded, a schedule run, a void.
#pragma once

#include <string>
#include <vector>

#include "db/sync_ops/testing/write_drivers/books_drivers.hpp"

namespace tavoro::db::test_support {

// Follows one customer's sales through the book, in date order for most of the way. The quote
// becomes "draft", which is edited, issued as "issued", paid, unpaid and at last voided, while a
// separate invoice, "second", takes the credit note and the applied credit. A schedule is then
// saved, run and paused. Ids kept by earlier drivers feed the later ones, and sold_line supplies
// the lines of quotes, invoices and schedules alike.
inline core::Json sold_line(std::int64_t unit_price, double quantity = 1) {
  return {{"description", "Maize flour"},
          {"quantity", quantity},
          {"unitPrice", unit_price},
          {"taxRateBps", 1'600}};
}

// Half a sack of the second invoice's flour brought back on the date.
inline core::Json half_returned(DrivenBook& book, std::string_view date) {
  // Price, tax rate and description repeat those of the line on "second", and invoiceLine 0 points
  // at its first and only line. Half of one unit at 2'000 is 1'000, a quarter of that line's 2 x
  // 2'000 = 4'000. Change both together.
  return {{"invoiceId", book.id("second")},
          {"date", date},
          {"reason", "Returned"},
          {"lines", core::Json::array({{{"invoiceLine", 0},
                                        {"description", "Maize flour"},
                                        {"quantity", 0.5},
                                        {"unitPrice", 2'000},
                                        {"taxRateBps", 1'600}}})}};
}

inline std::vector<WriteDriver> sales_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  // Takes the id from the reply, not from a kept name, so one lambda serves several invoices. It
  // fits only writes whose reply holds the invoice's id under "id"; the reply is const, so the key
  // has to be there.
  const auto read_invoice = [](DrivenBook&, const Json& reply) -> std::optional<ReadCall> {
    return ReadCall{"getInvoice", {reply["id"]}};
  };
  return {
      {"upsertContact",
       [](DrivenBook&) -> Args {
         return {{{"kind", "customer"}, {"name", "Wanjiru Stores"}}};
       },
       "customer"},
      {"createQuote",
       [](DrivenBook&) -> Args {
         return {{{"customerName", "Wanjiru Stores"},
                  {"issueDate", "2024-02-01"},
                  {"expiryDate", "2024-02-29"},
                  {"status", "draft"},
                  {"lines", {sold_line(1'000, 2)}}}};
       },
       "quote"},
      {"updateQuote",
       [](DrivenBook& book) -> Args {
         return {book.id("quote"),
                 {{"customerName", "Wanjiru Stores"},
                  {"issueDate", "2024-02-01"},
                  {"expiryDate", "2024-02-29"},
                  {"lines", {sold_line(1'000, 3)}}}};
       }},
      {"setQuoteStatus",
       [](DrivenBook& book) -> Args {
         return {book.id("quote"), "sent"};
       }},
      {"convertQuote",
       [](DrivenBook& book) -> Args {
         // Thirty days from 2024-02-05 is 2024-03-06, as February has 29 days that year; the
         // draft's update below sends that same due date.
         return {book.id("quote"), {{"today", "2024-02-05"}, {"dueDays", 30}}};
       },
       "draft", read_invoice},
      {"deleteQuote",
       [](DrivenBook& book) -> Args {
         // The kept quote has been converted by now, so a spare one is created to be deleted.
         const Json other = book.must("createQuote", {{{"customerName", "Wanjiru Stores"},
                                                       {"issueDate", "2024-02-01"},
                                                       {"expiryDate", "2024-02-29"},
                                                       {"lines", {sold_line(700)}}}});
         return {other["id"]};
       }},
      {"updateDraftInvoice",
       [](DrivenBook& book) -> Args {
         // The quote named its customer only by text; here the draft is given the contact's id.
         return {book.id("draft"),
                 {{"contactId", book.id("customer")},
                  {"issueDate", "2024-02-05"},
                  {"dueDate", "2024-03-06"},
                  {"lines", {sold_line(1'000, 4)}}}};
       }},
      {"issueInvoice", [](DrivenBook& book) -> Args { return {book.id("draft")}; }, "issued",
       read_invoice},
      {"recordInvoicePayment",
       [](DrivenBook& book) -> Args {
         return {book.id("issued"),
                 {{"date", "2024-02-10"}, {"moneyAccountId", account_id(book, "1020")}}};
       },
       "", read_invoice},
      {"undoInvoicePayment",
       [](DrivenBook& book) -> Args {
         // The payment's driver keeps no id, so it is found by its invoice. This counts on
         // "issued" having just the one payment recorded above.
         return {book.text("SELECT id FROM invoice_payments WHERE invoice_id='" +
                           book.id("issued").get<std::string>() + "'"),
                 "2024-02-12"};
       }},
      {"createInvoice",
       [](DrivenBook& book) -> Args {
         return {{{"contactId", book.id("customer")},
                  {"issueDate", "2024-02-14"},
                  {"dueDate", "2024-03-14"},
                  {"lines", {sold_line(2'000, 2)}}}};
       },
       "second", read_invoice},
      {"createCreditNote",
       [](DrivenBook& book) -> Args { return {half_returned(book, "2024-02-15")}; }},
      {"applyCustomerCredit",
       [](DrivenBook& book) -> Args {
         // The customer paid 50.00 more than it owed on 2024-02-16.
         Json overpaid =
             journal_of("2024-02-16", account_id(book, "1020"), account_id(book, "1100"), 5'000);
         // The contact is set on the second line of the entry; without it the 5'000 would not be
         // tied to the customer whose credit is used here and refunded next. The two uses take
         // 1'000 + 1'000, well within it.
         overpaid["lines"][1]["contactId"] = book.id("customer");
         book.must("postEntry", {overpaid});
         return {{{"invoiceId", book.id("second")}, {"date", "2024-02-17"}, {"amount", 1'000}}};
       }},
      {"refundCustomerCredit",
       [](DrivenBook& book) -> Args {
         return {{{"contactId", book.id("customer")},
                  {"moneyAccountId", account_id(book, "1020")},
                  {"date", "2024-02-18"},
                  {"amount", 1'000}}};
       }},
      {"voidInvoice",
       [](DrivenBook& book) -> Args {
         // By this point the payment on "issued" has been undone, so the void does not meet it.
         return {book.id("issued"), "Customer cancelled", "2024-02-19"};
       },
       "", read_invoice},
      {"saveRecurring",
       [](DrivenBook&) -> Args {
         // The start date equals the date given to runRecurring below, so the schedule is due on
         // the day of that run. With a later start the run would come before it.
         return {{{"name", "Shelf rent"},
                  {"customerName", "Wanjiru Stores"},
                  {"lines", {sold_line(5'000)}},
                  {"frequency", "monthly"},
                  {"startDate", "2024-02-29"},
                  {"dueDays", 7},
                  {"autoIssue", true}}};
       },
       "schedule"},
      {"runRecurring", [](DrivenBook&) -> Args { return {"2024-02-29"}; }},
      {"setRecurringPaused",
       [](DrivenBook& book) -> Args {
         return {book.id("schedule"), true, "2024-03-01"};
       }},
      {"deleteRecurring",
       [](DrivenBook& book) -> Args {
         // A second schedule is saved to be deleted, leaving "schedule" paused as it was. It is
         // made after the run and starts later, so that run does not involve it.
         const Json other = book.must("saveRecurring", {{{"name", "Shelf rent two"},
                                                         {"customerName", "Wanjiru Stores"},
                                                         {"lines", {sold_line(4'000)}},
                                                         {"frequency", "monthly"},
                                                         {"startDate", "2024-04-30"},
                                                         {"dueDays", 7},
                                                         {"autoIssue", false}}});
         return {other["id"]};
       }},
  };
}

}  // namespace tavoro::db::test_support
