/*
 * Runs invoice creation and the invoice read methods against the sales fixture's store, comparing
 * answers, error messages, row counts and stored counters. The cases cover numbering, repeated
 * references, refusals that must leave nothing behind, drafts, and listing with windows and
 * limits. Several tests build on rows made earlier in the same test, so the order of statements
 * inside them matters.
 */
#include "db/sales/invoices/create_invoice.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/base/store.hpp"
#include "db/hr_links/testing/employee_rows.hpp"
#include "db/sales/testing/sales_fixture.hpp"

namespace tavoro::db {
namespace {

using test_support::SalesTest;

class CreateInvoiceTest : public SalesTest {};

// Goes through four states of the counter in turn: absent in an empty store, absent with numbers
// in use, unreadable, and separate for a device series.
TEST_F(CreateInvoiceTest, NumbersSkipUsedOnesAndFollowTheDeviceSeries) {
  EXPECT_EQ(created(invoice_input({line(1'000)}))["number"], "INV-0001");
  EXPECT_EQ(*get_meta_value(books(), "invoice_seq"), "1");
  // Four more after INV-0001 bring the numbers in use up to INV-0005.
  for (int i = 0; i < 4; ++i) created(invoice_input({line(1'000)}));
  // Numbers 0001 to 0005 are taken (as an import leaves them) and the counter is gone.
  ASSERT_TRUE(sql_execute(db(), "DELETE FROM meta WHERE key='invoice_seq'"));
  // Counting restarts from 0, finds 1 to 5 in use and settles on 6, which is then stored as the
  // counter.
  EXPECT_EQ(created(invoice_input({line(1'000)}))["number"], "INV-0006");
  EXPECT_EQ(*get_meta_value(books(), "invoice_seq"), "6");

  // Text that is not a number is an error and not a restart from 1, even though a search for a
  // free number could have gone on.
  ASSERT_TRUE(set_meta_value(books(), "invoice_seq", "abc"));
  const auto unreadable = create(invoice_input({line(1'000)}));
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().code, "INVALID_DATABASE");

  // The plain counter still holds "abc" here. The series call succeeds because it reads
  // "invoice_seq:B", which does not exist yet and so starts at 1.
  ASSERT_TRUE(set_meta_value(books(), "sync.state",
                             R"({"v":1,"spaceId":"s","businessId":"duka2024","node":"ab12cd34",)"
                             R"("series":"B","cursor":0})"));
  EXPECT_EQ(created(invoice_input({line(1'000)}))["number"], "INV-B-0001");
  EXPECT_EQ(*get_meta_value(books(), "invoice_seq:B"), "1");
}

TEST_F(CreateInvoiceTest, ARepeatedExternalRefAnswersTheFirstInvoice) {
  core::Json input = invoice_input({line(1'000)});
  input["externalRef"] = "abc";
  const core::Json first = created(input);
  // Pins the id that goes with the reference "abc", so a change in how ids come from references
  // shows up here.
  EXPECT_EQ(first["id"], "75b4f012fb41080d83058aba8a467036");
  EXPECT_EQ(first["externalRef"], "abc");
  EXPECT_EQ(created(input), first);
  // One changed price gives a different digest, so the call is refused instead of being answered
  // with the first invoice.
  input["lines"][0]["unitPrice"] = 2'000;
  EXPECT_EQ(error_of(input), kInvoiceRefTaken);
  // Three calls, one of them refused, leave a single invoice and a single journal entry.
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE source='invoice'"), 1);
}

// The reference answers the invoice as read: the same invoice sent in another
// form is the same invoice.
TEST_F(CreateInvoiceTest, TheSameInvoiceInAnotherFormAnswersTheFirst) {
  core::Json input = invoice_input({line(1'000)});
  input["externalRef"] = "abc";
  input["dims"] = core::Json::object();
  const core::Json first = created(input);
  core::Json with_nulls = input;
  // A null optional reads as absent and adds no key to the digest.
  with_nulls["notes"] = nullptr;
  with_nulls["paidNow"] = nullptr;
  core::Json spaced = input;
  // The reference is trimmed before both the digest and the look-up.
  spaced["externalRef"] = "  abc ";
  // These names have to stand in the order of the field list for InvoiceInput, because the array
  // form is read by position.
  const core::Json listed =
      in_list_form(input, {"dims", "customerName", "contactId", "issueDate", "dueDate", "lines",
                           "notes", "draft", "paidNow", "externalRef", "salesRepId"});
  for (const core::Json& again : {with_nulls, spaced, listed}) {
    SCOPED_TRACE(again.dump());
    EXPECT_EQ(created(again), first);
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), 1);
}

// Some cases fail while the argument is read and others well inside the write, so the zero counts
// at the end also prove the rollback.
TEST_F(CreateInvoiceTest, RefusesBeforeWritingAnything) {
  const auto with = [](std::string_view key, core::Json value) {
    // Starts from a fresh input on each call, so a change made for one case does not leak into
    // another.
    core::Json input = invoice_input({line(1'000)});
    input[std::string(key)] = std::move(value);
    return input;
  };
  core::Json stock_line = line(1'000);
  stock_line["itemId"] = "item-1";
  core::Json zero_rated = line(1'000);
  zero_rated["taxClass"] = "zero_rated";
  // Account a-1 does not exist either. The expected message shows that the draft check comes
  // before the account look-up.
  core::Json draft_paid = with("paidNow", {{"moneyAccountId", "a-1"}});
  draft_paid["draft"] = true;
  struct Case {
    const char* name;
    core::Json input;
    const char* error;
  };
  // The long notes are one byte over the limit of 16,384. The unknown account is found last of
  // all, after the invoice has been numbered, posted and inserted, which makes that case the
  // strongest test of the rollback.
  const std::vector<Case> cases = {
      {"draft paid now", draft_paid, "A draft cannot be paid. Issue it, or switch off Paid now"},
      {"due before issue", with("dueDate", "2024-01-31"),
       "The due date cannot be before the issue date"},
      {"no customer", with("customerName", "  "), "Enter the customer's name"},
      {"zero-rated at 1,600", invoice_input({zero_rated}),
       "Zero-rated, exempt and non-VAT amounts carry no VAT. Set the rate to 0%"},
      {"no lines", invoice_input(core::Json::array()),
       "An invoice needs at least one line, and at most 1,000 lines"},
      {"stock item", invoice_input({stock_line}), "Stock item not found"},
      {"salesperson", with("salesRepId", "emp-1"), "Choose the salesperson from your people list"},
      {"long notes", with("notes", std::string(16'385, 'n')), core::kTextTooLong.data()},
      {"bad externalRef", with("externalRef", "a b"),
       "externalRef is 1 to 100 letters, digits or - _ . / : #"},
      {"unknown key", with("colour", "red"), core::kCheckFields.data()},
      {"paid now into no account", with("paidNow", {{"moneyAccountId", "a-1"}}),
       "Account not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error_of(c.input), c.error);
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), 0);
  // The long-notes and salesperson cases fail after the customer step, so a contact made there
  // must have been undone.
  EXPECT_EQ(count("SELECT COUNT(*) FROM contacts"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), 0);
  // value() opens the result of the read, and the empty optional inside means that no counter is
  // stored: the number taken before the payment failed was given back.
  EXPECT_EQ(get_meta_value(books(), "invoice_seq").value(), std::nullopt);
}

TEST_F(CreateInvoiceTest, TheSalespersonIsAnEmployeeOfThePeopleList) {
  // The row has to exist first; the same id with no such row is refused in the test above.
  test_support::insert_employee_row(db(), "emp-1", "Amina Otieno");
  core::Json input = invoice_input({line(1'000)});
  input["salesRepId"] = "emp-1";
  EXPECT_EQ(created(input)["salesRepId"], "emp-1");
  EXPECT_EQ(rows_text("SELECT sales_rep_id AS a FROM invoices"), "emp-1");
}

TEST_F(CreateInvoiceTest, PaidNowWithoutAContactIsMadeOutToTheNameOrAWalkIn) {
  // Calls the function directly on a bare input, so no invoice is stored and account a-1 need not
  // exist.
  const auto named = [](std::optional<std::string> name, bool paid_now) {
    InvoiceInput input;
    input.customer_name = std::move(name);
    if (paid_now) input.paid_now = PaidNow{"a-1", std::nullopt};
    name_paid_now_customer(input);
    return input.customer_name.value_or("(none)");
  };
  EXPECT_EQ(named(std::nullopt, true), "Walk-in customer");
  EXPECT_EQ(named("   ", true), "Walk-in customer");
  EXPECT_EQ(named("  Wanjiku ", true), "Wanjiku");
  // Without paid now the name is left as typed, spaces included.
  EXPECT_EQ(named("  Wanjiku ", false), "  Wanjiku ");
}

TEST_F(CreateInvoiceTest, ADraftIsStoredWithoutEntryAndLinesTakeTheInvoiceBranch) {
  const std::string town = branch("TOWN");
  const std::string market = branch("MKT");
  // The second line names its own branch and must keep it, while the first names none and must
  // take TOWN from the invoice.
  core::Json own_branch = line(500);
  own_branch["dims"] = {{"branch", market}};
  core::Json input = invoice_input({line(1'000), own_branch});
  input["draft"] = true;
  // White space alone must come back as null notes.
  input["notes"] = "   ";
  input["dims"] = {{"branch", town}};
  const core::Json draft = created(input);
  EXPECT_EQ(draft["status"], "draft");
  EXPECT_EQ(draft["entryId"], nullptr);
  EXPECT_EQ(draft["issuedAt"], nullptr);
  EXPECT_EQ(draft["notes"], nullptr);
  // Nothing is owed on a draft, although its lines carry amounts.
  EXPECT_EQ(draft["outstanding"], 0);
  EXPECT_EQ(draft["lines"][0]["dims"], core::Json({{"branch", town}}));
  EXPECT_EQ(draft["lines"][1]["dims"], core::Json({{"branch", market}}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), 0);
  EXPECT_EQ(rows_text("SELECT action FROM audit_log WHERE action LIKE 'invoice.%'"),
            "invoice.draft");
}

TEST_F(CreateInvoiceTest, AnIssuedInvoiceReadsBackThroughTheReadMethods) {
  core::Json input = invoice_input({line(1'000)});
  input["dueDate"] = input["issueDate"];  // due the same day is allowed
  const core::Json issued = created(input);
  EXPECT_EQ(issued["status"], "issued");
  // 1,000 plus 160 of tax.
  EXPECT_EQ(issued["total"], 1'160);
  EXPECT_EQ(issued["outstanding"], 1'160);
  EXPECT_EQ(issued["issuedAt"], test_support::kFixedNow);
  // With no reference given, the key is left out of the answer and is not sent as null.
  EXPECT_FALSE(issued.contains("externalRef"));
  EXPECT_EQ(rows_text("SELECT action FROM audit_log WHERE action LIKE 'invoice.%'"),
            "invoice.issue");
  const std::string id = issued["id"];

  // The invoice is due on its issue date, so it is already overdue on the day passed here.
  const auto on_day = call("getInvoice", R"([")" + id + R"(", {"today": "2024-02-02"}])");
  ASSERT_TRUE(on_day);
  EXPECT_EQ((*on_day)["overdue"], true);
  // Without a day, the books' today (the clock's 2024-03-01) judges it.
  EXPECT_EQ((*call("getInvoice", R"([")" + id + R"("])"))["overdue"], true);
  // An unknown id gives null for the invoice and an empty list for its payments, not an error.
  EXPECT_EQ(*call("getInvoice", R"(["missing"])"), nullptr);
  EXPECT_EQ(*call("listInvoicePayments", R"(["missing"])"), core::Json::array());

  input["issueDate"] = "2024-02-10";
  input["dueDate"] = "2024-02-20";
  const core::Json later = created(input);
  const auto all = call("listInvoices", "[null]");
  ASSERT_TRUE(all);
  ASSERT_EQ(all->size(), 2u);
  // The later issue date comes first, as lists run from newest to oldest.
  EXPECT_EQ((*all)[0]["id"], later["id"]);
  // The lower bound drops the first invoice. The second is due on 2024-02-20, so on 2024-02-15 it
  // is not overdue.
  const auto window = call("listInvoices", R"([{"from": "2024-02-05", "today": "2024-02-15"}])");
  ASSERT_TRUE(window);
  ASSERT_EQ(window->size(), 1u);
  EXPECT_EQ((*window)[0]["overdue"], false);
  // A window whose start is after its end matches nothing and is not refused.
  EXPECT_EQ(*call("listInvoices", R"([{"from": "2024-03-01", "to": "2024-02-01"}])"),
            core::Json::array());
}

TEST_F(CreateInvoiceTest, AListsFirstPageIsTheFirstInvoicesOfTheWholeList) {
  core::Json input = invoice_input({line(1'000)});
  // Created out of date order, so a list in order of creation would not pass for one in order of
  // issue date.
  for (const std::string_view day : {"2024-02-01", "2024-02-03", "2024-02-02", "2024-02-04"}) {
    input["issueDate"] = day;
    input["dueDate"] = day;
    created(input);
  }
  const auto all = call("listInvoices", "[null]");
  ASSERT_TRUE(all);
  ASSERT_EQ(all->size(), 4u);
  // Cuts the expected page out of the full list, 02-04, 02-03, 02-02, 02-01. first(2, 1) skips one
  // and takes 02-03 and 02-02; a count past the end stops at the end.
  const auto first = [&](std::size_t count, std::size_t skip = 0) {
    core::Json page = core::Json::array();
    for (std::size_t i = skip; i < skip + count && i < all->size(); ++i) page.push_back((*all)[i]);
    return page;
  };
  // A limit above the number of invoices gives them all, and a limit of 0 gives none; it does not
  // mean unlimited.
  const struct {
    std::string_view args;
    core::Json expected;
  } cases[] = {
      {R"([{"limit": 2}])", first(2)},
      {R"([{"limit": 4}])", first(4)},
      {R"([{"limit": 10}])", first(4)},
      {R"([{"limit": 0}])", core::Json::array()},
      // The window first, then its first invoices: 02-03 and 02-02 of 02-02..02-03.
      {R"([{"from": "2024-02-02", "to": "2024-02-03", "limit": 5}])", first(2, 1)},
      {R"([{"from": "2024-02-02", "to": "2024-02-03", "limit": 1}])", first(1, 1)},
  };
  for (const auto& [args, expected] : cases) {
    const auto page = call("listInvoices", args);
    ASSERT_TRUE(page) << args << ": " << page.error().message;
    EXPECT_EQ(*page, expected) << args;
  }
  // Negative, fractional and quoted limits are refused, not rounded or converted.
  for (const std::string_view bad :
       {R"([{"limit": -1}])", R"([{"limit": 1.5}])", R"([{"limit": "10"}])"}) {
    const auto refused = call("listInvoices", bad);
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error().code, "INVALID_INPUT") << bad;
  }
}

}  // namespace
}  // namespace tavoro::db
