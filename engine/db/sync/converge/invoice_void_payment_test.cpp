// One invoice voided on one device and settled in full on another while they
// are apart: the two moves claim the same invoice, so the space takes the first
// to reach it and the other device undoes its own, lists why, and both end with
// the same invoice, journal and standing.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/sync/testing/convergence_run.hpp"

namespace tavoro::db::test_support {
namespace {

std::string invoice_state(SyncDevice& device, const std::string& id) {
  const auto rows = query_all_rows(
      device.books().connection,
      "SELECT status||' '||coalesce(void_reason,'-')||' '||amount_paid AS r FROM invoices "
      "WHERE id=?",
      {SqlValue(id)});
  if (!rows || rows->size() != 1) return "no such invoice";
  return std::get<std::string>(rows->front().at("r"));
}

TEST(SyncInvoiceVoidAndPayment, TheFirstToReachTheSpaceStandsAndTheOtherIsUndone) {
  struct Case {
    std::string_view name;
    bool with_credit;  // the payer settles with the customer's credit, not money
    bool void_first;
    std::string_view invoice;  // status, void reason and amount paid on both
    std::string_view loser;    // the device that lists the conflict
  };
  const Case cases[] = {
      {"the void reaches the space first", false, true, "void Customer cancelled 0", "dev0join"},
      {"the payment reaches the space first", false, false, "paid - 2900", "dev0seed"},
      {"the void first, against credit used", true, true, "void Customer cancelled 0", "dev0join"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    auto host = std::make_shared<FixedHost>();
    SyncRelay relay;
    SeededRandom random(1);
    const NetworkFaults none;
    SyncDevice voider(folder.path() / "voider", "dev0seed", "", host);
    SyncDevice payer(folder.path() / "payer", "dev0join", "B", host);
    ASSERT_TRUE(voider.open() && payer.open());
    ASSERT_TRUE(voider.must("setupCompany", {core::parse_json(kSharedSetup)}));
    const auto bank =
        query_scalar(voider.books().connection, "SELECT id FROM accounts WHERE code='1020'");
    ASSERT_TRUE(bank && std::holds_alternative<std::string>(*bank));
    const std::string bank_id = std::get<std::string>(*bank);
    // An earlier invoice paid twice over leaves the customer a credit as large.
    const auto overpaid = voider.must("createInvoice", {maize_invoice("2024-01-15")});
    ASSERT_TRUE(overpaid) << voider.failure();
    ASSERT_TRUE(
        voider.must("recordInvoicePayment",
                    {(*overpaid)["id"],
                     {{"date", "2024-01-20"}, {"moneyAccountId", bank_id}, {"amount", 5'800}}}))
        << voider.failure();
    const auto invoice = voider.must("createInvoice", {maize_invoice("2024-02-01")});
    ASSERT_TRUE(invoice) << voider.failure();
    const std::string id = (*invoice)["id"];
    ASSERT_TRUE(voider.turn_on(true, "Front desk"));
    ASSERT_TRUE(voider.drain(relay, random, none));
    ASSERT_TRUE(payer.turn_on(false));
    payer.catch_up(relay, random, none);
    ASSERT_EQ(invoice_state(payer, id), "issued - 0");

    // Apart: one voids, the other settles the whole amount.
    ASSERT_TRUE(voider.must("voidInvoice", {id, "Customer cancelled"})) << voider.failure();
    const auto settled =
        c.with_credit
            ? payer.must("applyCustomerCredit", {{{"invoiceId", id}, {"date", "2024-03-01"}}})
            : payer.must(
                  "recordInvoicePayment",
                  {id, {{"date", "2024-03-01"}, {"moneyAccountId", bank_id}, {"amount", 2'900}}});
    ASSERT_TRUE(settled) << payer.failure();
    ASSERT_EQ(invoice_state(payer, id), "paid - 2900");

    SyncDevice& first = c.void_first ? voider : payer;
    SyncDevice& second = c.void_first ? payer : voider;
    ASSERT_TRUE(first.drain(relay, random, none)) << first.failure();
    for (int round = 0; round < 2; ++round) {
      for (SyncDevice* device : {&second, &first}) {
        device->catch_up(relay, random, none);
        ASSERT_TRUE(device->drain(relay, random, none)) << device->failure();
      }
    }

    for (SyncDevice* device : {&voider, &payer}) {
      SCOPED_TRACE(device->node());
      EXPECT_EQ(invoice_state(*device, id), c.invoice);
      EXPECT_EQ(query_int(device->books().connection,
                          "SELECT count(*) FROM sync_conflicts WHERE kind='stale'"),
                device->node() == c.loser ? 1 : 0);
      EXPECT_EQ(query_int(device->books().connection,
                          "SELECT count(*) FROM entries WHERE source='conflict'"),
                1)
          << "the losing move's entry is taken back";
      EXPECT_EQ(dispatch(device->books(), "verifyChain", {})->dump(), R"({"ok":true})");
    }
    // The loser is told which device won: by the name it was given, or by its
    // id where it was given none.
    SyncDevice& loser = c.loser == voider.node() ? voider : payer;
    const auto listed = dispatch(loser.books(), "syncConflicts", {});
    ASSERT_TRUE(listed && listed->size() == 1);
    EXPECT_EQ((*listed)[0]["winnerDevice"].dump(),
              c.void_first ? R"({"node":"dev0seed","name":"Front desk"})"
                           : R"({"node":"dev0join","name":null})");
    EXPECT_EQ(synced_dump(voider.books().connection), synced_dump(payer.books().connection));
  }
}

}  // namespace
}  // namespace tavoro::db::test_support
