/*
 * Drives recordMoney, recategorize and suggestAccount against a test database and checks the
 * replies together with the rows they leave behind. Most tests send JSON through the fixture's
 * call, while the purchases test calls record_money directly so that it can hand in its own
 * recorder. The helpers turn a reply into short strings, so one comparison covers account, sign,
 * amount and memo. Refusal tests also look at the tables, because a refused record must leave
 * nothing written.
 */
#include "db/books/money/record_money.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/books/journal/journal_entry.hpp"
#include "db/books/testing/journal_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// A Kenyan book with a bank, VAT accounts, payables and receivables beside the
// journal fixture's cash, sales, rent and archived accounts.
class RecordMoneyTest : public test_support::JournalTest {
 public:
  void SetUp() override {
    JournalTest::SetUp();
    set_company("2024-01-01");
    // The roles matter as much as the types: the tests expect purchase VAT on vin and sales VAT on
    // vout, a refusal of debtors as a category, and money out of owe handed to the purchases side.
    exec(
        "INSERT INTO accounts(id,code,name,type,role) VALUES"
        "('bank','1020','Bank','asset','bank'),('vin','1300','VAT in','asset','vatInput'),"
        "('vout','2100','VAT out','liability','vatOutput'),"
        "('owe','2000','Payables','liability','payables'),"
        "('debtors','1100','Receivables','asset','receivables')");
  }

  // Takes the fields without their outer braces, so a test can append more fields to a shared
  // fragment. The object is wrapped in a list because the method receives a list of arguments.
  core::Result<Json> record(std::string_view fields) {
    return call("recordMoney", "[{" + std::string(fields) + "}]");
  }

  Json recorded(std::string_view fields) {
    const auto reply = record(fields);
    // The text after the expectation is built only when it fails, so error() is not touched on a
    // good reply.
    EXPECT_TRUE(reply) << fields << ": " << reply.error().message;
    return reply ? *reply : Json();
  }

  // Each line as "account amount [memo]".
  static std::vector<std::string> lines(const Json& entry) {
    std::vector<std::string> out;
    for (const Json& line : entry["lines"]) {
      // The id is read as a string to lose its JSON quotes, while dump prints the amount as a bare
      // signed integer. Lines keep the entry's order, so comparisons pin that order too.
      std::string text = line["accountId"].get<std::string>() + " " + line["amount"].dump();
      if (line.contains("memo")) text += " " + line["memo"].get<std::string>();
      out.push_back(text);
    }
    return out;
  }

  // Joins the row in SQL as kind, class, rate in basis points, net and VAT, in that order.
  std::string vat_row(const Json& entry) {
    const auto row = query_first_row(
        db(),
        "SELECT kind||' '||tax_class||' '||rate_bps||' '||net||' '||vat AS r FROM entry_vat "
        "WHERE entry_id=?",
        {entry["id"].get<std::string>()});
    // A failed query and an entry without a VAT row both read as "none".
    if (!row || !*row) return "none";
    return std::get<std::string>((**row).at("r"));
  }
};

// 11600 is picked to split evenly at 1600 basis points: 11600 × 1600 / (10000 + 1600) = 1600 of
// VAT, leaving 10000 net. The fragment has no trailing comma, so whatever is appended starts with
// one.
constexpr std::string_view kBankOut =
    R"("direction":"out","amount":11600,"moneyAccountId":"bank","date":"2024-02-10")";
constexpr std::string_view kBankIn =
    R"("direction":"in","amount":11600,"moneyAccountId":"bank","date":"2024-02-10")";

TEST_F(RecordMoneyTest, VatInsideTheGrossOnEitherSide) {
  const Json out =
      recorded(std::string(kBankOut) + R"(,"categoryAccountId":"rent","vat":{"class":"standard"})");
  // The category takes the net, the bank the full amount and vin the VAT, so the lines balance:
  // 10000 - 11600 + 1600 = 0.
  EXPECT_EQ(lines(out),
            (std::vector<std::string>{"rent 10000", "bank -11600", "vin 1600 VAT Standard-rated"}));
  EXPECT_EQ(out["source"], "quick");
  // The record sent no memo, so the entry falls back to text naming its category account.
  EXPECT_EQ(out["memo"], "rent account");
  EXPECT_EQ(vat_row(out), "purchase standard 1600 10000 1600");

  const Json in =
      recorded(std::string(kBankIn) + R"(,"categoryAccountId":"sales","vat":{"class":"standard"})");
  EXPECT_EQ(lines(in), (std::vector<std::string>{"bank 11600", "sales -10000",
                                                 "vout -1600 VAT Standard-rated"}));
  // Net and VAT are positive here although the sales and vout lines are negative, because money
  // coming in is the usual way for a sale.
  EXPECT_EQ(vat_row(in), "sale standard 1600 10000 1600");

  // A supplier's refund: the category's type picks the input side, against its usual way.
  const Json refund =
      recorded(std::string(kBankIn) + R"(,"categoryAccountId":"rent","vat":{"class":"standard"})");
  EXPECT_EQ(vat_row(refund), "purchase standard 1600 -10000 -1600");

  // The reduced class carries its own rate when the record names none.
  const Json reduced =
      recorded(R"("direction":"out","amount":10800,"moneyAccountId":"bank","date":"2024-02-10",)"
               R"("categoryAccountId":"rent","vat":{"class":"reduced"})");
  // At 800 basis points, 10800 × 800 / (10000 + 800) = 800, which again leaves 10000 net.
  EXPECT_EQ(lines(reduced),
            (std::vector<std::string>{"rent 10000", "bank -10800", "vin 800 VAT Reduced rate"}));
  EXPECT_EQ(vat_row(reduced), "purchase reduced 800 10000 800");

  const Json exempt =
      recorded(std::string(kBankOut) + R"(,"categoryAccountId":"rent","vat":{"class":"exempt"})");
  EXPECT_EQ(lines(exempt), (std::vector<std::string>{"rent 11600", "bank -11600"}));
  // Exempt adds no VAT line, yet the analysis row is still written, with the whole 11600 as net.
  EXPECT_EQ(vat_row(exempt), "purchase exempt 0 11600 0");

  // A fixed VAT other than the worked-out one is audited.
  recorded(
      std::string(kBankOut) +
      R"(,"categoryAccountId":"rent","vat":{"class":"standard","vat":1500,"overrideReason":"receipt"})");
  // The fixed 1500 differs from the 1600 worked out of 11600. The earlier records in this test
  // named no VAT amount, so the single audit row belongs to this one.
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action='vat.override'"), 1);
}

TEST_F(RecordMoneyTest, MemoReferenceAndDimensions) {
  add_dimension("west", "branch");
  const Json entry = recorded(
      std::string(kBankIn) +
      R"(,"categoryAccountId":"sales","memo":"  till  ","reference":"  R-7 ","dims":{"branch":"west"})");
  // A memo with text in it is kept with its spaces, while the reference is trimmed.
  EXPECT_EQ(entry["memo"], "  till  ");
  EXPECT_EQ(entry["sourceRef"], "R-7");
  // For money in, the bank line comes first, so index 1 is the sales line.
  EXPECT_EQ(entry["lines"][1]["dims"].dump(), R"({"branch":"west"})");
  const Json blank = recorded(std::string(kBankIn) +
                              R"(,"categoryAccountId":"sales","memo":"   ","reference":"   ")");
  // A memo of spaces alone counts as missing and gets the fallback, and a blank reference leaves
  // sourceRef out altogether.
  EXPECT_EQ(blank["memo"], "sales account");
  EXPECT_FALSE(blank.contains("sourceRef"));
}

TEST_F(RecordMoneyTest, RefusalsWriteNothing) {
  // Ties the attachment to an entry posted here, which the "already attached" case needs. This
  // must come before the count below, since it adds an entry itself.
  exec("INSERT INTO attachments(id,entry_id,mime,bytes,created_at) VALUES('att','" +
       posted_id(test_support::draft_text()) + "','image/png',x'89','t')");
  const std::int64_t entries = count("SELECT count(*) FROM entries");
  struct Case {
    std::string fields;
    std::string_view message;
  };
  // A complete record that would post by itself, so each case built on it fails only for what it
  // adds.
  const std::string to_rent = std::string(kBankOut) + R"(,"categoryAccountId":"rent")";
  for (
      const Case& c : {
          Case{
              R"("direction":"in","amount":0,"moneyAccountId":"bank","categoryAccountId":"sales","date":"2024-02-10")",
              "Enter an amount greater than zero"},
          Case{std::string(kBankIn) + R"(,"categoryAccountId":"bank")",
               "Choose a category different from the money account"},
          Case{std::string(kBankIn) + R"(,"categoryAccountId":"nope")", "Account not found"},
          Case{std::string(kBankIn) + R"(,"categoryAccountId":"old")", "This account is archived"},
          Case{
              R"("direction":"in","amount":5,"moneyAccountId":"sales","categoryAccountId":"rent","date":"2024-02-10")",
              "This is not a money account"},
          Case{
              std::string(kBankIn) + R"(,"categoryAccountId":"debtors")",
              "Use invoice matching for receivables. Record or match the invoice payment instead."},
          Case{std::string(kBankIn) + R"(,"categoryAccountId":"sales","contactId":"c-1")",
               "Contact not found"},
          Case{to_rent + R"(,"attachmentIds":["missing"])", "Attachment not found"},
          Case{to_rent + R"(,"attachmentIds":["att"])",
               "This receipt is already attached to another transaction"},
          Case{to_rent + R"(,"reference":")" + std::string(257, 'r') + "\"",
               "This text is too long. Shorten it and try again."},
          Case{std::string(kBankIn) +
                   R"(,"categoryAccountId":"sales","evidence":{"supplierName":"Duka"})",
               "Purchase evidence only applies to money out"},
          Case{std::string(kBankOut) + R"(,"categoryAccountId":"vin","vat":{"class":"standard"})",
               "This is a VAT account. Choose the category the VAT is part of"},
          Case{to_rent + R"(,"colour":"red")",
               "Check the fields, kind and valid dates. Amounts must be whole minor units greater "
               "than zero where required."},
      }) {
    // An assertion rather than an expectation, because error() may only be read when there is no
    // value. The one count after the loop covers all the cases together.
    const auto reply = record(c.fields);
    ASSERT_FALSE(reply) << c.fields;
    EXPECT_EQ(reply.error().message, c.message) << c.fields;
  }
  EXPECT_EQ(count("SELECT count(*) FROM entries"), entries);
}

TEST_F(RecordMoneyTest, ALockedDateUndoesTheAttachmentLinksToo) {
  exec("INSERT INTO attachments(id,mime,bytes,created_at) VALUES('receipt','image/png',x'89','t')");
  // The lock covers February, so the record of 10 February is refused while the one of 1 March
  // below goes through.
  lock_books("2024-02-29");
  const auto reply =
      record(std::string(kBankOut) + R"(,"categoryAccountId":"rent","attachmentIds":["receipt"])");
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().code, "PERIOD_LOCKED");
  // The receipt must be free again after the refusal. Had the link stayed, the next record would
  // be refused for a receipt that belongs to another transaction.
  EXPECT_EQ(count("SELECT count(*) FROM attachments WHERE entry_id IS NULL"), 1);
  const Json later =
      recorded(R"("direction":"out","amount":100,"moneyAccountId":"bank",)"
               R"("categoryAccountId":"rent","date":"2024-03-01","attachmentIds":["receipt"])");
  EXPECT_EQ(count("SELECT count(*) FROM attachments WHERE entry_id='" +
                  later["id"].get<std::string>() + "'"),
            1);
}

// Stands for the purchases side: notes what it was handed and refuses, so the
// record must leave nothing behind.
class HandedPurchases final : public MoneyPurchaseRecorder {
 public:
  core::Result<core::SealedEntry> record_purchase(BooksContext&, const RecordMoneyInput& input,
                                                  const Account& money,
                                                  const Account& category) const override {
    handed.push_back(money.id + " " + category.id + " " + std::to_string(input.amount));
    return std::unexpected(core::invalid_input("Handed to purchases"));
  }

  // Mutable because record_purchase is const and record_money takes the recorder by const
  // reference, yet the test needs to see each call.
  mutable std::vector<std::string> handed;
};

TEST_F(RecordMoneyTest, PurchasesAndPayablesGoToThePurchasesSide) {
  const HandedPurchases purchases;
  const std::int64_t entries = count("SELECT count(*) FROM entries");
  // Reads the fields through RecordMoneyInput's own field list, then passes this test's recorder.
  // There is no argument list here, so the fields get braces only.
  const auto direct = [&](std::string_view fields) {
    const auto input = core::read_checked_record<RecordMoneyInput>(
        core::parse_json("{" + std::string(fields) + "}"));
    EXPECT_TRUE(input) << fields;
    return record_money(books(), *input, purchases);
  };
  const auto with_evidence =
      direct(std::string(kBankOut) +
             R"(,"categoryAccountId":"rent","evidence":{"supplierName":"Duka Ltd"})");
  ASSERT_FALSE(with_evidence);
  EXPECT_EQ(with_evidence.error().message, "Handed to purchases");
  const auto from_payables = direct(
      R"("direction":"out","amount":500,"moneyAccountId":"owe","categoryAccountId":"rent","date":"2024-02-10")");
  ASSERT_FALSE(from_payables);
  // Two separate routes lead to purchases: evidence on a bank payment, and payables as the money
  // account without any evidence.
  EXPECT_EQ(purchases.handed, (std::vector<std::string>{"bank rent 11600", "owe rent 500"}));
  EXPECT_EQ(count("SELECT count(*) FROM entries"), entries);

  // The record's own checks come first; money into payables and plain money
  // out are the books' own.
  EXPECT_EQ(direct(std::string(kBankOut) + R"(,"categoryAccountId":"bank","evidence":{})")
                .error()
                .message,
            "Choose a category different from the money account");
  const auto in = direct(
      R"("direction":"in","amount":500,"moneyAccountId":"owe","categoryAccountId":"rent","date":"2024-02-10")");
  ASSERT_TRUE(in) << in.error().message;
  // Direction decides as well as the account: money into payables is posted as an ordinary
  // two-line entry.
  EXPECT_EQ(lines(serialize_entry(*in)), (std::vector<std::string>{"owe 500", "rent -500"}));
  ASSERT_TRUE(direct(std::string(kBankOut) + R"(,"categoryAccountId":"rent")"));
  // Still the two calls from above, so none of the three later records reached the recorder,
  // including the refused one that carried evidence.
  EXPECT_EQ(purchases.handed.size(), 2U);
}

class RecategorizeTest : public RecordMoneyTest {};

TEST_F(RecategorizeTest, ReversesAndReplacesWithItsVatFilesAndEvidence) {
  const Json fuel =
      recorded(std::string(kBankOut) + R"(,"categoryAccountId":"rent","vat":{"class":"standard"})");
  const std::string id = fuel["id"];
  // The file and evidence are inserted straight onto the posted entry, so the checks below can
  // follow them to its replacement.
  exec("INSERT INTO attachments(id,entry_id,mime,bytes,created_at) VALUES('r1','" + id +
       "','image/png',x'89','t')");
  exec("INSERT INTO purchase_evidence(entry_id,supplier_name,invoice_ref) VALUES('" + id +
       "','Total Kenya','KRA-77')");
  add_account("fuel", "6300", "expense");
  const auto moved = call("recategorize", R"([{"entryId":")" + id + R"(","newAccountId":"fuel"}])");
  ASSERT_TRUE(moved) << moved.error().message;
  // Only the category line changes account; the bank and VAT lines match the original entry.
  EXPECT_EQ(lines(*moved),
            (std::vector<std::string>{"fuel 10000", "bank -11600", "vin 1600 VAT Standard-rated"}));
  EXPECT_EQ(vat_row(*moved), "purchase standard 1600 10000 1600");
  // The original entry stays in the books but is no longer live, and a separate entry points back
  // to it through reverses_id.
  EXPECT_EQ(count("SELECT count(*) FROM entry_state WHERE entry_id='" + id + "' AND live=0"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM entries WHERE reverses_id='" + id +
                  "' AND memo LIKE 'Recategorised: %'"),
            1);
  EXPECT_EQ(count("SELECT count(*) FROM attachments WHERE entry_id='" +
                  (*moved)["id"].get<std::string>() + "'"),
            1);
  EXPECT_EQ(count("SELECT count(*) FROM purchase_evidence WHERE entry_id='" +
                  (*moved)["id"].get<std::string>() + "' AND invoice_ref='KRA-77'"),
            1);
  // The evidence is moved, not copied, so the original entry keeps no row.
  EXPECT_EQ(count("SELECT count(*) FROM purchase_evidence WHERE entry_id='" + id + "'"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action='entry.recategorise'"), 1);

  // This uses the original id, which is now reversed; the replacement has an id of its own.
  const auto again = call("recategorize", R"([{"entryId":")" + id + R"(","newAccountId":"rent"}])");
  EXPECT_EQ(again.error().message, "This entry has already been reversed");
}

TEST_F(RecategorizeTest, AVatPurchaseMovedToIncomeBecomesASale) {
  const std::string id = recorded(
      std::string(kBankOut) + R"(,"categoryAccountId":"rent","vat":{"class":"standard"})")["id"];
  const auto moved =
      call("recategorize", R"([{"entryId":")" + id + R"(","newAccountId":"sales"}])");
  ASSERT_TRUE(moved) << moved.error().message;
  // The new category's type picks the side, so the VAT moves from vin to vout. The amounts keep
  // their signs because money still left the bank.
  EXPECT_EQ(lines(*moved), (std::vector<std::string>{"sales 10000", "bank -11600",
                                                     "vout 1600 VAT Standard-rated"}));
  // Money out runs against a sale's usual way, so net and VAT turn negative.
  EXPECT_EQ(vat_row(*moved), "sale standard 1600 -10000 -1600");
}

TEST_F(RecategorizeTest, OnlySimpleMoneyTransactions) {
  const std::string simple =
      recorded(std::string(kBankOut) + R"(,"categoryAccountId":"rent")")["id"];
  add_account("till", "1001", "asset");
  // Both lines are on asset accounts, so neither can be taken for an income or expense category.
  const std::string between_assets = posted_id(test_support::draft_text(
      "2024-02-10", R"([{"accountId":"cash","amount":500},{"accountId":"till","amount":-500}])"));
  const std::string three_lines = posted_id(test_support::draft_text(
      "2024-02-10", R"([{"accountId":"bank","amount":500},{"accountId":"sales","amount":-300},
                        {"accountId":"rent","amount":-200}])"));
  // Also two asset accounts, but the transfer source earns its own message.
  const std::string transfer = posted_id(test_support::draft_text(
      "2024-02-10", R"([{"accountId":"bank","amount":500},{"accountId":"cash","amount":-500}])",
      R"("source":"transfer")"));
  struct Case {
    std::string entry;
    std::string account;
    std::string_view message;
  };
  for (const Case& c : {
           // The first three cases vary the target on a valid entry; the rest keep rent as the
           // target and vary the entry.
           Case{simple, "rent", "The transaction is already in that category"},
           Case{simple, "bank", "Choose a category different from the money account"},
           Case{simple, "debtors",
                "Use invoice matching for receivables. Record or match the invoice payment "
                "instead."},
           Case{between_assets, "rent",
                "Only money transactions (cash, bank or mobile money) can be recategorised"},
           Case{three_lines, "rent", "Only simple money transactions can be recategorised"},
           Case{transfer, "rent",
                "Transfers between your own accounts have no category. Reverse the transfer "
                "instead"},
       }) {
    const auto reply = call("recategorize", R"([{"entryId":")" + c.entry + R"(","newAccountId":")" +
                                                c.account + R"("}])");
    ASSERT_FALSE(reply) << c.message;
    EXPECT_EQ(reply.error().message, c.message);
  }
}

TEST_F(RecordMoneyTest, SuggestAccountMarksOnlyWaitingLines) {
  // The two lines differ only in id, fingerprint and status, so status alone explains a different
  // outcome.
  exec(
      "INSERT OR IGNORE INTO statements(id,money_account_id,source_file_name,source_hash,"
      "period_start,period_end,currency,imported_at) SELECT 'st',id,'s.csv','h','2024-01-01',"
      "'2024-01-01','KES','t' FROM accounts WHERE id='bank';"
      "INSERT INTO statement_lines(id,statement_id,fingerprint,importer,money_account_id,date,"
      "description,amount,status,imported_at) VALUES"
      "('l1','st','f1','csv','bank','2024-02-10','KPLC',-500,'new','t'),"
      "('l2','st','f2','csv','bank','2024-02-10','KPLC',-500,'posted','t')");
  EXPECT_EQ(call("suggestAccount", R"([["l1","l2"],"rent","rule"])").error().message,
            "Choose an AI or user suggestion");
  ASSERT_TRUE(call("suggestAccount", R"([["l1","l2"],"rent","ai"])"));
  // The call succeeds for both ids but marks only l1; the posted l2 is passed over without an
  // error.
  EXPECT_EQ(count("SELECT count(*) FROM statement_lines WHERE suggested_account_id='rent' AND "
                  "suggestion_source='ai'"),
            1);
}

}  // namespace
}  // namespace tavoro::db
