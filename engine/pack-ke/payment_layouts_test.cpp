/*
 * Tests two units together: the payment layouts with their CSV and amount writers, and the JSON
 * readers for payment runs. Most tests run a table of inputs against expected text or refusals and
 * stream the input into the failure message, so a failing row can be told from the others. The CSV
 * cases are checked both ways, written and read back. The reader tests parse literal JSON, then
 * check the fields filled in or the refusal of records with missing, stray or ill-formed members.
 */
#include "pack-ke/payment_layouts.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "pack-ke/payment_run_inputs.hpp"

namespace tavoro::pack_ke {
namespace {

// The flag is compared with the id for each layout, so marking another one verified without
// changing this test fails.
TEST(PaymentLayouts, NineLayoutsInOrderOnlyGenericVerified) {
  const std::vector<BulkLayout> layouts = ke_payment_file_layouts();
  std::vector<std::string> ids;
  for (const BulkLayout& layout : layouts) {
    ids.push_back(layout.id);
    EXPECT_EQ(layout.verified, layout.id == "generic") << layout.id;
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"equity", "kcb", "ncba", "coop", "stanbic", "absa",
                                           "pesalink", "generic", "mpesa"}));
  // Compares the dumped text, which fixes the order of the keys as well as their values.
  EXPECT_EQ(serialize_bulk_layout(layouts[1]).dump(),
            R"({"id":"kcb","name":"KCB","columns":["bank","branch","account","accountName",)"
            R"("amount","reference","date"],"verified":false})");
  const std::optional<BulkLayout> generic = find_payment_file_layout("generic");
  ASSERT_TRUE(generic);
  EXPECT_EQ(generic->columns.size(), 11u);
  EXPECT_EQ(generic->columns.back(), "reference");
  EXPECT_EQ(find_payment_file_layout("mpesa")->name, "M-PESA paybill / till");
  // Lookup is by exact id: capitals do not match, unlike in the bank name map, and an empty id
  // finds nothing.
  EXPECT_FALSE(find_payment_file_layout("KCB"));
  EXPECT_FALSE(find_payment_file_layout(""));
}

TEST(PaymentLayouts, BankCodesTrimAndFoldCaseButKeepUnknownNames) {
  // The cases mix outer blanks, tabs and line ends with differing case. The last two that are not
  // empty show the fallback: outer spaces go, but a doubled space inside a name stays and also
  // stops it from matching.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"  Equity Bank ", "68"},
      {"KCB", "01"},
      {"co-op", "11"},
      {"Co-operative Bank", "11"},
      {"absa bank", "03"},
      {"\tNCBA\n", "07"},
      {" Family Bank  ", "Family Bank"},
      {"", ""},
      {"Equity  Bank", "Equity  Bank"},
  };
  for (const auto& [name, code] : cases) EXPECT_EQ(ke_bank_codes(name), code) << name;
}

TEST(PaymentLayouts, BulkCsvLineQuotesEveryCellAndGuardsFormulas) {
  // Each pair is a cell and its full written form, quotes included. The first group needs the
  // guard, also when white space comes before the sign. A lone tab needs it too, while three
  // spaces do not. Further down, an equals sign in the middle of a cell and plain positive numbers
  // are left alone.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"=SUM(A1)", "\"'=SUM(A1)\""},
      {"+254", "\"'+254\""},
      {"-x", "\"'-x\""},
      {"@cmd", "\"'@cmd\""},
      {"  -5", "\"'  -5\""},
      {"\tx", "\"'\tx\""},
      {"\r=1", "\"'\r=1\""},
      {"\xC2\xA0=1", "\"'\xC2\xA0=1\""},  // a no-break space is white space too
      {"\t", "\"'\t\""},
      // A genuine apostrophe before what would be guarded takes a guard of its
      // own, so that reading the cell back keeps it.
      {"'=x", "\"''=x\""},
      {"''-5", "\"'''-5\""},
      {"'", "\"'\""},
      {"'abc", "\"'abc\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"12.50", "\"12.50\""},
      {"1234567890", "\"1234567890\""},
      {"a=b", "\"a=b\""},
      {"", "\"\""},
      {"   ", "\"   \""},
  };
  for (const auto& [cell, written] : cases) {
    const std::vector<std::string> cells = {cell};
    EXPECT_EQ(bulk_csv_line(cells), written) << cell;
    // Reading the cell back takes the guard off again.
    const std::string inner = cell;
    // Rebuilds the cell as it stands between the quotes, without the doubling of inner quotes,
    // because the unguard step works on a cell already parsed from its line.
    std::string guarded = bulk_csv_cell_guarded(cell) ? "'" + inner : inner;
    EXPECT_EQ(unguard_bulk_csv_cell(guarded), cell) << cell;
  }
  const std::vector<std::string> three = {"", "", ""};
  EXPECT_EQ(bulk_csv_line(three), R"("","","")");
  // No cells gives an empty line, which differs from one empty cell, written as a pair of quotes.
  EXPECT_EQ(bulk_csv_line(std::vector<std::string>{}), "");
  // An apostrophe the writer did not put there stays.
  EXPECT_EQ(unguard_bulk_csv_cell("'abc"), "'abc");
}

TEST(PaymentLayouts, BankAmountsFollowTheCurrencyExponent) {
  struct Case {
    core::Amount amount;
    std::uint8_t exponent;
    std::string_view text;
  };
  // The same 1,500 reads 1500 at exponent 0 and 1.500 at exponent 3, so the exponent alone places
  // the point. Small values test the zero padding, and -5 tests that the sign survives a whole
  // part of zero.
  const std::vector<Case> cases = {
      {150'000, 2, "1500.00"},
      {250'050, 2, "2500.50"},
      {5, 2, "0.05"},
      {0, 2, "0.00"},
      {-5, 2, "-0.05"},
      {123'456'789, 2, "1234567.89"},
      {1'500, 0, "1500"},
      {-7, 0, "-7"},
      {1'500, 3, "1.500"},
      {5, 3, "0.005"},
      {-1'234'567, 3, "-1234.567"},
      {core::kMaxSafeAmount, 2, "90071992547409.91"},
  };
  for (const Case& c : cases) {
    const auto text = format_bank_amount(c.amount, c.exponent);
    ASSERT_TRUE(text) << c.amount;
    EXPECT_EQ(*text, c.text) << c.amount << " at " << int{c.exponent};
  }
  EXPECT_EQ(format_bank_amount(5, kKesExponent)->data(), std::string("0.05"));
  // One step past the range at either end, and then the lowest 64-bit value, which could not be
  // negated to get its magnitude. It therefore has to be refused before any arithmetic.
  for (const core::Amount unsafe : {core::kMaxSafeAmount + 1, -core::kMaxSafeAmount - 1,
                                    std::numeric_limits<core::Amount>::min()}) {
    const auto refused = format_bank_amount(unsafe, 2);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, "INVALID_AMOUNT");
  }
  // The amount is valid here, so the refusal is due to the exponent, one above the highest
  // allowed.
  EXPECT_EQ(format_bank_amount(1, 10).error().code, "INVALID_INPUT");
}

TEST(PaymentMethodReader, WordOrSingleKeyObjectOnly) {
  // A method may arrive as a bare word or as an object whose one key is the word with a null
  // value.
  EXPECT_EQ(*read_payment_method_value(core::Json("mpesa_till")), PaymentMethod::MpesaTill);
  EXPECT_EQ(*read_payment_method_value(core::parse_json(R"({"cheque":null})")),
            PaymentMethod::Cheque);
  // Refused in turn: wrong case, a space for the underscore, an empty word, other JSON types, an
  // object with no key or with two, and a word that is not in the table.
  for (const std::string_view refused :
       {R"("Cash")", R"("bank transfer")", R"("")", R"(3)", R"(null)", R"(["cash"])", R"({})",
        R"({"cash":null,"cheque":null})", R"({"wire":null})"}) {
    EXPECT_FALSE(read_payment_method_value(core::parse_json(refused))) << refused;
  }
  // Goes by the table's size, so a word added there is tested without a change here.
  for (std::size_t i = 0; i < kPaymentMethodWords.size(); ++i) {
    const auto method = static_cast<PaymentMethod>(i);
    EXPECT_EQ(parse_payment_method(payment_method_word(method)), method);
  }
}

TEST(PaymentRunInputs, ConfirmationReadsFailedLinesAndRefusesStrays) {
  // The failed list may be left out. It reads as empty and is then written as an empty array, so
  // the output has a member that the input lacked.
  const auto plain = read_confirm_payment_run(
      core::parse_json(R"({"runId":"run-1","confirmationReference":"FT123"})"));
  ASSERT_TRUE(plain) << plain.error().message;
  EXPECT_TRUE(plain->failed.empty());
  EXPECT_EQ(serialize_confirm_payment_run(*plain).dump(),
            R"({"runId":"run-1","failed":[],"confirmationReference":"FT123"})");

  const auto failed = read_confirm_payment_run(
      core::parse_json(R"({"runId":"run-1","failed":[{"billId":"b-1","note":"Closed account"}],)"
                       R"("confirmationReference":"FT123"})"));
  ASSERT_TRUE(failed) << failed.error().message;
  EXPECT_EQ(failed->failed,
            (std::vector<FailedPaymentRunLine>{{.bill_id = "b-1", .note = "Closed account"}}));

  // One fault per record: a required member missing, a member that is not known, an empty run id,
  // a failed line lacking its note or its bill id, a single object where a list belongs, and a
  // stray key inside a line. The last shows that nested records are checked as strictly as the
  // outer one.
  for (
      const std::string_view refused : {
          R"({"runId":"run-1"})",
          R"({"confirmationReference":"x"})",
          R"({"runId":"run-1","confirmationReference":"x","extra":1})",
          R"({"runId":"","confirmationReference":"x"})",
          R"({"runId":"run-1","confirmationReference":"x","failed":[{"billId":"b-1"}]})",
          R"({"runId":"run-1","confirmationReference":"x","failed":[{"note":"n"}]})",
          R"({"runId":"run-1","confirmationReference":"x","failed":{"billId":"b","note":"n"}})",
          R"({"runId":"run-1","confirmationReference":"x","failed":[{"billId":"b","note":"n","x":1}]})",
      }) {
    const auto read = read_confirm_payment_run(core::parse_json(refused));
    ASSERT_FALSE(read) << refused;
    EXPECT_EQ(read.error().code, "INVALID_INPUT") << refused;
  }
  // Read on its own, an empty list is accepted and is not an error.
  EXPECT_TRUE(read_failed_lines_value(core::Json::array()));
}

TEST(PaymentRunInputs, DueBillsFilterNeedsADateAndTakesNullsAsAbsent) {
  const auto full = read_due_bills_filter(core::parse_json(
      R"({"dueBy":"2025-03-31","supplierId":"c-a","branchId":"br-1","minimumAmount":5000})"));
  ASSERT_TRUE(full) << full.error().message;
  EXPECT_EQ(*full, (DueBillsFilter{.due_by = "2025-03-31",
                                   .supplier_id = "c-a",
                                   .branch_id = "br-1",
                                   .minimum_amount = 5'000}));
  // Two members are null and the branch is left out; the three come out alike, as unset.
  const auto bare = read_due_bills_filter(
      core::parse_json(R"({"dueBy":"2025-03-31","supplierId":null,"minimumAmount":null})"));
  ASSERT_TRUE(bare) << bare.error().message;
  EXPECT_EQ(bare->due_by, "2025-03-31");
  EXPECT_FALSE(bare->supplier_id || bare->branch_id || bare->minimum_amount);
  // A negative minimum is read as given: the reader checks the type and not the sign.
  EXPECT_EQ(read_due_bills_filter(core::parse_json(R"({"dueBy":"2025-03-31","minimumAmount":-1})"))
                ->minimum_amount,
            -1);
  // The due date is required, so null is refused for it though the other members accept null. An
  // impossible day, another date form, a fractional amount and an unknown key are refused as well.
  for (const std::string_view refused :
       {R"({})", R"({"dueBy":"2025-02-30"})", R"({"dueBy":"31/03/2025"})", R"({"dueBy":null})",
        R"({"dueBy":"2025-03-31","minimumAmount":1.5})", R"({"dueBy":"2025-03-31","other":1})"}) {
    EXPECT_FALSE(read_due_bills_filter(core::parse_json(refused))) << refused;
  }
}

}  // namespace
}  // namespace tavoro::pack_ke
