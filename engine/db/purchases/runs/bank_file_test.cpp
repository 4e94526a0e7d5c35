/*
 * Builds bulk payment files from hand-made suppliers and checks their text, totals, refusals and
 * stored form. Tests take a complete supplier from by_transfer or by_paybill, or a bare one from
 * by_method, and spoil the field they are about. The bank_file helper derives the bill numbers
 * from those same suppliers and calls build_bulk_file with a fixed date and the KES exponent.
 * Tests that need their own bill numbers, or a missing bill, call build_bulk_file directly.
 */
#include "db/purchases/runs/bank_file.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "core/testing/source_dir.hpp"

namespace tavoro::db {
namespace {

// Binary mode keeps the stored line endings, which a byte-for-byte comparison needs. A file that
// cannot be opened records a failure naming its path and gives empty text, so the calling test
// carries on to its other checks.
std::string bank_file_golden(std::string_view name) {
  const std::string path = std::string(test_paths::source_dir()) +
                           "/engine/db/purchases/runs/testdata/" + std::string(name);
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The details are complete for a bank transfer, and the one bill is named after the supplier and
// settled for the full cash: c-a settles bill-c-a.
PaymentRunSupplier by_transfer(std::string contact_id, core::Amount cash) {
  PaymentRunSupplier supplier;
  supplier.contact_id = contact_id;
  // The parameter is moved from here, so the lines below must read supplier.contact_id instead.
  supplier.details.contact_id = std::move(contact_id);
  supplier.details.method = pack_ke::PaymentMethod::BankTransfer;
  supplier.details.bank = "KCB";
  supplier.details.branch = "Moi Avenue";
  supplier.details.account = "1234567890";
  supplier.details.account_name = "Acme Supplies Ltd";
  supplier.cash = cash;
  supplier.gross = cash;
  supplier.allocations = {{.bill_id = "bill-" + supplier.contact_id, .amount = cash}};
  return supplier;
}

PaymentRunSupplier by_paybill(std::string contact_id, core::Amount cash) {
  PaymentRunSupplier supplier;
  supplier.contact_id = contact_id;
  supplier.details.contact_id = std::move(contact_id);
  supplier.details.method = pack_ke::PaymentMethod::MpesaPaybill;
  supplier.details.paybill = "247247";
  supplier.details.account_reference = "ACC-9";
  supplier.details.account_name = "Bee Farm";
  supplier.cash = cash;
  supplier.gross = cash;
  supplier.allocations = {{.bill_id = "bill-" + supplier.contact_id, .amount = cash}};
  return supplier;
}

// Leaves the method's payment details empty. That suits cheques and cash, which the generic file
// accepts without any, and gives a till payment that must be refused for its missing till number.
PaymentRunSupplier by_method(std::string contact_id, pack_ke::PaymentMethod method,
                             core::Amount cash) {
  PaymentRunSupplier supplier;
  supplier.contact_id = contact_id;
  supplier.details.contact_id = std::move(contact_id);
  supplier.details.method = method;
  supplier.cash = cash;
  supplier.allocations = {{.bill_id = "bill-" + supplier.contact_id, .amount = cash}};
  return supplier;
}

// run-1 pays on 2025-03-31: c-a by bank transfer, c-b by paybill.
std::vector<PaymentRunSupplier> run_one() {
  // The kcb file takes just the transfer of 1,500.00, the mpesa file just the paybill payment of
  // 2,500.50, and the generic file both, 4,000.50 in all.
  return {by_transfer("c-a", 150'000), by_paybill("c-b", 250'050)};
}

// Each bill the suppliers settle, numbered after its supplier, with the
// supplier's own invoice number.
BillNumbersById numbers_of(const std::vector<PaymentRunSupplier>& suppliers) {
  BillNumbersById bills;
  for (const PaymentRunSupplier& supplier : suppliers) {
    for (const BillAllocation& allocation : supplier.allocations) {
      // The number comes from the contact, not the bill id, so several bills of one supplier would
      // share it.
      bills[allocation.bill_id] = {.number = "BILL-" + supplier.contact_id,
                                   .supplier_number = "INV-" + supplier.contact_id};
    }
  }
  return bills;
}

core::Result<BulkFile> bank_file(std::string_view layout,
                                 const std::vector<PaymentRunSupplier>& suppliers) {
  // Taking the numbers from the same suppliers means no settled bill can be missing from the map,
  // so a refusal seen through this helper has another cause.
  return build_bulk_file("2025-03-31", layout, suppliers, numbers_of(suppliers),
                         pack_ke::kKesExponent);
}

TEST(BankFile, LayoutsMatchTheGoldenFilesByteForByte) {
  struct Case {
    std::string_view layout;
    std::string_view golden;
    std::uint64_t count;
    core::Amount total;
  };
  const Case cases[] = {
      {"kcb", "run-1-kcb.csv", 1, 150'000},
      {"mpesa", "run-1-mpesa.csv", 1, 250'050},
      {"generic", "run-1-generic.csv", 2, 400'050},
  };
  for (const Case& c : cases) {
    const auto file = bank_file(c.layout, run_one());
    ASSERT_TRUE(file) << c.layout << ": " << file.error().message;
    EXPECT_EQ(file->csv, bank_file_golden(c.golden)) << c.layout;
    EXPECT_EQ(file->count, c.count) << c.layout;
    EXPECT_EQ(file->total, c.total) << c.layout;
    EXPECT_EQ(file->layout.id, c.layout);
  }
}

TEST(BankFile, OnlyTheGenericLayoutIsFreeOfTheUnverifiedWarning) {
  const auto generic = bank_file("generic", run_one());
  ASSERT_TRUE(generic);
  EXPECT_TRUE(generic->warnings.empty());
  EXPECT_TRUE(generic->layout.verified);
  for (std::string_view layout : {"kcb", "equity", "pesalink", "mpesa"}) {
    const auto file = bank_file(layout, run_one());
    ASSERT_TRUE(file) << layout;
    EXPECT_EQ(file->warnings,
              std::vector<std::string>{std::string(pack_ke::kUnverifiedLayoutWarning)})
        << layout;
  }
}

// One bad payment refuses the whole file: in the second case a complete paybill row comes first,
// yet the incomplete transfer after it is not simply dropped. The payment of -5 reaches the amount
// check, so a negative amount does not count as nothing paid.
TEST(BankFile, RefusalsOfTheRowsAndTheLayout) {
  PaymentRunSupplier no_name = by_transfer("c-a", 150'000);
  no_name.details.account_name.clear();
  PaymentRunSupplier no_reference = by_paybill("c-b", 100);
  no_reference.details.account_reference.clear();
  const PaymentRunSupplier no_till = by_method("c-c", pack_ke::PaymentMethod::MpesaTill, 100);
  const std::vector<PaymentRunSupplier> cheques = {
      by_method("c-d", pack_ke::PaymentMethod::Cheque, 100),
      by_method("c-e", pack_ke::PaymentMethod::Cash, 200)};
  struct Case {
    std::string_view layout;
    std::vector<PaymentRunSupplier> suppliers;
    std::string_view message;
  };
  const Case cases[] = {
      {"kcb", {no_name}, "Enter the supplier bank, account and account name"},
      {"generic",
       {by_paybill("c-a", 5), no_name},
       "Enter the supplier bank, account and account name"},
      {"mpesa", {no_reference}, "Enter the supplier paybill and account reference"},
      {"mpesa", {no_till}, "Enter the supplier till number"},
      // Cheque and cash payments belong in the generic file alone.
      {"kcb", cheques, "This run has no payments for that layout"},
      {"mpesa", cheques, "This run has no payments for that layout"},
      // The layout is looked for once there are rows: an unknown one with bank
      // transfers is unknown, one without is empty first.
      {"barclays", run_one(), "Choose a bulk file layout"},
      {"barclays", {by_paybill("c-b", 100)}, "This run has no payments for that layout"},
      {"kcb", {by_transfer("c-a", -5)}, "Bulk payment amounts must be positive"},
  };
  for (const Case& c : cases) {
    const auto file = bank_file(c.layout, c.suppliers);
    ASSERT_FALSE(file) << c.layout << " " << c.message;
    EXPECT_EQ(file.error().code, "INVALID_INPUT") << c.message;
    EXPECT_EQ(file.error().message, c.message) << c.layout;
  }
  const auto generic = bank_file("generic", cheques);
  ASSERT_TRUE(generic) << generic.error().message;
  EXPECT_EQ(generic->count, 2U);
}

// Zero cash is filtered out before the details are checked; otherwise the first supplier, whose
// account is cleared, would refuse the file. The other supplier's 5 minor units are written as
// 0.05.
TEST(BankFile, SuppliersPaidNothingAreLeftOutEvenWithoutDetails) {
  PaymentRunSupplier withheld_whole = by_transfer("c-0", 0);
  withheld_whole.details.account.clear();
  const auto file = bank_file("kcb", {withheld_whole, by_transfer("c-a", 5)});
  ASSERT_TRUE(file) << file.error().message;
  EXPECT_EQ(file->count, 1U);
  EXPECT_NE(file->csv.find("\"0.05\",\"BILL-c-a/INV-c-a\""), std::string::npos) << file->csv;
  EXPECT_EQ(file->csv.find("c-0"), std::string::npos);

  const auto none = bank_file("generic", {withheld_whole});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message, "This run has no payments for that layout");
}

// A cell starting with = or - gets its apostrophe inside the quotes, and a quote within a cell is
// doubled. The digits of the account stay as they are.
TEST(BankFile, CellsASpreadsheetWouldRunGetTheirApostrophe) {
  PaymentRunSupplier supplier = by_transfer("c-a", 100);
  supplier.details.account_name = "-x";
  supplier.details.branch = "=SUM(A1)";
  supplier.details.bank = "Say \"hi\"";
  const auto file = bank_file("kcb", {supplier});
  ASSERT_TRUE(file);
  EXPECT_EQ(file->csv.substr(file->csv.find("\r\n") + 2),
            "\"Say \"\"hi\"\"\",\"'=SUM(A1)\",\"1234567890\",\"'-x\",\"1.00\","
            "\"BILL-c-a/INV-c-a\",\"2025-03-31\"\r\n");
}

// The reference is what the supplier's statement shows: the bills paid by number
// and the supplier's own invoice number, whole bills up to the layout's length.
TEST(BankFile, EachPaymentIsReferencedByItsBillsAndTheSuppliersInvoiceNumbers) {
  struct Case {
    std::string_view name;
    std::string_view layout;
    std::vector<BillNumbers> bills;
    std::string reference;
  };
  const std::string long_number(40, '7');
  // The cut leaves 35 - 10 = 25 characters after BILL-0001/, which is 50 bytes of this letter.
  // Counting bytes instead would keep 12 letters and split the next one in half.
  const auto enyes = [](std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += "\xC3\x91";  // Ñ, two bytes
    return text;
  };
  // Two bills fit the kcb limit exactly: 17 characters, a space and 17 more make 35. A third would
  // make 53, so it is left out whole. An empty supplier number counts as none and leaves no slash
  // behind.
  const Case cases[] = {
      {"one bill", "kcb", {{"BILL-0001", "INV-778"}}, "BILL-0001/INV-778"},
      {"no supplier number",
       "kcb",
       {{"BILL-0001", std::nullopt}, {"BILL-0002", ""}},
       "BILL-0001 BILL-0002"},
      {"whole bills up to 35 characters",
       "kcb",
       {{"BILL-0001", "INV-778"}, {"BILL-0002", "INV-779"}, {"BILL-0003", "INV-780"}},
       "BILL-0001/INV-778 BILL-0002/INV-779"},
      {"the generic file holds more",
       "generic",
       {{"BILL-0001", "INV-778"}, {"BILL-0002", "INV-779"}, {"BILL-0003", "INV-780"}},
       "BILL-0001/INV-778 BILL-0002/INV-779 BILL-0003/INV-780"},
      {"a first bill too long is cut short",
       "kcb",
       {{"BILL-0001", long_number}},
       "BILL-0001/" + long_number.substr(0, 25)},
      {"line breaks and tabs become spaces",
       "kcb",
       {{"BILL-0001", "A\tB\r\nC"}},
       "BILL-0001/A B  C"},
      {"cut by characters, not bytes", "kcb", {{"BILL-0001", enyes(30)}}, "BILL-0001/" + enyes(25)},
  };
  for (const Case& c : cases) {
    PaymentRunSupplier supplier = by_transfer("c-a", 100);
    // One allocation per listed bill replaces the default one, and their order is the order in the
    // reference. The amounts need not add up to the cash: three bills allocate 300 against 100 and
    // the file is still built.
    supplier.allocations.clear();
    BillNumbersById bills;
    for (std::size_t i = 0; i < c.bills.size(); ++i) {
      const std::string id = "bill-" + std::to_string(i);
      supplier.allocations.push_back({.bill_id = id, .amount = 100});
      bills[id] = c.bills[i];
    }
    const auto file = build_bulk_file("2025-03-31", c.layout, std::vector{supplier}, bills,
                                      pack_ke::kKesExponent);
    ASSERT_TRUE(file) << c.name << ": " << file.error().message;
    EXPECT_NE(file->csv.find("\"" + c.reference + "\""), std::string::npos) << c.name << "\n"
                                                                            << file->csv;
  }
  // The empty map lacks bill-c-a, which the supplier settles.
  const auto unknown = build_bulk_file("2025-03-31", "kcb", std::vector{by_transfer("c-a", 100)},
                                       {}, pack_ke::kKesExponent);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().code, "STORAGE_ERROR");
}

// The sum of two payments at the limit is what fails, with a code of its own and not the
// INVALID_INPUT of the other refusals.
TEST(BankFile, ATotalBeyondTheSafeRangeIsAnAmountError) {
  const auto file = bank_file(
      "kcb", {by_transfer("c-a", core::kMaxSafeAmount), by_transfer("c-b", core::kMaxSafeAmount)});
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().code, "INVALID_AMOUNT");
}

TEST(BankFile, StoredFilesReadBackWholeAndSkipKeysTheyDoNotKnow) {
  const auto file = bank_file("kcb", run_one());
  ASSERT_TRUE(file);
  core::Json stored = serialize_bulk_file(*file);
  // Key order is part of the stored form: sorted keys would put count first, so this fails if
  // insertion order is lost.
  EXPECT_EQ(stored.dump().substr(0, 16), R"({"layout":{"id":)");
  stored["later"] = 1;
  const auto read = read_bulk_file(stored);
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(*read, *file);

  // Each text parses as JSON but holds a value of the wrong kind, down to a list where the file
  // object belongs.
  for (const std::string_view bad :
       {R"({"csv":1})", R"({"count":-1})", R"({"layout":[]})", R"({"warnings":[2]})", R"([])"}) {
    const auto unread = read_bulk_file(core::parse_json(bad));
    ASSERT_FALSE(unread) << bad;
    EXPECT_EQ(unread.error().code, "STORAGE_ERROR") << bad;
  }
}

}  // namespace
}  // namespace tavoro::db
