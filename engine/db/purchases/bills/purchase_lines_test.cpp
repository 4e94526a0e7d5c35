/*
 * Checks purchase lines first as plain values and then as rows of a saved bill. The early tests
 * need no books: they feed lines to the check, the list check and the JSON reader, starting from
 * an input that passes and spoiling one thing at a time, so a refusal can have only that cause.
 * The later tests save bills through the purchase fixture and read the rows back with SQL, because
 * which rows were rewritten and which dimensions were filled in shows only in the database.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/purchases/bills/bill_record.hpp"
#include "db/purchases/testing/purchase_fixture.hpp"

namespace tavoro::db {
namespace {

// Gives a line that passes the check as it stands, at 1,600 basis points, which is 16%. Amounts
// are whole minor units. A caller that picks a class other than Standard must pass a rate of 0
// too, since the default rate would itself be refused.
PurchaseLineInput purchase_line(double quantity, core::Amount unit_price,
                                core::TaxClass tax_class = core::TaxClass::Standard,
                                std::int32_t rate_bps = 1'600) {
  PurchaseLineInput line;
  line.account_id = "rent";
  line.description = "Shop rent";
  line.quantity = quantity;
  line.unit_price = unit_price;
  line.tax_class = tax_class;
  line.tax_rate_bps = rate_bps;
  return line;
}

TEST(PurchaseLines, TheLineCheckGivesNetAndVatOrTheFirstRefusal) {
  using core::TaxClass;
  // Takes the line by value and returns the edited copy, so a case can be written in one
  // expression inside the table and no case changes another's line.
  const auto with = [](PurchaseLineInput line, auto change) {
    change(line);
    return line;
  };
  const auto inclusive = [](PurchaseLineInput& line) { line.price_includes_vat = true; };
  // A null `error` marks a line that must be accepted. `net` and `vat` are compared only then, so
  // the zeros in refused rows are never looked at.
  struct Case {
    const char* name;
    PurchaseLineInput line;
    core::Amount net;
    core::Amount vat;
    const char* error;
  };
  // The accepted amounts follow from net = quantity × price − discount. 2 × 500 − 100 = 900, and
  // 16% of it is 144. When the price includes VAT, the VAT is taken out of the gross: 1,160 ×
  // 1,600 / 11,600 = 160. For 100 it is 13.79, rounded to 14, and the net is the remainder, 86, so
  // both still add up to 100. A rate of 10% on 5 gives 0.5, which becomes 1, and 1,234 gives
  // 197.44, which becomes 197.
  const std::vector<Case> cases = {
      {"discounted, exclusive", with(purchase_line(2, 500), [](auto& l) { l.discount = 100; }), 900,
       144, nullptr},
      {"inclusive 1,160", with(purchase_line(1, 1'160), inclusive), 1'000, 160, nullptr},
      {"inclusive 100 rounds 13.79 up", with(purchase_line(1, 100), inclusive), 86, 14, nullptr},
      {"exclusive 0.5 rounds away from zero", purchase_line(1, 5, TaxClass::Standard, 1'000), 5, 1,
       nullptr},
      {"three decimals", purchase_line(1.234, 1'000), 1'234, 197, nullptr},
      {"four decimals", purchase_line(1.2345, 1'000), 0, 0,
       "Use at most three decimal places for quantities"},
      {"negative quantity", purchase_line(-1, 1'000), 0, 0,
       "Enter a quantity from zero to 1,000,000,000"},
      {"zero quantity", purchase_line(0, 1'000), 0, 0,
       "Use a positive quantity and a non-negative price and discount"},
      {"negative price", purchase_line(1, -1), 0, 0,
       "Use a positive quantity and a non-negative price and discount"},
      {"negative discount", with(purchase_line(1, 100), [](auto& l) { l.discount = -1; }), 0, 0,
       "Use a positive quantity and a non-negative price and discount"},
      {"blank description", with(purchase_line(1, 100), [](auto& l) { l.description = " \t"; }), 0,
       0, "Describe each purchase line"},
      {"description of 4,097 bytes",
       with(purchase_line(1, 100), [](auto& l) { l.description.assign(4'097, 'x'); }), 0, 0,
       "This text is too long. Shorten it and try again."},
      {"standard without a rate", purchase_line(1, 100, TaxClass::Standard, 0), 0, 0,
       "Enter a VAT rate above 0% and at most 100%"},
      {"zero-rated at 1,600", purchase_line(1, 100, TaxClass::ZeroRated, 1'600), 0, 0,
       "Zero-rated, exempt and non-VAT amounts carry no VAT. Set the rate to 0%"},
      {"discount of the whole amount",
       with(purchase_line(2, 500), [](auto& l) { l.discount = 1'000; }), 0, 0, nullptr},
      {"discount one above", with(purchase_line(2, 500), [](auto& l) { l.discount = 1'001; }), 0, 0,
       "The discount exceeds the line amount"},
      {"override equal to the computed VAT",
       with(purchase_line(1, 1'000), [](auto& l) { l.vat_override = 160; }), 1'000, 160, nullptr},
      {"override one above without a note",
       with(purchase_line(1, 1'000), [](auto& l) { l.vat_override = 161; }), 0, 0,
       "Explain the VAT override"},
      {"override one below with a blank note",
       with(purchase_line(1, 1'000),
            [](auto& l) {
              // The computed VAT is 160, so 159 is a real difference and needs a note. One made of
              // spaces counts as none.
              l.vat_override = 159;
              l.override_note = "  ";
            }),
       0, 0, "Explain the VAT override"},
      {"override one below with a note",
       with(purchase_line(1, 1'000),
            [](auto& l) {
              // With a note the override replaces the VAT alone: the net stays 1,000.
              l.vat_override = 159;
              l.override_note = "Supplier rounds down";
            }),
       1'000, 159, nullptr},
      {"exempt override without a note",
       with(purchase_line(1, 1'000, TaxClass::Exempt, 0), [](auto& l) { l.vat_override = 10; }), 0,
       0, "Explain the VAT override"},
      {"exempt override with a note",
       with(purchase_line(1, 1'000, TaxClass::Exempt, 0),
            [](auto& l) {
              // An exempt line computes no VAT, so 10 differs from it. The row before, without a
              // note, is asked for the note; this one gets past that and is refused for the amount
              // itself. A note therefore explains a difference but does not permit VAT on an
              // exempt line.
              l.vat_override = 10;
              l.override_note = "As billed";
            }),
       0, 0, "Check the VAT amount"},
      {"negative override",
       with(purchase_line(1, 1'000),
            [](auto& l) {
              // The note is filled in so that the sign of the override is what gets refused, not
              // the missing explanation.
              l.vat_override = -1;
              l.override_note = "As billed";
            }),
       0, 0, "Check the VAT amount"},
      {"inclusive override above the amount",
       with(purchase_line(1, 1'000),
            [](auto& l) {
              // The VAT sits inside the 1,000 here, so an override of 1,001 would leave a net of
              // −1.
              l.price_includes_vat = true;
              l.vat_override = 1'001;
              l.override_note = "As billed";
            }),
       0, 0, "Check the VAT amount"},
      {"gross beyond the safe range", purchase_line(1e9, 9'007'199'254'741), 0, 0,
       "Amount must be a safe integer of minor units"},
  };
  for (const Case& c : cases) {
    const auto checked = check_purchase_line(c.line);
    if (c.error != nullptr) {
      // This has to be an ASSERT: the next line reads the error, which exists only when the check
      // refused. The case name is printed because all rows share these few lines.
      ASSERT_FALSE(checked) << c.name;
      EXPECT_EQ(checked.error().message, c.error) << c.name;
      continue;
    }
    ASSERT_TRUE(checked) << c.name << ": " << checked.error().message;
    EXPECT_EQ(checked->net, c.net) << c.name;
    EXPECT_EQ(checked->vat, c.vat) << c.name;
  }
}

// Tries the list on both sides of its limits: 0 and 1,001 lines are refused with the same
// sentence, and exactly 1,000 pass. Each of those has a net of 100 and VAT of 16, which makes
// 100,000 and 16,000 in total.
TEST(PurchaseLines, AListHoldsOneToAThousandLinesAndSumsThem) {
  const std::vector<PurchaseLineInput> none;
  const std::vector<PurchaseLineInput> thousand(1'000, purchase_line(1, 100));
  std::vector<PurchaseLineInput> too_many = thousand;
  too_many.push_back(purchase_line(1, 100));
  for (const std::vector<PurchaseLineInput>& lines : {none, too_many}) {
    const auto totals = check_purchase_lines(lines);
    ASSERT_FALSE(totals);
    EXPECT_EQ(totals.error().message, "Enter between 1 and 1,000 purchase lines");
  }
  EXPECT_EQ(*check_purchase_lines(thousand), (PurchaseLinesTotals{100'000, 16'000}));
  // The first failing line's refusal, not a later one's.
  const std::vector<PurchaseLineInput> two_bad = {purchase_line(1, 100), purchase_line(0, 100),
                                                  purchase_line(-1, 100)};
  // The two bad lines fail with different sentences, zero quantity and quantity out of range, so
  // the text tells which of them was reported.
  EXPECT_EQ(check_purchase_lines(two_bad).error().message,
            "Use a positive quantity and a non-negative price and discount");
}

TEST(PurchaseLines, TheReaderTakesExactlyTheLineKeysAndWritesEveryOne) {
  // Optional keys such as `discount` and `priceIncludesVat` are left out on purpose: the expected
  // text below then shows what the reader fills in, 0, false or null.
  const core::Json given = {{"description", "Shop rent"}, {"quantity", 1.5},
                            {"unitPrice", 1'000},         {"taxClass", "standard"},
                            {"taxRateBps", 1'600},        {"dims", {{"branchId", "b-1"}}}};
  const auto line = read_purchase_line(given);
  ASSERT_TRUE(line);
  // Comparing the dumped text rather than the JSON value also fixes the order of the keys.
  EXPECT_EQ(purchase_line_json(*line).dump(),
            R"({"accountId":null,"itemId":null,"description":"Shop rent","quantity":1.5,)"
            R"("unitPrice":1000,"discount":0,"taxClass":"standard","taxRateBps":1600,)"
            R"("priceIncludesVat":false,"vatOverride":null,"overrideNote":null,)"
            R"("dims":{"branchId":"b-1","departmentId":null,"projectId":null},"poLineId":null,)"
            R"("receiptLineId":null,"batchNo":null,"expiryDate":null})");
  // What the writer produces must be readable again, including the explicit nulls it writes for
  // absent values.
  EXPECT_EQ(read_purchase_line(purchase_line_json(*line)), line);
  core::Json no_dims = given;
  no_dims.erase("dims");
  // A missing `dims` reads as empty dimensions, whereas a `dims` of null is refused further down.
  EXPECT_EQ(read_purchase_line(no_dims)->dims, PurchaseDims{});
  const auto changed = [&](std::string_view key, core::Json value) {
    core::Json input = given;
    input[std::string(key)] = std::move(value);
    return input;
  };
  // Each input is the good record with one thing spoiled: an unknown key, null dimensions, an
  // unknown key inside them, an unknown tax class, a rate one above the largest 32-bit integer
  // (2,147,483,647), a fraction of a minor unit, and a quantity given as text. All of them get the
  // same general sentence, not one about the field.
  for (const core::Json& unreadable :
       {changed("unitCost", 5), changed("dims", nullptr), changed("dims", {{"branch", "b-1"}}),
        changed("taxClass", "luxury"), changed("taxRateBps", 2'147'483'648LL),
        changed("unitPrice", 1.5), changed("quantity", "1")}) {
    const auto read = read_purchase_line(unreadable);
    ASSERT_FALSE(read) << unreadable.dump();
    EXPECT_EQ(read.error().message, core::kCheckFields) << unreadable.dump();
  }
}

using test_support::PurchaseTest;

class BillLinesTest : public PurchaseTest {};

TEST_F(BillLinesTest, ResavingADraftRewritesOnlyChangedPositionsAndDropsTheTail) {
  const std::string supplier = contact("Acme Ltd");
  core::Json input = bill_input(supplier, core::Json::array());
  // Prices 100 to 500 follow the position, so a row's price tells which input line it holds.
  for (int i = 1; i <= 5; ++i) input["lines"].push_back(line(i * 100));
  const core::Json bill = created(input);
  const std::vector<std::string> ids = bill["lineIds"].get<std::vector<std::string>>();
  ASSERT_EQ(ids.size(), 5U);
  // The trigger logs the id of each updated row, and SQLite fires it even when an UPDATE sets the
  // values already there. An empty log therefore means that no UPDATE touched a line at all.
  // Deleted and inserted rows are not logged.
  exec(
      "CREATE TEMP TABLE line_writes(id TEXT);"
      "CREATE TEMP TRIGGER count_line_writes AFTER UPDATE ON bill_lines "
      "BEGIN INSERT INTO line_writes VALUES(NEW.id); END;");
  const auto update = [&](const core::Json& changed) {
    return dispatch(books(), "updateDraftBill", std::vector<core::Json>{bill["id"], changed});
  };
  ASSERT_TRUE(update(input));
  EXPECT_EQ(count("SELECT COUNT(*) FROM line_writes"), 0);

  // Removing the line priced 300 moves the later ones up. Positions 0 and 1 still hold 100 and 200
  // and are left alone, position 2 goes from 300 to 400, position 3 from 400 to 500, and the fifth
  // row goes. A line id thus belongs to a position and not to its content: `ids[2]` now carries
  // what `ids[3]` did.
  input["lines"].erase(2);
  const auto shorter = update(input);
  ASSERT_TRUE(shorter) << shorter.error().message;
  EXPECT_EQ((*shorter)["lineIds"], core::Json({ids[0], ids[1], ids[2], ids[3]}));
  EXPECT_EQ(rows_text("SELECT id AS a FROM line_writes ORDER BY rowid"), ids[2] + "; " + ids[3]);
  EXPECT_EQ(rows_text("SELECT line_no AS a,unit_price AS b FROM bill_lines WHERE bill_id=? "
                      "ORDER BY line_no",
                      {bill["id"].get<std::string>()}),
            "0 100; 1 200; 2 400; 3 500");
}

// The first line names no branch and must be stored with the bill's, TOWN. The second names MALL
// and must keep it, so the bill's dimensions fill gaps and do not overwrite.
TEST_F(BillLinesTest, LinesTakeTheBillsDimensionsWhereTheyHaveNone) {
  const std::string supplier = contact("Acme Ltd");
  const std::string town = branch("TOWN");
  const std::string mall = branch("MALL");
  core::Json own = line(100);
  own["dims"] = {{"branchId", mall}};
  core::Json input = bill_input(supplier, {line(100), own});
  input["dims"] = {{"branchId", town}};
  const core::Json bill = created(input);
  EXPECT_EQ(rows_text("SELECT d.code AS a FROM bill_lines l JOIN dimensions d ON d.id=l.branch_id "
                      "WHERE l.bill_id=? ORDER BY l.line_no",
                      {bill["id"].get<std::string>()}),
            "TOWN; MALL");
  // The stored input keeps each line as given; only the bill's own dims are resolved.
  EXPECT_EQ(bill["input"]["lines"][0]["dims"]["branchId"], nullptr);
}

}  // namespace
}  // namespace tavoro::db
