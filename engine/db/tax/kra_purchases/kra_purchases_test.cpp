// The stored list of KRA supplier invoices through the engine entry: saving
// fetched pages, matching, rejecting, KRA hearing the answer, and the lines
// with their VAT and what the books remember of them.
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "db/tax/testing/kra_purchase_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

constexpr std::string_view kBadId = "Identifier must contain 1 to 256 printable characters";

// Small helpers that turn an engine reply into one comparable string, so that the tables of cases
// below can state what they expect as text.
class KraPurchasesTest : public test_support::KraPurchaseTest {
 public:
  std::string save_refusal(Json rows) { return refusal("etimsSavePurchases", {std::move(rows)}); }

  // The save has to succeed first, since it does not look inside `raw`. The refusal compared is
  // the one given when the lines are read.
  std::string lines_refusal(Json row) {
    save(Json::array({row}));
    return refusal("etimsPurchaseLines", {row["id"]});
  }

  // index name total class rate vat, per line.
  std::string line_figures(std::string_view id) {
    // One line reads as "Pens 5800 standard 1600 800", and lines are joined by "; ". Names and
    // classes are taken as plain text, and numbers are dumped as JSON prints them.
    std::string text;
    for (const Json& line : lines_of(id)) {
      if (!text.empty()) text += "; ";
      text += line["name"].get<std::string>() + " " + line["total"].dump() + " " +
              line["taxClass"].get<std::string>() + " " + line["rateBps"].dump() + " " +
              line["vat"].dump();
    }
    return text;
  }

  // dump() keeps the JSON quotes, so a null value reads as null and the word "user" as "user" in
  // quotes. The two halves tell a cleared match from one never made.
  std::string matched(std::string_view id) {
    const Json row = stored(id);
    return row["matchedEntryId"].dump() + " " + row["matchedBy"].dump();
  }
};

// One invoice is saved, matched and rejected, then saved again with everything changed. KRA's
// fields must follow the second save, and the match and the answer must not.
TEST_F(KraPurchasesTest, ASaveRefreshesKrasSideAndNeverTheBooksSide) {
  Json row =
      purchase("P051234567X-00-INV-7", Json::array({kra_line("Printer paper", 11'600)}), 1'600);
  // Three kinds of tidying are tried at once: the name loses its outer blanks, the PIN loses all
  // its blanks and is upper-cased, and a number made only of blanks is stored as null.
  row["supplierName"] = "  Mombasa Stationers \t";
  row["supplierPin"] = " p051 234\t567x ";
  row["invoiceNumber"] = "   ";
  save(Json::array({row}));

  Json first = stored("P051234567X-00-INV-7");
  EXPECT_EQ(first["supplierName"], "Mombasa Stationers");
  EXPECT_EQ(first["supplierPin"], "P051234567X");
  EXPECT_EQ(first["invoiceNumber"], nullptr);
  EXPECT_EQ(first["total"], 11'600);
  EXPECT_EQ(first["tax"], 1'600);
  EXPECT_EQ(first["raw"], row["raw"]);
  EXPECT_EQ(first["fetchedAt"], test_support::kFixedNow);  // the clock's, not the caller's
  EXPECT_EQ(first["decision"], nullptr);
  EXPECT_EQ(first["kraState"], nullptr);

  // The match and the rejection come before the second save, so that the books' fields hold values
  // which that save could wrongly overwrite.
  const std::string entry = expense("6200", 11'600);
  answered("etimsSetMatches",
           {Json::array({{{"id", "P051234567X-00-INV-7"}, {"entryId", entry}, {"by", "user"}}})});
  const Json rejected =
      answered("etimsDecidePurchase", {Json("P051234567X-00-INV-7"), Json("rejected")});

  // Fetched again a day later: a new name and no record, with the books'
  // keys set as if the caller could change them.
  host->now = "2024-03-02T08:00:00.000Z";
  Json again = purchase("P051234567X-00-INV-7", Json::array(), 1'700);
  again.erase("raw");
  again["supplierName"] = "Mombasa Stationers Ltd";
  // Each of these differs from what is stored: null against the entry, "auto" against "user",
  // "accepted" against "rejected", "sent" against "pending". If the save copied any one of them,
  // an expectation below would fail.
  again["matchedEntryId"] = nullptr;
  again["matchedBy"] = "auto";
  again["decision"] = "accepted";
  again["decidedAt"] = "2024-03-02T08:00:00Z";
  again["kraState"] = "sent";
  save(Json::array({again}));

  const Json second = stored("P051234567X-00-INV-7");
  EXPECT_EQ(second["supplierName"], "Mombasa Stationers Ltd");
  EXPECT_EQ(second["tax"], 1'700);
  // The blank number of the first save was stored as null, and a later save that has one fills it
  // in.
  EXPECT_EQ(second["invoiceNumber"], "INV-7");
  // `raw` was erased from the second save, and a save without a record keeps the one already
  // stored. Clearing it would leave the invoice with no lines to accept.
  EXPECT_EQ(second["raw"], row["raw"]);
  EXPECT_EQ(second["fetchedAt"], "2024-03-02T08:00:00.000Z");
  EXPECT_EQ(second["matchedEntryId"], entry);
  EXPECT_EQ(second["matchedBy"], "user");
  EXPECT_EQ(second["decision"], "rejected");
  // The clock has moved on by a day, so comparing with the rejection's reply shows that the time
  // of the answer was not renewed.
  EXPECT_EQ(second["decidedAt"], rejected["decidedAt"]);
  EXPECT_EQ(second["kraState"], "pending");
}

// The invoices are saved out of order. "z-new" and "a-new" share the fixture's date and come back
// by id, so the order of equal dates does not depend on the order of saving.
TEST_F(KraPurchasesTest, TheListIsNewestFirstWithUndatedInvoicesLast) {
  Json undated = purchase("c-undated", Json::array({kra_line("Pens", 100)}));
  undated["date"] = nullptr;
  Json older = purchase("b-older", Json::array({kra_line("Pens", 100)}));
  older["date"] = "2024-01-05";
  save(Json::array({undated, older, purchase("z-new", Json::array({kra_line("Pens", 100)})),
                    purchase("a-new", Json::array({kra_line("Pens", 100)}))}));
  std::vector<std::string> ids;
  for (const Json& row : answered("etimsPurchases", {})) ids.push_back(row["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"a-new", "z-new", "b-older", "c-undated"}));
}

// The limit is on one request: 10,000 entries pass and 10,001 are refused.
TEST_F(KraPurchasesTest, AtMostTenThousandInvoicesAreSavedAtOnce) {
  Json rows = Json::array();
  for (int i = 0; i < 10'000; ++i) {
    rows.push_back({{"id", "inv-" + std::to_string(i)}, {"fetchedAt", "2024-03-01T09:00:00Z"}});
  }
  save(rows);
  EXPECT_EQ(count("SELECT count(*) FROM etims_purchases"), 10'000);
  // The other 10,000 rows are already stored, so only the extra id can show whether a refused save
  // wrote anything.
  rows.push_back({{"id", "inv-extra"}, {"fetchedAt", "2024-03-01T09:00:00Z"}});
  EXPECT_EQ(save_refusal(rows), "Save at most 10,000 purchases at once");
  EXPECT_EQ(count("SELECT count(*) FROM etims_purchases WHERE id='inv-extra'"), 0);
}

// Every request puts a valid entry ahead of the bad one. The count of zero after the loop then
// shows that the valid entry was not kept either.
TEST_F(KraPurchasesTest, ABadEntryRefusesTheWholeSave) {
  const Json good = {{"id", "good"}, {"fetchedAt", "2024-03-01T09:00:00Z"}};
  struct Case {
    const char* name;
    Json entry;
    std::string_view message;
  };
  const std::string too_long(4'097, 'x');
  // The cases fall into groups by message: ids outside 1 to 256 printable characters, texts that
  // are too long, fields missing, unknown or of the wrong type, and an amount or a date with a
  // message of its own.
  const std::vector<Case> cases = {
      {"empty id", {{"id", ""}, {"fetchedAt", "t"}}, kBadId},
      {"id with a line feed", {{"id", "a\nb"}, {"fetchedAt", "t"}}, kBadId},
      {"id of 257 bytes", {{"id", std::string(257, 'i')}, {"fetchedAt", "t"}}, kBadId},
      {"fetchedAt of 65 bytes",
       {{"id", "x"}, {"fetchedAt", std::string(65, '1')}},
       core::kTextTooLong},
      {"supplier name of 4,097 bytes",
       {{"id", "x"}, {"fetchedAt", "t"}, {"supplierName", too_long}},
       core::kTextTooLong},
      {"invoice number of 4,097 bytes",
       {{"id", "x"}, {"fetchedAt", "t"}, {"invoiceNumber", too_long}},
       core::kTextTooLong},
      {"no fetchedAt", {{"id", "x"}}, core::kCheckFields},
      {"no id", {{"fetchedAt", "t"}}, core::kCheckFields},
      {"an unknown key", {{"id", "x"}, {"fetchedAt", "t"}, {"branch", "00"}}, core::kCheckFields},
      {"an unknown match word",
       {{"id", "x"}, {"fetchedAt", "t"}, {"matchedBy", "robot"}},
       core::kCheckFields},
      {"a name that is a number",
       {{"id", "x"}, {"fetchedAt", "t"}, {"supplierName", 7}},
       core::kCheckFields},
      {"a tax of 1.5",
       {{"id", "x"}, {"fetchedAt", "t"}, {"tax", 1.5}},
       "Enter an amount in whole minor units, greater than zero where required"},
      {"a day that is not one",
       {{"id", "x"}, {"fetchedAt", "t"}, {"date", "2024-02-30"}},
       "Enter a valid date in YYYY-MM-DD format"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(save_refusal(Json::array({good, c.entry})), c.message) << c.name;
  }
  // This count has to come before the save below, which does store a row.
  EXPECT_EQ(count("SELECT count(*) FROM etims_purchases"), 0);
  // What KRA's record holds is not the books' to check.
  save(
      Json::array({{{"id", "x"}, {"fetchedAt", "t"}, {"raw", {{"date", "never"}, {"tax", 0.5}}}}}));
  // A fractional tax is refused as the row's own field, as the case of 1.5 shows, but inside `raw`
  // it comes back unchanged.
  EXPECT_EQ(stored("x")["raw"]["tax"], 0.5);
}

TEST_F(KraPurchasesTest, AnAutomaticMatchNeverOverridesTheUsers) {
  save(Json::array({purchase("inv", Json::array({kra_line("Pens", 100)}))}));
  const std::string first = expense("6200", 100);
  const std::string second = expense("6100", 100);
  // A match that is ignored is still answered and not refused, so the stored row is what tells the
  // steps apart.
  const auto set = [this](Json entry, std::string_view by) {
    answered("etimsSetMatches", {Json::array({{{"id", "inv"}, {"entryId", entry}, {"by", by}}})});
  };
  const Json none = nullptr;
  struct Step {
    Json entry;
    std::string_view by;
    std::string after;
  };
  // The steps run on one invoice and each starts from the state the one before it left, so their
  // order matters. Once step 3 sets the user's match, the automatic ones in steps 4 and 5 change
  // nothing. Step 6 clears the entry but keeps "user", which still holds off the automatic match
  // in step 7. Only the user's own choice in step 8 sets an entry again.
  const std::vector<Step> steps = {
      {first, "auto", '"' + first + "\" \"auto\""},
      {none, "auto", "null null"},  // an automatic clearing leaves no mark
      {first, "auto", '"' + first + "\" \"auto\""},
      {second, "user", '"' + second + "\" \"user\""},
      {first, "auto", '"' + second + "\" \"user\""},
      {none, "auto", '"' + second + "\" \"user\""},
      {none, "user", "null \"user\""},  // the user's "no match" holds too
      {first, "auto", "null \"user\""},
      {first, "user", '"' + first + "\" \"user\""},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    set(steps[i].entry, steps[i].by);
    EXPECT_EQ(matched("inv"), steps[i].after) << "step " << i;
  }
  // An unknown invoice changes nothing; an entry that is not one fails the
  // whole request.
  answered("etimsSetMatches",
           {Json::array({{{"id", "gone"}, {"entryId", first}, {"by", "user"}}})});
  // The first match in this request is valid and the second names no entry. Only the fact of a
  // refusal is checked here, not its wording.
  EXPECT_NE(refusal("etimsSetMatches",
                    {Json::array({{{"id", "inv"}, {"entryId", second}, {"by", "user"}},
                                  {{"id", "inv"}, {"entryId", "no-entry"}, {"by", "user"}}})}),
            "answered");
  // Had the valid half of the refused request been kept, this would show the second entry.
  EXPECT_EQ(matched("inv"), '"' + first + "\" \"user\"");
  // An unknown key in a match is refused, as it is in a saved invoice.
  EXPECT_EQ(refusal("etimsSetMatches", {Json::array({{{"id", "inv"}, {"by", "user"}, {"x", 1}}})}),
            core::kCheckFields);
}

TEST_F(KraPurchasesTest, AnInvoiceIsAnsweredOnceAndThenHeardByKra) {
  save(Json::array({purchase("inv", Json::array({kra_line("Pens", 100)}))}));
  // KRA cannot have heard an answer that was never given, so the refusals up to the rejection
  // below are asked for while the invoice is still unanswered.
  EXPECT_EQ(refusal("etimsPurchaseSent", {Json("inv")}), "Accept or reject the invoice first");
  // "accepted" is a known decision word but is turned away here, because accepting goes through
  // etimsAcceptPurchase, which posts the lines. "later" is no decision word at all, so it fails as
  // a bad field.
  EXPECT_EQ(refusal("etimsDecidePurchase", {Json("inv"), Json("accepted")}),
            "Accept the invoice from its lines, so your books get it");
  EXPECT_EQ(refusal("etimsDecidePurchase", {Json("inv"), Json("later")}), core::kCheckFields);
  EXPECT_EQ(refusal("etimsDecidePurchase", {Json("gone"), Json("rejected")}),
            "That supplier invoice is not here any more");

  const Json rejected = answered("etimsDecidePurchase", {Json("inv"), Json("rejected")});
  EXPECT_EQ(rejected["decision"], "rejected");
  EXPECT_EQ(rejected["decidedAt"], test_support::kFixedNow);
  EXPECT_EQ(rejected["kraState"], "pending");
  // Alone, with sync off, nothing holds the answer back from KRA.
  EXPECT_EQ(rejected["kraHold"], nullptr);
  // Even the same answer given again is refused, so the time of the first one stands.
  EXPECT_EQ(refusal("etimsDecidePurchase", {Json("inv"), Json("rejected")}),
            "You have already answered KRA on this invoice");

  const Json sent = answered("etimsPurchaseSent", {Json("inv")});
  EXPECT_EQ(sent["kraState"], "sent");
  EXPECT_EQ(sent["decision"], "rejected");
  // Reporting the answer as sent a second time gives back the same record instead of a refusal, so
  // a caller may repeat the report.
  EXPECT_EQ(answered("etimsPurchaseSent", {Json("inv")}), sent);
  EXPECT_EQ(refusal("etimsPurchaseSent", {Json("gone")}),
            "That supplier invoice is not here any more");
  // Neither the rejection nor the report to KRA writes an audit entry under "etims.".
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action LIKE 'etims.%'"), 0);
}

// The VAT inside a total is total × rate / (10,000 + rate), so 5,800 at 1,600 holds 5,800 × 1,600
// / 11,600 = 800. The difference between the stated tax and the sum of these goes on one line.
TEST_F(KraPurchasesTest, TheInvoiceVatIsSpreadOverItsLines) {
  struct Case {
    const char* name;
    Json lines;
    std::optional<std::int64_t> tax;
    std::string figures;
  };
  // With 1,601 stated against 800 + 800, the odd unit goes to Ink, the later of two equal lines.
  // With 2,399 against 1,600 + 800, Pens is the largest and drops to 1,599. A stated 11,600 would
  // raise the VAT of Pens to its whole total, and a stated -1 would take it below zero, so both
  // leave 1,600 standing. Exempt, zero-rated and non-VAT lines carry none.
  const std::vector<Case> cases = {
      {"two equal lines that add up",
       Json::array({kra_line("Pens", 5'800), kra_line("Ink", 5'800)}), 1'600,
       "Pens 5800 standard 1600 800; Ink 5800 standard 1600 800"},
      {"one over goes to the later of equals",
       Json::array({kra_line("Pens", 5'800), kra_line("Ink", 5'800)}), 1'601,
       "Pens 5800 standard 1600 800; Ink 5800 standard 1600 801"},
      {"the largest line takes the difference",
       Json::array({kra_line("Pens", 11'600), kra_line("Ink", 5'800)}), 2'399,
       "Pens 11600 standard 1600 1599; Ink 5800 standard 1600 800"},
      {"reduced and exempt",
       Json::array({kra_line("Bread", 10'800, "E"), kra_line("Milk", 500, "A")}), 800,
       "Bread 10800 reduced 800 800; Milk 500 exempt 0 0"},
      {"zero-rated and not VAT-registered",
       Json::array({kra_line("Maize", 500, "C"), kra_line("Eggs", 300, "D")}), 0,
       "Maize 500 zero_rated 0 0; Eggs 300 non_vat 0 0"},
      {"no tax type on an invoice with tax", Json::array({kra_line("Pens", 11'600, "")}), 1'600,
       "Pens 11600 standard 1600 1600"},
      {"no tax type on an invoice without tax", Json::array({kra_line("Pens", 11'600, "")}), 0,
       "Pens 11600 non_vat 0 0"},
      {"a difference that would leave no net is not applied",
       Json::array({kra_line("Pens", 11'600)}), 11'600, "Pens 11600 standard 1600 1600"},
      {"a difference below zero is not applied", Json::array({kra_line("Pens", 11'600)}), -1,
       "Pens 11600 standard 1600 1600"},
      {"no stated tax leaves the computed VAT",
       Json::array({kra_line("Pens", 5'800), kra_line("Ink", 5'800)}), std::nullopt,
       "Pens 5800 standard 1600 800; Ink 5800 standard 1600 800"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets an id of its own, so no figures are read from a row an earlier case saved.
    const std::string id = "inv-" + std::to_string(++n);
    save(Json::array({purchase(id, c.lines, c.tax)}));
    EXPECT_EQ(line_figures(id), c.figures) << c.name;
  }
}

// Every record here is accepted by the save and refused only when its lines are read, each with a
// message that tells the user which part is wrong.
TEST_F(KraPurchasesTest, KrasLinesAreReadOrTheInvoiceIsRefused) {
  const std::string no_lines = "KRA's record has no lines. Refresh and try again";
  const std::string incomplete =
      "KRA's record of this invoice is incomplete. Refresh and try again";
  Json many = Json::array();
  // One line more than kMostKraPurchaseLines. Exactly 1,000 lines are read in the next test.
  for (int i = 0; i < 1'001; ++i) many.push_back(kra_line("Pens", 100));
  // Each of these starts as a valid line and has one field changed, so the refusal can only come
  // from that field.
  Json negative = kra_line("Pens", 100);
  negative["quantity"] = -1;
  Json too_many_units = kra_line("Pens", 100);
  // One unit over a billion.
  too_many_units["quantity"] = 1'000'000'001;
  Json fraction = kra_line("Pens", 100);
  fraction["total"] = 10.5;
  Json missing_total = kra_line("Pens", 100);
  missing_total.erase("total");
  Json unsafe = kra_line("Pens", 100);
  // This is 2 to the power of 53. It fits a 64-bit integer, so it passes as a whole number and is
  // refused by the amount's range, with a different message from the fraction or the missing
  // total.
  unsafe["total"] = 9'007'199'254'740'992;
  struct Case {
    const char* name;
    Json raw;
    std::string message;
  };
  // A record that is absent, has no list, has an empty or overlong list, or has text in its place
  // gives one and the same message. Once there is a usable list, the message depends on the line.
  const std::vector<Case> cases = {
      {"no record", nullptr, no_lines},
      {"no lines key", Json{{"id", "x"}}, no_lines},
      {"an empty list", Json{{"lines", Json::array()}}, no_lines},
      {"1,001 lines", Json{{"lines", many}}, no_lines},
      {"lines that are not a list", Json{{"lines", "Pens"}}, no_lines},
      {"a negative quantity", Json{{"lines", Json::array({negative})}},
       "KRA's record has a line without a quantity"},
      {"over a billion units", Json{{"lines", Json::array({too_many_units})}},
       "KRA's record has a line without a quantity"},
      {"a total of 10.5", Json{{"lines", Json::array({fraction})}}, incomplete},
      {"no total", Json{{"lines", Json::array({missing_total})}}, incomplete},
      {"a line that is not an object", Json{{"lines", Json::array({7})}}, incomplete},
      {"a total beyond the safe range", Json{{"lines", Json::array({unsafe})}},
       std::string(core::kUnsafeAmount)},
      {"a total below zero", Json{{"lines", Json::array({kra_line("Pens", -1)})}},
       "KRA's record has a line below zero"},
      {"a tax type in lower case", Json{{"lines", Json::array({kra_line("Pens", 100, "b")})}},
       "KRA's record has an unknown tax type"},
  };
  int n = 0;
  for (const Case& c : cases) {
    Json row = purchase("bad-" + std::to_string(++n), Json::array());
    // This replaces the whole record, so the empty list given to purchase() above never reaches
    // the save.
    row["raw"] = c.raw;
    EXPECT_EQ(lines_refusal(row), c.message) << c.name;
  }
  // A name of one blank is stored as null and the PIN is gone, which leaves nothing to form the
  // supplier's key from. The line itself is valid, so the refusal is about the supplier alone.
  Json nameless = purchase("nameless", Json::array({kra_line("Pens", 100)}));
  nameless["supplierName"] = " ";
  nameless.erase("supplierPin");
  EXPECT_EQ(lines_refusal(nameless), "KRA's record has no supplier. Refresh and try again");
}

TEST_F(KraPurchasesTest, ALineShowsItsNameCodeAndQuantityAsKraGaveThem) {
  Json blank = kra_line("   ", 100);
  // A quantity of zero is allowed, unlike a negative one, and a blank name is shown as "Item".
  blank["quantity"] = 0;
  // The name has 210 characters and is cut to 200, which leaves all 150 of the first letter and 50
  // of the second.
  Json long_name = kra_line(std::string(150, 'a') + std::string(60, 'b'), 100);
  long_name["itemCode"] = " KE2NTU0000001 ";
  long_name["quantity"] = 2.5;
  Json long_code = kra_line("Ink", 100);
  // A code of 65 characters is dropped to null and not shortened, so the line is then known by its
  // name.
  long_code["itemCode"] = std::string(65, 'c');
  // A missing quantity reads as 0, where a missing total refuses the invoice.
  Json no_quantity = kra_line("Glue", 100);
  no_quantity.erase("quantity");
  Json lines = Json::array({blank, long_name, long_code, no_quantity});
  Json many = Json::array();
  for (int i = 0; i < 1'000; ++i) many.push_back(kra_line("Pens", 100));
  save(Json::array({purchase("inv", lines), purchase("many", many)}));

  const Json views = lines_of("inv");
  ASSERT_EQ(views.size(), 4U);
  // The whole object is compared, so a key added to or removed from the view fails here. The VAT
  // is 100 × 1,600 / 11,600 = 13.79, rounded to 14.
  EXPECT_EQ(views[0], (Json{{"index", 0},
                            {"name", "Item"},
                            {"itemCode", nullptr},
                            {"quantity", 0.0},
                            {"total", 100},
                            {"taxClass", "standard"},
                            {"rateBps", 1'600},
                            {"vat", 14},
                            {"itemId", nullptr},
                            {"notStock", false},
                            {"remembered", false}}));
  EXPECT_EQ(views[1]["name"], std::string(150, 'a') + std::string(50, 'b'));
  EXPECT_EQ(views[1]["itemCode"], "KE2NTU0000001");
  EXPECT_EQ(views[1]["quantity"], 2.5);
  EXPECT_EQ(views[2]["itemCode"], nullptr);
  EXPECT_EQ(views[3]["quantity"], 0.0);
  EXPECT_EQ(lines_of("many").size(), 1'000U);
}

// The memory is looked up by supplier and line code. "Printer  Paper" with its two spaces has to
// find "name:printer paper", since the key lower-cases the words and joins them by single spaces.
TEST_F(KraPurchasesTest, WhatTheBooksRememberOfASupplierLineIsSuggested) {
  save(Json::array({purchase(
      "inv", Json::array({kra_line("Printer  Paper", 11'600), kra_line("Toner", 5'800)}))}));
  // A line remembered as not stock, and one remembered as an item that is
  // no longer a live stock item.
  exec(
      "INSERT INTO supplier_items(supplier,code,item_id,updated_at) VALUES "
      "('P051234567X','name:printer paper',NULL,'2024-02-01T00:00:00Z'),"
      "('P051234567X','name:toner','item-archived','2024-02-01T00:00:00Z')");
  // A remembered row with a NULL item means the line is not stock, so it counts as remembered
  // without an item. The row for Toner names an item that is not a live one, and the line is then
  // shown as if nothing were remembered, leaving the choice to the user.
  const Json views = lines_of("inv");
  EXPECT_EQ(views[0]["notStock"], true);
  EXPECT_EQ(views[0]["remembered"], true);
  EXPECT_EQ(views[0]["itemId"], nullptr);
  EXPECT_EQ(views[1]["notStock"], false);
  EXPECT_EQ(views[1]["remembered"], false);
  EXPECT_EQ(views[1]["itemId"], nullptr);
}

}  // namespace
}  // namespace tavoro::db
