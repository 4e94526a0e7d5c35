/*
 * Runs public ops on a real books context from the dispatch fixture, to check that
 * surface_host_for binds each service to the right part of the engine. The tests set the session
 * actor, the records or the modules, call call_public_op, and recognise the service that answered
 * by its error or by the id it returned. The session actor lives on the shared context, so it has
 * to be set before the op that depends on it.
 */
#include "db/entry/surface_entry.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/entry/testing/dispatch_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::actor_via;
using test_support::member_actor;

class SurfaceEntryTest : public test_support::DispatchTest {
 protected:
  // For ops that must fail. If one succeeds, the expectation is recorded as failed and an empty
  // error is returned, since a successful result has no error to read.
  core::EngineError refusal(std::string_view op, std::string_view body) {
    const auto reply = call_public_op(*ctx, op, core::parse_json(body));
    EXPECT_FALSE(reply) << op;
    return reply ? core::EngineError{} : reply.error();
  }
};

// An API key without permissions is stopped at the guard. The extension holds people.edit and gets
// as far as the body rules, whose message also shows that acting_as_extension was read from the
// actor.
TEST_F(SurfaceEntryTest, TheRealExtensionGuardRunsFirst) {
  ctx->session_actor = actor_via(core::ActorVia::api_key("k1"));
  EXPECT_EQ(refusal("invoices.list@1", "{}").code, "NO_PERMISSION");
  ctx->session_actor = actor_via(core::ActorVia::extension("x.shop", "p", 1), {"people.edit"});
  EXPECT_EQ(refusal("contacts.update@1", R"({"id":"c-1","name":"New"})").message,
            "A workflow may not change name with contacts.update@1");
}

// The families' records are looked up by the domains that keep them; a
// reference nothing was made with finds nothing, without touching the book.
TEST_F(SurfaceEntryTest, ExternalReferencesAreLookedUpByTheirDomains) {
  ctx->session_actor = member_actor({"sales.view", "purchases.view"}, {{"b-1"}});
  for (const std::string_view op : {"invoices.get@1", "contacts.get@1", "bills.get@1"}) {
    EXPECT_EQ(refusal(op, R"({"externalRef":" ORD-2 "})").message,
              "Nothing was made with that externalRef.")
        << op;
  }
}

// A contact and an invoice made through dispatch with one reference each are
// found by it, trimmed; the bills keep none.
TEST_F(SurfaceEntryTest, ExternalReferencesFindTheRecordsTheWritersMade) {
  ASSERT_TRUE(call("setupCompany", R"([{"name":"Duka","packId":"ke","packVersion":"1",
    "currency":"KES","fiscalYearStart":"01-01","startDate":"2024-01-01","rules":[],"accounts":[
    {"code":"1100","name":"Receivables","type":"asset","role":"receivables"},
    {"code":"4000","name":"Sales","type":"income","role":"sales"}]}])"));
  const auto contact =
      call("upsertContact", R"([{"kind":"customer","name":"Kamau Stores","externalRef":"ORD-2"}])");
  ASSERT_TRUE(contact) << contact.error().message;
  const auto invoice =
      call("createInvoice", R"([{"contactId":")" + (*contact)["id"].get<std::string>() +
                                R"(","externalRef":"ORD-2",)"
                                R"("issueDate":"2024-02-01","dueDate":"2024-03-01",)"
                                R"("lines":[{"description":"Tea","quantity":1,)"
                                R"("unitPrice":500,"taxRateBps":0}]}])");
  ASSERT_TRUE(invoice) << invoice.error().message;
  // The member actor is set only after the contact and invoice exist, so the writes above do not
  // run under its permissions.
  ctx->session_actor = member_actor({"sales.view", "people.view", "purchases.view"});
  // Gives a null value when the op fails, so the id comparison below fails as well instead of
  // reading a missing reply.
  const auto found = [&](std::string_view op) {
    const auto reply = call_public_op(*ctx, op, core::parse_json(R"({"externalRef":" ORD-2 "})"));
    EXPECT_TRUE(reply) << op << ": " << reply.error().message;
    return reply ? (*reply)["data"]["id"] : Json();
  };
  EXPECT_EQ(found("invoices.get@1"), (*invoice)["id"]);
  EXPECT_EQ(found("contacts.get@1"), (*contact)["id"]);
  // The contact and the invoice share ORD-2, yet the bill look-up finds nothing: a reference
  // counts only within its own family.
  EXPECT_EQ(refusal("bills.get@1", R"({"externalRef":"ORD-2"})").message,
            "Nothing was made with that externalRef.");
}

// This book is not registered for VAT, so asking for the rate of "standard" is refused, and that
// refusal reaches the caller as the op's error.
TEST_F(SurfaceEntryTest, LineVatRatesComeFromTheBook) {
  const std::string body =
      R"({"date":"2024-03-01","lines":[{"description":"Tea","quantity":"1","unitPrice":"10.00",)"
      R"("taxClass":"standard","priceBasis":"exclusive"}]})";
  EXPECT_EQ(refusal("invoices.create@1", body).message,
            "This book is not VAT-registered: send taxClass non_vat");
}

// The tax class is "exempt" here, so the line passes the rate step and the refusal comes from the
// switched-off module. The in_dispatch mark must be cleared after a failed call too.
TEST_F(SurfaceEntryTest, TheEngineCallGoesThroughTheEntry) {
  set_module("sales", false);
  const core::EngineError error = refusal(
      "invoices.create@1",
      R"({"date":"2024-03-01","lines":[{"description":"Tea","quantity":"1","unitPrice":"10.00",)"
      R"("taxClass":"exempt","priceBasis":"exclusive"}]})");
  EXPECT_EQ(error.code, "MODULE_OFF");
  EXPECT_FALSE(ctx->in_dispatch);
}

}  // namespace
}  // namespace tavoro::db
