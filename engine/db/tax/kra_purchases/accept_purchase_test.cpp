// Accepting a KRA supplier invoice through the engine entry: the answer per
// line, the checks in their order, and the three ways it is booked (against an
// expense, as a paid purchase, as a bill), each marking the invoice accepted
// for KRA to hear.
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/stable_id.hpp"
#include "db/base/testing/books_fixture.hpp"
#include "db/tax/testing/kra_purchase_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Drives acceptance through the engine's named calls and then checks the stored rows by SQL. The
// fixture saves a two-line invoice in SetUp, and paid_input builds a valid request for it that
// each test bends in one or two places. Refusal tests compare the exact message and that nothing
// was left behind; booking tests compare the entry's lines, its VAT rows and the invoice's new
// state. Tests that need another shape of invoice save one under its own id beside the first.
constexpr std::string_view kInvoice = "P051234567X-00-INV-7";

class AcceptPurchaseTest : public test_support::KraPurchaseTest {
 public:
  // Printer paper of 11,600 (standard) and a delivery of 500 (exempt), with
  // KRA's tax of 1,600.
  void SetUp() override {
    KraPurchaseTest::SetUp();
    // The two lines come to 12,100 with VAT inside: 10,000 net and 1,600 VAT on the paper, 500
    // without VAT on the delivery. Most expected entries below are built from these figures.
    save(Json::array({purchase(
        kInvoice, Json::array({kra_line("Printer paper", 11'600), kra_line("Delivery", 500, "A")}),
        1'600)}));
  }

  // Paid from the bank onto office supplies, every line not stock.
  Json paid_input(std::string_view id = kInvoice, std::size_t lines = 2) {
    // The lines argument has to equal the invoice's line count, since every stored line needs an
    // answer; tests with one-line invoices pass 1.
    return {{"id", id},
            {"paidFromAccountId", account("1020")},
            {"categoryAccountId", account("6200")},
            {"lines", not_stock(lines)}};
  }

  Json accept(const Json& input) { return answered("etimsAcceptPurchase", {input}); }
  std::string accept_refusal(const Json& input) { return refusal("etimsAcceptPurchase", {input}); }

  // This is the posted entry only for paid purchases and bills. Against an expense the field holds
  // the expense, so that test looks up the correcting entry itself.
  std::string posted_entry(const Json& row) { return row["matchedEntryId"].get<std::string>(); }

  std::string contacts() {
    // Ordering by rowid lists contacts in the order they were added, so the expected text shows
    // which one was there first.
    return rows_text("SELECT id AS a,kind AS b,name AS c,tax_id AS d FROM contacts ORDER BY rowid");
  }
};

TEST_F(AcceptPurchaseTest, EveryStoredLineIsAnsweredExactlyOnce) {
  save(Json::array({purchase("three", Json::array({kra_line("Pens", 1'160), kra_line("Ink", 580),
                                                   kra_line("Glue", 116)}))}));
  const auto answers = [](std::vector<int> indexes) {
    Json lines = Json::array();
    // An answer with no itemId means the line is not stock.
    for (int index : indexes) lines.push_back({{"index", index}});
    return lines;
  };
  struct Case {
    std::vector<int> indexes;
    std::string message;
  };
  // Only a repeated index gets the message ending in "once". A gap, an index past the end and an
  // empty list share the other one; index 3 alone is refused for its range before the unanswered
  // lines are noticed.
  const std::vector<Case> cases = {
      {{0, 2}, "Choose what each supplier line is"},
      {{0, 1, 1, 2}, "Choose what each supplier line is, once"},
      {{0, 1, 2, 3}, "Choose what each supplier line is"},
      {{3}, "Choose what each supplier line is"},
      {{}, "Choose what each supplier line is"},
  };
  for (const Case& c : cases) {
    Json input = paid_input("three");
    input["lines"] = answers(c.indexes);
    EXPECT_EQ(accept_refusal(input), c.message) << ::testing::PrintToString(c.indexes);
  }
  Json input = paid_input("three");
  // Order doesn't matter. The same invoice can be used here because the refusals above left it
  // undecided.
  input["lines"] = answers({2, 0, 1});
  EXPECT_EQ(accept(input)["decision"], "accepted");
}

TEST_F(AcceptPurchaseTest, TheFirstFailingCheckIsReportedAndNothingIsWritten) {
  // With both name and PIN gone no supplier key can be formed, while the line itself is in order,
  // so only the supplier check can refuse it.
  Json nameless = purchase("nameless", Json::array({kra_line("Pens", 1'160)}));
  nameless.erase("supplierName");
  nameless.erase("supplierPin");
  Json no_lines = purchase("no-lines", Json::array());
  save(Json::array({nameless, no_lines, purchase("rejected", Json::array({kra_line("Pens", 1)}))}));
  // Gives the table an invoice that is already answered, and accounts for the single decided row
  // counted at the end.
  answered("etimsDecidePurchase", {Json("rejected"), Json("rejected")});
  answered("saveDimension", {{{"kind", "branch"}, {"code", "NBO"}, {"name", "Nairobi"}}});

  // Copies the valid input and changes only the named keys, so each case fails for one reason. A
  // discarded JSON value stands for "remove this key", which a null could not do, as null is
  // itself a value that may be sent.
  const auto with = [this](std::initializer_list<std::pair<const char*, Json>> changes) {
    Json input = paid_input();
    for (const auto& [key, value] : changes) {
      if (value.is_discarded()) {
        input.erase(key);
      } else {
        input[key] = value;
      }
    }
    return input;
  };
  const Json removed = Json(Json::value_t::discarded);
  Json stock_answer = not_stock(2);
  // Names an item the book doesn't have, so the lookup fails after the answers themselves have
  // been accepted.
  stock_answer[0]["itemId"] = "item-paper";
  struct Case {
    const char* name;
    Json input;
    std::string message;
  };
  // The cases follow the order of the checks: reading the input, the invoice and its lines, the
  // chosen items, the supplier, the location, then the money account and the category. The last
  // one names an entry and so goes down the expense path, where the account and category are not
  // read.
  const std::vector<Case> cases = {
      {"an unknown key", with({{"supplier", "x"}}), std::string(core::kCheckFields)},
      {"an index below zero", with({{"lines", Json::array({{{"index", -1}}})}}),
       std::string(core::kCheckFields)},
      {"an invoice not stored", with({{"id", "gone"}}),
       "That supplier invoice is not here any more"},
      {"an invoice already rejected", with({{"id", "rejected"}, {"lines", not_stock(1)}}),
       "You have already answered KRA on this invoice"},
      {"an invoice without lines", with({{"id", "no-lines"}, {"lines", Json::array()}}),
       "KRA's record has no lines. Refresh and try again"},
      {"a line naming an item", with({{"lines", stock_answer}}), "Stock item not found"},
      {"an invoice without supplier", with({{"id", "nameless"}, {"lines", not_stock(1)}}),
       "KRA's record has no supplier. Refresh and try again"},
      {"goods in transit", with({{"locationId", "stock-in-transit"}}),
       "Use a transfer to move goods in transit"},
      {"a branch that is not one", with({{"dims", {{"branch", "nowhere"}}}}),
       "Choose each branch, department and project from its own list"},
      {"no money account", with({{"paidFromAccountId", removed}}),
       "Choose where the money came from"},
      {"an unknown money account", with({{"paidFromAccountId", "no-account"}}),
       "Account not found"},
      {"receivables", with({{"paidFromAccountId", account("1100")}}),
       "Use invoice matching for receivables. Record or match the invoice payment instead."},
      {"an income account", with({{"paidFromAccountId", account("4000")}}),
       "Choose a money account, or Payables when you owe it"},
      {"an expense account", with({{"paidFromAccountId", account("6100")}}),
       "Choose a money account, or Payables when you owe it"},
      {"no category", with({{"categoryAccountId", removed}}),
       "Choose a category for the lines that are not stock"},
      {"receivables as the category", with({{"categoryAccountId", account("1100")}}),
       "Use invoice matching for receivables. Record or match the invoice payment instead."},
      {"an expense that is not one", with({{"entryId", "no-entry"}}), "Entry not found"},
  };
  // Taken before the refusals so the count afterwards shows that none of them left an entry.
  const std::int64_t entries = count("SELECT count(*) FROM entries");
  for (const Case& c : cases) {
    EXPECT_EQ(accept_refusal(c.input), c.message) << c.name;
  }
  EXPECT_EQ(count("SELECT count(*) FROM entries"), entries);
  // The one decided invoice is the one rejected during preparation.
  EXPECT_EQ(count("SELECT count(*) FROM etims_purchases WHERE decision IS NOT NULL"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM supplier_items"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM dimensions WHERE id='stock-default-location'"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action='etims.purchase_accept'"), 0);
}

// Follows one acceptance through everything it writes: invoice state, entry, VAT rows, evidence,
// default location, remembered answers and audit record.
TEST_F(AcceptPurchaseTest, APaidPurchaseIsOneEntryFromTheMoneyAccount) {
  const Json row = accept(paid_input());
  EXPECT_EQ(row["decision"], "accepted");
  EXPECT_EQ(row["kraState"], "pending");
  EXPECT_EQ(row["decidedAt"], test_support::kFixedNow);
  EXPECT_EQ(row["matchedBy"], "user");
  const std::string entry = posted_entry(row);
  // The category gets the net of both lines, 10,000 + 500 = 10,500, in a single line. With 1,600
  // of VAT that makes the 12,100 taken from the bank.
  EXPECT_EQ(entry_lines(entry),
            "6200 10500 Not stock - STOCK-DEFAULT; 1300 1600 VAT Standard-rated - STOCK-DEFAULT; "
            "1020 -12100 - - STOCK-DEFAULT");
  // The exempt class is recorded although its VAT is 0, so its 500 of net is not lost from the VAT
  // figures.
  EXPECT_EQ(entry_vat(entry), "purchase standard 1600 10000 1600; purchase exempt 0 500 0");
  EXPECT_EQ(rows_text("SELECT date AS a,memo AS b FROM entries WHERE id=?", {entry}),
            "2024-02-20 Mombasa Stationers invoice INV-7");
  EXPECT_EQ(rows_text("SELECT supplier_name AS a,supplier_tax_id AS b,invoice_ref AS c,"
                      "invoice_date AS d FROM purchase_evidence WHERE entry_id=?",
                      {entry}),
            "Mombasa Stationers P051234567X INV-7 2024-02-20");
  // The book had no branch: goods are held at the default location it now has.
  EXPECT_EQ(rows_text("SELECT code AS a,name AS b,is_default AS c FROM dimensions"),
            "STOCK-DEFAULT Default location 1");
  // The dash is an empty item: "not stock" is stored as an answer in its own right. These lines
  // have no code from the supplier, so they are keyed by their name in lower case.
  EXPECT_EQ(rows_text("SELECT supplier AS a,code AS b,item_id AS c FROM supplier_items "
                      "ORDER BY code"),
            "P051234567X name:delivery -; P051234567X name:printer paper -");
  const Json audit = core::parse_json(std::get<std::string>(
      *query_scalar(db(), "SELECT detail FROM audit_log WHERE action='etims.purchase_accept'")));
  EXPECT_EQ(audit["purchaseId"], kInvoice);
  EXPECT_EQ(audit["entryId"], entry);
  EXPECT_EQ(audit["date"], "2024-02-20");
  EXPECT_EQ(audit["stockLines"], 0);
  EXPECT_EQ(audit["vat"], 1'600);

  // A second try is refused on the decision alone, and the entry count stays at 1.
  EXPECT_EQ(accept_refusal(paid_input()), "You have already answered KRA on this invoice");
  EXPECT_EQ(count("SELECT count(*) FROM entries"), 1);
  // The lines now show what the books remember.
  EXPECT_EQ(lines_of(kInvoice)[0]["notStock"], true);
}

TEST_F(AcceptPurchaseTest, APaidPurchaseOfNothingIsRefusedInPosting) {
  // Both lines are zero, so nothing falls to a category and none is asked for, although the key is
  // removed below. The request passes those checks and is refused only when the entry is posted.
  save(Json::array({purchase("free", Json::array({kra_line("Sample", 0), kra_line("Box", 0)}))}));
  Json input = paid_input("free");
  input.erase("categoryAccountId");
  EXPECT_EQ(accept_refusal(input), "Enter the amount paid, with its VAT");
  // The refusal came late, inside posting, and still left the invoice undecided.
  EXPECT_EQ(stored("free")["decision"], nullptr);
}

TEST_F(AcceptPurchaseTest, TheBookingDateIsTheOwnersElseKrasElseToday) {
  Json undated = purchase("undated", Json::array({kra_line("Pens", 1'160)}));
  // With no date on the invoice or in the request, the booking falls on the fixture's today,
  // 2024-03-01. The name is removed as well, so the memo shows the PIN in its place.
  undated["date"] = nullptr;
  undated.erase("supplierName");
  save(Json::array({undated}));
  const Json row = accept(paid_input("undated", 1));
  EXPECT_EQ(rows_text("SELECT date AS a,memo AS b FROM entries WHERE id=?", {posted_entry(row)}),
            "2024-03-01 P051234567X invoice INV-7");
  Json dated = paid_input();
  // The invoice carries 2024-02-20, so this shows that the date in the request wins.
  dated["date"] = "2024-02-25";
  EXPECT_EQ(rows_text("SELECT date AS a FROM entries WHERE id=?", {posted_entry(accept(dated))}),
            "2024-02-25");
}

TEST_F(AcceptPurchaseTest, AgainstAnExpenseOnlyTheVatMovesOutOfItsCategory) {
  // The expense was recorded at the full 12,100 with no VAT split out, which is why there is VAT
  // left to move.
  const std::string expense_id = expense("6200", 12'100);
  Json input = {{"id", kInvoice}, {"entryId", expense_id}, {"lines", not_stock(2)}};
  const Json row = accept(input);
  EXPECT_EQ(row["matchedEntryId"], expense_id);
  EXPECT_EQ(row["matchedBy"], "user");
  // Finds the newest entry that isn't the expense, because the invoice itself points at the
  // expense.
  const std::string moved = std::get<std::string>(*query_scalar(
      db(), "SELECT id FROM entries WHERE id<>? ORDER BY rowid DESC LIMIT 1", {expense_id}));
  // The category falls by 1,600 and ends at 12,100 - 1,600 = 10,500, the same figure a paid
  // purchase would have put there.
  EXPECT_EQ(entry_lines(moved),
            "1300 1600 VAT Standard-rated - STOCK-DEFAULT; 6200 -1600 - - STOCK-DEFAULT");
  EXPECT_EQ(rows_text("SELECT memo AS a FROM entries WHERE id=?", {moved}),
            "Mombasa Stationers invoice INV-7: stock and VAT");
  EXPECT_EQ(entry_vat(moved), "purchase standard 1600 10000 1600; purchase exempt 0 500 0");
  EXPECT_EQ(count("SELECT count(*) FROM purchase_evidence WHERE entry_id='" + moved + "'"), 1);

  // The same expense cannot back a second invoice.
  save(Json::array({purchase("second", Json::array({kra_line("Pens", 1'160)}))}));
  input["id"] = "second";
  input["lines"] = not_stock(1);
  EXPECT_EQ(accept_refusal(input), "That expense already backs another supplier invoice");
}

TEST_F(AcceptPurchaseTest, AnExpenseThatAlreadyCarriesInputVatPostsNothing) {
  // The third argument puts 1,600 of the expense on input VAT, so with no stock lines there is
  // nothing left to move.
  const std::string expense_id = expense("6200", 12'100, 1'600);
  // Matched by the interface beforehand: the stored match is the expense.
  answered("etimsSetMatches",
           {Json::array({{{"id", kInvoice}, {"entryId", expense_id}, {"by", "auto"}}})});
  const std::int64_t entries = count("SELECT count(*) FROM entries");
  // No entryId is sent: the match stored above supplies the expense. Accepting then changes who
  // matched it from automatic to the user.
  const Json row = accept({{"id", kInvoice}, {"lines", not_stock(2)}});
  EXPECT_EQ(row["decision"], "accepted");
  EXPECT_EQ(row["matchedEntryId"], expense_id);
  EXPECT_EQ(row["matchedBy"], "user");
  EXPECT_EQ(count("SELECT count(*) FROM entries"), entries);
  const Json audit = core::parse_json(std::get<std::string>(
      *query_scalar(db(), "SELECT detail FROM audit_log WHERE action='etims.purchase_accept'")));
  // Null because this acceptance posted nothing, although the invoice does have a matched entry.
  EXPECT_EQ(audit["entryId"], nullptr);
}

TEST_F(AcceptPurchaseTest, AnExpenseMustStandAndHaveAnExpenseCategory) {
  // One expense is reversed and the reversal's own id is kept too, since both sides of a reversal
  // must be refused.
  const std::string reversed = expense("6200", 12'100);
  const auto reversal = call("reverseEntry", "[\"" + reversed + "\",\"2024-02-19\"]");
  ASSERT_TRUE(reversal) << reversal.error().message;
  const std::string reversal_id = (*reversal)["id"];
  // Booked to account 1500, an asset: its first positive line is found, but it isn't of the
  // expense type.
  const std::string asset = expense("1500", 12'100);
  struct Case {
    const char* name;
    std::string entry;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a reversed expense", reversed, "That expense was reversed. Record the purchase instead"},
      {"a reversal", reversal_id, "That expense was reversed. Record the purchase instead"},
      {"an asset bought", asset, "The matched expense has no category to move the stock out of"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(accept_refusal({{"id", kInvoice}, {"entryId", c.entry}, {"lines", not_stock(2)}}),
              c.message)
        << c.name;
  }
}

TEST_F(AcceptPurchaseTest, OwedOnPayablesItIsABillOfTheSupplierIssuedAtOnce) {
  // A total that doesn't divide by its quantity, chosen to make the bill line round.
  save(Json::array({purchase("thirds", Json::array({kra_line("Toner", 1'000, "B", 3)}))}));
  Json input = paid_input("thirds", 1);
  input["paidFromAccountId"] = account("2000");
  const Json row = accept(input);
  EXPECT_EQ(row["decision"], "accepted");
  const Json bills = answered("listBills", {});
  ASSERT_EQ(bills.size(), 1U);
  EXPECT_EQ(bills[0]["number"], "BILL-0001");
  EXPECT_EQ(bills[0]["etimsPurchaseId"], "thirds");
  const Json bill = answered("getBill", {bills[0]["id"]});
  EXPECT_EQ(bill["status"], "open");
  // The entry made by issuing the bill is also the one the invoice is matched to.
  EXPECT_EQ(bill["entryId"], row["matchedEntryId"]);
  EXPECT_EQ(bill["input"]["supplierNumber"], "INV-7");
  EXPECT_EQ(bill["input"]["notes"], "Mombasa Stationers invoice INV-7");
  const Json line = bill["input"]["lines"][0];
  // 1,000 for three: 334 each, 2 off, VAT as KRA's.
  EXPECT_EQ(line["quantity"], 3);
  EXPECT_EQ(line["unitPrice"], 334);
  EXPECT_EQ(line["discount"], 2);
  EXPECT_EQ(line["priceIncludesVat"], true);
  // At the rate of 1,600 on 10,000, the VAT inside 1,000 is 1,000 × 16 / 116 = 137.9, so 138,
  // which leaves the 862 in the entry below.
  EXPECT_EQ(line["vatOverride"], 138);
  EXPECT_EQ(line["overrideNote"], "VAT from the accepted eTIMS invoice");
  EXPECT_EQ(entry_lines(posted_entry(row)),
            "6200 862 Toner - STOCK-DEFAULT; 1300 138 VAT Standard-rated - STOCK-DEFAULT; "
            "2000 -1000 - contact STOCK-DEFAULT");
  // The new contact's id is worked out from the PIN alone, so the test can predict it.
  const std::string id = core::stable_id("supplier|pin|P051234567X");
  EXPECT_EQ(contacts(), id + " supplier Mombasa Stationers P051234567X");
}

TEST_F(AcceptPurchaseTest, TheBillsSupplierIsFoundByPinOrNameOrMadeAlikeOnEveryBook) {
  const std::string by_pin = core::stable_id("supplier|pin|P051234567X");
  const std::string by_name = core::stable_id("supplier|name|mombasa stationers");
  struct Case {
    const char* name;
    std::string contacts_sql;  // the contacts the book has first
    std::optional<std::string> invoice_pin;
    std::string contacts_after;
  };
  // In turn: a PIN match that ignores case and spaces and skips the customer holding the same PIN;
  // a customer found by name, who becomes both kinds and receives the PIN; a name match whose
  // different tax id is left alone; and new contacts keyed by PIN, or by name when there is none.
  const std::vector<Case> cases = {
      {"a supplier's tax id in lower case with spaces",
       "INSERT INTO contacts(id,kind,name,tax_id) VALUES"
       "('c-1','customer','Other','P051234567X'),('c-2','supplier','Stationers','p051 234567x')",
       " p051 234567x", "c-1 customer Other P051234567X; c-2 supplier Stationers p051 234567x"},
      {"a customer of that name, given the PIN",
       "INSERT INTO contacts(id,kind,name,tax_id) VALUES('c-3','customer','MOMBASA stationers',"
       "NULL)",
       "P051234567X", "c-3 both MOMBASA stationers P051234567X"},
      {"a named supplier keeps its own tax id",
       "INSERT INTO contacts(id,kind,name,tax_id) VALUES('c-4','supplier','Mombasa Stationers',"
       "'A000000000B')",
       "P051234567X", "c-4 supplier Mombasa Stationers A000000000B"},
      {"none: made from the PIN", "", "P051234567X",
       by_pin + " supplier Mombasa Stationers P051234567X"},
      {"none and no PIN: made from the name", "", std::nullopt,
       by_name + " supplier Mombasa Stationers -"},
  };
  for (const Case& c : cases) {
    for (int book = 0; book < 2; ++book) {
      // Each case on two fresh books: the same contacts come out of both.
      SetUp();
      if (!c.contacts_sql.empty()) exec(c.contacts_sql);
      Json row = purchase("bill", Json::array({kra_line("Pens", 1'160)}));
      if (c.invoice_pin) {
        row["supplierPin"] = *c.invoice_pin;
      } else {
        // Without a PIN the search goes straight to the name, and so does the id of a new contact.
        row.erase("supplierPin");
      }
      save(Json::array({row}));
      Json input = paid_input("bill", 1);
      input["paidFromAccountId"] = account("2000");
      EXPECT_EQ(accept(input)["decision"], "accepted") << c.name;
      EXPECT_EQ(contacts(), c.contacts_after) << c.name << " on book " << book;
    }
  }
}

TEST_F(AcceptPurchaseTest, ABillWaitingForApprovalLeavesTheInvoiceUndecidedUntilItIsIssued) {
  // The invoice's bill, made by an earlier acceptance and held for approval.
  const std::string held = drafted(bill_input({bill_line("6200", 10'000)}));
  exec("UPDATE bills SET status='pending_approval',etims_purchase_id='" + std::string(kInvoice) +
       "' WHERE id='" + held + "'");
  Json input = paid_input();
  input["paidFromAccountId"] = account("2000");
  const Json waiting = accept(input);
  // The call succeeds and yet the invoice stays undecided: waiting for approval is an outcome, not
  // a refusal.
  EXPECT_EQ(waiting["decision"], nullptr);
  EXPECT_EQ(waiting["kraState"], nullptr);
  EXPECT_EQ(count("SELECT count(*) FROM entries"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM supplier_items"), 0);
  // What the supplier was given on the way stays.
  EXPECT_EQ(count("SELECT count(*) FROM contacts WHERE tax_id='P051234567X'"), 1);

  // With approval given, the same request goes through and issues the held bill; the count of one
  // bill shows no second was made.
  exec("UPDATE bills SET status='approved' WHERE id='" + held + "'");
  const Json accepted = accept(input);
  EXPECT_EQ(accepted["decision"], "accepted");
  EXPECT_EQ(count("SELECT count(*) FROM bills"), 1);
  EXPECT_EQ(answered("getBill", {Json(held)})["entryId"], accepted["matchedEntryId"]);
}

// The money's own line takes the book's default branch (the first made), as
// the journal gives every line without one.
TEST_F(AcceptPurchaseTest, GoodsAreHeldAtTheBranchOfTheBooking) {
  const std::string nairobi = dimension("branch", "NBO");
  const std::string mombasa = dimension("branch", "MSA");
  Json input = paid_input();
  // The request names two different branches, and the location has to win: the category and VAT
  // lines are expected at MSA.
  input["dims"] = {{"branch", nairobi}};
  input["locationId"] = mombasa;
  const Json row = accept(input);
  EXPECT_EQ(entry_lines(posted_entry(row)),
            "6200 10500 Not stock - MSA; 1300 1600 VAT Standard-rated - MSA; 1020 -12100 - - NBO");
  // The book already has branches, so no default location is added.
  EXPECT_EQ(count("SELECT count(*) FROM dimensions WHERE id='stock-default-location'"), 0);
}

}  // namespace
}  // namespace tavoro::db
