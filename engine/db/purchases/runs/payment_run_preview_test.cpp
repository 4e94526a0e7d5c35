// The payment run preview through previewPaymentRun: its refusals in their
// order, what each supplier receives, and its warnings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "db/base/store.hpp"
#include "db/purchases/payments/supplier_payments.hpp"
#include "db/purchases/testing/run_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Both helpers go through previewPaymentRun, so the tests see the JSON a caller gets, not the C++
// structs.
class RunPreviewTest : public test_support::RunTest {
 protected:
  Json preview(const Json& input) { return answered("previewPaymentRun", {input}); }

  std::vector<std::string> warnings(const Json& input) {
    return preview(input)["warnings"].get<std::vector<std::string>>();
  }
};

// Two suppliers, three bills and tax withheld on one of them. Both suppliers have bank details and
// neither holds credit, which is why the warnings are expected to be empty.
TEST_F(RunPreviewTest, OneEntryPerSupplierWithWhatLeavesTheAccount) {
  apply_income_codes({"professional_resident"});
  const std::string acme = supplier("Acme");
  bank_details(acme);
  const std::string bee = supplier("Bee Farm");
  bank_details(bee);
  const Json withheld =
      open_bill(acme, 30'000, "2025-03-31", "2025-01-15", {{{"code", "professional_resident"}}});
  const Json other = open_bill(bee, 7'000);
  const Json plain = open_bill(acme, 20'000);

  // Acme's two bills are the first and third lines, with Bee Farm's between them. The preview has
  // to bring them together under one supplier while keeping their order.
  const Json answer = preview(run_input(
      {allocation(plain, 20'000), allocation(other, 7'000), allocation(withheld, 30'000)}));
  ASSERT_EQ(answer["suppliers"].size(), 2U);
  // Suppliers are sorted by id, and the ids are not known beforehand, so Acme's place has to be
  // worked out.
  const Json& first = answer["suppliers"][acme < bee ? 0 : 1];
  EXPECT_EQ(first["contactId"], acme);
  EXPECT_EQ(first["name"], "Acme");
  EXPECT_EQ(first["details"]["bank"], "KCB");
  EXPECT_EQ(first["allocations"],
            Json::array({allocation(plain, 20'000), allocation(withheld, 30'000)}));
  EXPECT_EQ(first["gross"], 50'000);
  // 5% of the 30,000 bill. The other 20,000 has no income code and adds nothing, so the cash is
  // 50,000 - 1,500 = 48,500.
  EXPECT_EQ(first["withheld"], 1'500);
  EXPECT_EQ(first["cash"], 48'500);
  EXPECT_EQ(first["availableCredit"], 0);
  EXPECT_EQ(first["suggestedCreditOffset"], 0);
  EXPECT_LT(answer["suppliers"][0]["contactId"].get<std::string>(),
            answer["suppliers"][1]["contactId"].get<std::string>());
  // The withholding part covers the whole run, Bee Farm's 7,000 included, whereas the figures
  // above are Acme's alone.
  EXPECT_EQ(answer["withholding"]["gross"], 57'000);
  EXPECT_EQ(answer["withholding"]["withheld"], 1'500);
  EXPECT_EQ(answer["warnings"], Json::array());
  EXPECT_EQ(answer["budgetAvailable"], false);
  // Compares the keys in sequence, so moving a field in the answer fails the test even when its
  // value is right. It works because core::Json keeps keys in the order they were added instead of
  // sorting them.
  std::vector<std::string> keys;
  for (const auto& [key, value] : first.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"contactId", "name", "details", "allocations", "gross",
                                            "cash", "withheld", "availableCredit",
                                            "suggestedCreditOffset"}));
}

TEST_F(RunPreviewTest, RefusalsComeInTheirOrder) {
  const std::string acme = supplier("Acme");
  // The last date is the issue date. The cases pay on 2025-02-01, which is accepted, and on
  // 2025-01-31, which is one day too early.
  const Json bill = open_bill(acme, 10'000, "2025-03-31", "2025-02-01");
  const Json partly = open_bill(acme, 15'000, "2025-03-31", "2025-02-01");
  // Leaves 10,000 of the 15,000 open, which puts the limit between the cases of 10,000 and 10,001.
  stand_bill_payment(partly, 5'000, "pay-1");
  Json draft = PurchaseTest::bill_input(acme, Json::array({exempt_line(1'000)}));
  // Created but not issued, so the bill exists and yet is not open: it gets a different message
  // from a bill that cannot be found.
  const Json drafted_bill = answered("createBill", {draft});
  ASSERT_TRUE(sql_execute(db(), "UPDATE accounts SET archived=1 WHERE code='1030'"));
  Json too_many = Json::array();
  // All 101 lines name the same bill. The answer is still the one about the number of lines, which
  // shows that this is checked before repeated bills.
  for (int i = 0; i < 101; ++i) too_many.push_back(allocation(bill, 1));

  const auto with_account = [&](std::string_view code) {
    Json input = run_input({allocation(bill, 1'000)});
    input["moneyAccountId"] = account(code);
    return input;
  };
  Json long_note = run_input({allocation(bill, 1'000)});
  // One byte over the limit of 4,096; the copy below is exactly at it and must pass.
  long_note["note"] = std::string(4'097, 'n');
  Json longest_note = long_note;
  longest_note["note"] = std::string(4'096, 'n');
  Json unknown_account = run_input({allocation(bill, 1'000)});
  unknown_account["moneyAccountId"] = "no-such-account";

  struct Case {
    std::string_view what;
    Json input;
    std::string_view outcome;
  };
  // "answered" is what refusal() gives for a call that was not refused, so accepted inputs can sit
  // in the same table beside the refused ones next to them.
  const Case cases[] = {
      {"payables", with_account("2000"), "Choose one cash, bank or mobile money account"},
      {"no role", with_account("6100"), "Choose one cash, bank or mobile money account"},
      {"cash", with_account("1000"), "answered"},
      {"archived", with_account("1030"), "This account is archived"},
      {"missing account", unknown_account, "Account not found"},
      {"no lines", run_input(Json::array()), "Choose between 1 and 100 bills per run"},
      {"101 lines", run_input(too_many), "Choose between 1 and 100 bills per run"},
      {"long note", long_note, "This text is too long. Shorten it and try again."},
      {"longest note", longest_note, "answered"},
      {"twice", run_input({allocation(bill, 1'000), allocation(bill, 1'000)}),
       "Choose each bill once"},
      {"whole balance", run_input({allocation(partly, 10'000)}), "answered"},
      {"above balance", run_input({allocation(partly, 10'001)}),
       "Allocate a positive amount up to the bill balance"},
      {"draft bill", run_input({allocation(drafted_bill, 1'000)}),
       "Choose open bills and amounts up to their balances"},
      {"missing bill", run_input({{{"billId", "no-such-bill"}, {"amount", 1}}}), "Bill not found"},
      {"on the issue date", run_input({allocation(bill, 1'000)}, "2025-02-01"), "answered"},
      {"before the bill", run_input({allocation(bill, 1'000)}, "2025-01-31"),
       "A payment cannot precede its bill"},
  };
  // The cases share their bills and accounts, which works because a preview writes nothing: no
  // case changes the books for the next.
  for (const Case& c : cases) {
    EXPECT_EQ(refusal("previewPaymentRun", {c.input}), c.outcome) << c.what;
  }
}

TEST_F(RunPreviewTest, AHundredBillsMakeOneRun) {
  const std::string acme = supplier("Acme");
  bank_details(acme);
  Json lines = Json::array();
  // The bills are 100, 101 and so on up to 199, all different, so a bill dropped or counted twice
  // would change the sum.
  for (int i = 0; i < 100; ++i) lines.push_back(allocation(open_bill(acme, 100 + i), 100 + i));
  const Json answer = preview(run_input(lines));
  ASSERT_EQ(answer["suppliers"].size(), 1U);
  EXPECT_EQ(answer["suppliers"][0]["allocations"].size(), 100U);
  // 100 times 100 plus 0 + 1 + ... + 99, which is 10,000 + 4,950 = 14,950.
  EXPECT_EQ(answer["suppliers"][0]["gross"], 100 * 100 + 99 * 100 / 2);
  EXPECT_EQ(answered("createPaymentRun", {run_input(lines)})["lines"].size(), 100U);
}

// Credit counts only on payments dated on or before the payment date; the
// offset suggested is the smaller of that credit and the gross.
TEST_F(RunPreviewTest, SupplierCreditDatedByThePaymentDate) {
  const std::string acme = supplier("Acme");
  bank_details(acme);
  // Records a payment with no allocations, so its whole amount is left as credit with the
  // supplier.
  const auto unallocated = [&](std::string_view date, std::int64_t amount) {
    BillPaymentInput input;
    input.contact_id = acme;
    input.date = std::string(date);
    input.money_account_id = account("1020");
    input.amount = amount;
    const auto payment = record_bill_payment(books(), input);
    EXPECT_TRUE(payment) << payment.error().message;
  };
  // One payment on either side of the run's 2025-03-31. Only the 5,000 may count; the 2,000 is
  // dated five days too late.
  unallocated("2025-03-01", 5'000);
  unallocated("2025-04-05", 2'000);
  const Json small = open_bill(acme, 3'000);
  const Json large = open_bill(acme, 8'000);
  const std::string warning =
      "Acme has supplier credit. Apply it before submitting to reduce this run.";
  struct Case {
    const Json* bill;
    std::int64_t offset;
  };
  // The smaller bill is limited by its gross, the larger by the credit. availableCredit is 5,000
  // both times, since suggesting an offset does not use any of it.
  for (const Case& c : {Case{&small, 3'000}, Case{&large, 5'000}}) {
    const std::int64_t gross = (*c.bill)["total"].get<std::int64_t>();
    const Json answer = preview(run_input({allocation(*c.bill, gross)}));
    EXPECT_EQ(answer["suppliers"][0]["availableCredit"], 5'000);
    EXPECT_EQ(answer["suppliers"][0]["suggestedCreditOffset"], c.offset);
    EXPECT_EQ(answer["warnings"], Json::array({warning}));
  }
  // Before the first payment's date there is no credit to speak of.
  const Json early = preview(run_input({allocation(small, 3'000)}, "2025-02-28"));
  EXPECT_EQ(early["suppliers"][0]["availableCredit"], 0);
  EXPECT_EQ(early["warnings"], Json::array());
}

// Which methods' details are complete enough for a bank file.
TEST_F(RunPreviewTest, IncompleteDetailsAreWarnedOfByMethod) {
  struct Case {
    std::string_view name;
    Json details;  // none stored when null
    bool warned;
  };
  // A till needs its number, a paybill an account reference as well, and a bank transfer the
  // account name besides bank and number. Cheque and cash need nothing more than the method, but a
  // supplier with nothing stored is still warned of.
  const Case cases[] = {
      {"Nothing Stored", nullptr, true},
      {"Till Complete", {{"method", "mpesa_till"}, {"till", "555111"}}, false},
      {"Till Empty", {{"method", "mpesa_till"}}, true},
      {"Paybill No Reference", {{"method", "mpesa_paybill"}, {"paybill", "247247"}}, true},
      {"Paybill Complete",
       {{"method", "mpesa_paybill"}, {"paybill", "247247"}, {"accountReference", "ACC-9"}},
       false},
      {"Cheque", {{"method", "cheque"}}, false},
      {"Cash", {{"method", "cash"}}, false},
      {"Bank No Name",
       {{"method", "bank_transfer"}, {"bank", "KCB"}, {"account", "1234567890"}},
       true},
      {"Bank Complete",
       {{"method", "bank_transfer"},
        {"bank", "KCB"},
        {"account", "1234567890"},
        {"accountName", "Bank Complete Ltd"}},
       false},
  };
  for (const Case& c : cases) {
    // A new supplier for each case keeps the details of one from reaching the next, and its name
    // in the warning shows which supplier is meant.
    const std::string id = supplier(c.name);
    if (!c.details.is_null()) {
      Json details = c.details;
      details["contactId"] = id;
      save_details(details);
    }
    const Json bill = open_bill(id, 1'000);
    // The whole list is compared, so a complete supplier must raise no warning at all, not merely
    // lack this one.
    const std::vector<std::string> expected =
        c.warned ? std::vector<std::string>{"Complete payment details for " + std::string(c.name) +
                                            " before producing a file."}
                 : std::vector<std::string>{};
    EXPECT_EQ(warnings(run_input({allocation(bill, 1'000)})), expected) << c.name;
  }
}

// With budgets off the warnings keep the order they are raised in: branch
// warnings by line, then per supplier its credit and its details; with
// budgets on the same texts come sorted, each once.
TEST_F(RunPreviewTest, WarningsAreSortedOnlyWithBudgets) {
  const std::string zed = supplier("Zed Traders");
  // Two suppliers with the same name but different ids. Their warnings read alike, which is what
  // makes the removal of repeats visible further down.
  const std::string twin_a = contact("Acme");
  const std::string twin_b = contact("Acme");
  const Json first = open_bill(zed, 1'000);      // BILL-0001
  const Json second = open_bill(twin_a, 1'000);  // BILL-0002
  const Json third = open_bill(twin_b, 1'000);   // BILL-0003
  // Made after the bills, so that they belong to no branch.
  const std::string msa = dimension("branch", "MSA");
  // The third bill comes first on purpose: the branch warnings then read 0003, 0001, 0002, an
  // order that sorting would change.
  Json input =
      run_input({allocation(third, 1'000), allocation(first, 1'000), allocation(second, 1'000)});
  input["branchId"] = msa;

  std::vector<std::string> raised = {
      "BILL-0003 belongs to another branch.",
      "BILL-0001 belongs to another branch.",
      "BILL-0002 belongs to another branch.",
  };
  std::vector<std::string> details;
  std::vector<std::string> ids = {zed, twin_a, twin_b};
  // Detail warnings follow the order of the supplier ids, not of the lines, so the expected texts
  // are built from the sorted ids.
  std::sort(ids.begin(), ids.end());
  for (const std::string& id : ids) {
    details.push_back(std::string("Complete payment details for ") +
                      (id == zed ? "Zed Traders" : "Acme") + " before producing a file.");
  }
  raised.insert(raised.end(), details.begin(), details.end());
  // "Complete payment details for Acme" is expected twice here, once for each twin.
  EXPECT_EQ(warnings(input), raised);

  // Only the module changes and the input stays the same, so the new order, the single Acme
  // warning and the added budget text all come from having budgets on.
  set_module("budgets", true);
  const Json sorted = preview(input);
  EXPECT_EQ(sorted["budgetAvailable"], true);
  EXPECT_EQ(sorted["warnings"], Json::array({
                                    "BILL-0001 belongs to another branch.",
                                    "BILL-0002 belongs to another branch.",
                                    "BILL-0003 belongs to another branch.",
                                    "Complete payment details for Acme before producing a file.",
                                    "Complete payment details for Zed Traders before producing "
                                    "a file.",
                                    // The three bills' rent has no approved budget: said once.
                                    "Rent: No approved budget for this account and branch.",
                                }));
}

}  // namespace
}  // namespace tavoro::db
