// The back till: a fiscal sale signed by KRA, a bag returned whose credit
// note KRA refused, the refund reversed into the drawer; and a sale an online
// shop sends through the sales interface.
#pragma once

#include <string>
#include <vector>

#include "db/sync_ops/testing/write_drivers/books_drivers.hpp"
#include "db/tax/outbox/testing/outbox_fixture.hpp"

namespace tavoro::db::test_support {

// Drives the settling of a refused return and a checkout through the sales interface. The first
// entry does nearly all its work in preparation: it opens its own session, sells, has the sale
// signed, takes a bag back and marks the credit note failed, so that the settling write finds a
// return in that state. The second entry needs no session and nothing prepared.
inline std::vector<WriteDriver> till_settle_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  return {
      {"posSettleReturn",
       [](DrivenBook& book) -> Args {
         // The reply is held in a local, so the session of this till does not displace one the
         // book keeps under a name.
         const Json till =
             book.must("posOpenSession", {{{"till", "Back"},
                                           {"moneyAccountId", account_id(book, "1000")},
                                           {"openingFloat", 2'000},
                                           {"date", "2026-03-20"}}});
         // Two bags at 1'160 make 2'320, and the tender is the same with nothing added for the
         // 1'600 basis points, so the unit price already holds the tax.
         book.must("posCheckout",
                   {{{"id", "f-1"},
                     {"sessionId", till["id"]},
                     {"date", "2026-03-20"},
                     {"lines", Json::array({{{"description", "Salt 1kg"},
                                             {"quantity", 2},
                                             {"unitPrice", 1'160},
                                             {"taxRateBps", 1'600},
                                             {"taxClass", "standard"},
                                             {"itemId", book.id("salt")}}})},
                     {"tenders", Json::array({{{"kind", "cash"},
                                               {"moneyAccountId", account_id(book, "1000")},
                                               {"amount", 2'320}}})},
                     {"etims", Json::object()}}});
         // The outbox id is not taken from the checkout reply but read as the newest sale by seq,
         // since the outbox may hold earlier ones. This must come before another sale is queued.
         book.must(
             "etimsCompleteDoc",
             {book.text("SELECT id FROM etims_outbox WHERE kind='sale' ORDER BY seq DESC LIMIT 1"),
              {{"signed", fixture_signature("KRACU-20")}}});
         book.must("posReturn",
                   {{{"id", "fr-1"},
                     {"sessionId", till["id"]},
                     {"saleId", "f-1"},
                     {"date", "2026-03-20"},
                     {"reason", "Torn bag"},
                     {"lines", Json::array({{{"invoiceLine", 0}, {"quantity", 1}}})},
                     {"refundAccountId", account_id(book, "1000")},
                     {"etims",
                      {{"ref", "CN-20"},
                       {"payload", {{"lines", Json::array({{{"name", "Salt 1kg"}}})}}}}}}});
         // The kind filter matters here, because the outbox also holds the sale just signed. The
         // newest credit note is the one the return above queued.
         book.must(
             "etimsUpdateDoc",
             {book.text("SELECT id FROM etims_outbox WHERE kind='credit_note' ORDER BY seq DESC "
                        "LIMIT 1"),
              {{"state", "FAILED"}, {"error", "Rejected"}}});
         return {{{"returnId", "fr-1"}, {"action", "reverse"}, {"date", "2026-03-20"}}};
       },
       "",
       [](DrivenBook&, const Json&) -> std::optional<ReadCall> {
         return ReadCall{"posReturns", {"f-1"}};
       }},
      {"salesCheckout",
       [](DrivenBook&) -> Args {
         // The price includes VAT, so a payment of 1'160 covers the single line in full.
         return {{{"date", "2026-03-20"},
                  {"lines", Json::array({{{"description", "Maize flour"},
                                          {"quantity", 1},
                                          {"unitPrice", 1'160},
                                          {"taxClass", "standard"},
                                          {"priceIncludesVat", true}}})},
                  {"issue", true},
                  {"customerName", "Wanjiru"},
                  {"externalRef", "order-20"},
                  {"payments", Json::array({{{"method", "cash"}, {"amount", 1'160}}})}}};
       },
       "",
       [](DrivenBook&, const Json& reply) -> std::optional<ReadCall> {
         // The request gives no invoice id of its own, so the read has to take it from the reply.
         return ReadCall{"getInvoice", {reply["invoice"]["id"]}};
       }},
  };
}

}  // namespace tavoro::db::test_support
