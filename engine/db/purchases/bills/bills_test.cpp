#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/books/journal/reversal.hpp"
#include "db/purchases/bills/bill_record.hpp"
#include "db/purchases/bills/create_bill.hpp"
#include "db/purchases/testing/purchase_fixture.hpp"

namespace tavoro::db {
namespace {

using test_support::PurchaseTest;

// Adds one helper to the purchase fixture, for calls other than bill creation.
class BillsTest : public PurchaseTest {
 public:
  // Gives "done" or "code: message" as one text, so a table of cases can hold the expected outcome
  // in a single string.
  std::string error_of_call(std::string_view method, std::vector<core::Json> args) {
    const auto answer = dispatch(books(), method, args);
    return answer ? "done" : answer.error().code + ": " + answer.error().message;
  }
};

TEST_F(BillsTest, ARepeatedExternalRefAnswersTheFirstBillAndAnotherInputIsRefused) {
  core::Json input = bill_input(contact("Acme Ltd"), {line(1'000)});
  input["externalRef"] = "inv-77";
  const core::Json first = created(input);
  EXPECT_EQ(first["status"], "draft");
  // The reference lives in its own column and is left out of the input that is stored and
  // answered.
  EXPECT_FALSE(first["input"].contains("externalRef"));
  // The same reference with the same input matches the stored digest, so the first bill is
  // answered whole and no second one is made.
  EXPECT_EQ(created(input), first);
  EXPECT_EQ(rows_text("SELECT external_ref AS a FROM bills"), "inv-77");

  // One changed price is enough to change the digest, and the reference is then refused as taken.
  input["lines"][0]["unitPrice"] = 2'000;
  EXPECT_EQ(error_of(input), kBillRefTaken);
  // A space is outside the allowed characters, so this fails on the form of the reference, before
  // any look-up.
  input["externalRef"] = "inv 77";
  EXPECT_EQ(error_of(input), "externalRef is 1 to 100 letters, digits or - _ . / : #");
  // The replay and both refusals left the first bill and its one line alone.
  EXPECT_EQ(count("SELECT COUNT(*) FROM bills"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM bill_lines"), 1);
}

TEST_F(BillsTest, TheDueDateFollowsTheSuppliersTerms) {
  const std::string monthly = contact("Acme Ltd", "supplier", 30);
  const std::string cash = contact("Jua Kali Works");
  core::Json input = bill_input(monthly, {line(1'000)});
  // 2024 is a leap year: 30 days after 31 January pass 29 February and end on 1 March.
  input["issueDate"] = "2024-01-31";
  const core::Json bill = created(input);
  EXPECT_EQ(bill["input"]["dueDate"], "2024-03-01");
  EXPECT_EQ(rows_text("SELECT due_date AS a FROM bills"), "2024-03-01");
  // A supplier without terms has 0 days, so the bill is due on its issue date.
  EXPECT_EQ(created(bill_input(cash, {line(1'000)}))["input"]["dueDate"], "2024-02-01");
  // A due date given by the caller wins over the terms.
  input["dueDate"] = "2024-02-15";
  EXPECT_EQ(created(input)["input"]["dueDate"], "2024-02-15");
  // The due date has to go, or nothing would be added to the issue date and the calendar's end
  // would not be reached.
  input.erase("dueDate");
  input["issueDate"] = "9999-12-31";
  // Past the calendar the date arithmetic's own refusal stands.
  EXPECT_EQ(error_of(input), "Enter a valid date in YYYY-MM-DD format");
}

TEST_F(BillsTest, NumbersSkipTakenOnesAndFollowTheDeviceSeries) {
  const std::string supplier = contact("Acme Ltd");
  // Every call makes another bill, so calling it just to use up a number is enough.
  const auto number = [&] { return created(bill_input(supplier, {line(1'000)}))["number"]; };
  EXPECT_EQ(number(), "BILL-0001");
  // The counter holds the last number given, under a key that ends in the device series; without a
  // series the key ends at the colon.
  EXPECT_EQ(*get_meta_value(books(), "bill_seq:"), "1");
  number();
  number();
  // BILL-0001 to 0003 are taken (as an import leaves them) and the counter is gone.
  exec("DELETE FROM meta WHERE key='bill_seq:'");
  // With no counter the search starts again at 1 and steps past the three numbers in use.
  EXPECT_EQ(number(), "BILL-0004");
  // Four digits are the least width, not a limit: the number after 9999 simply grows longer.
  ASSERT_TRUE(set_meta_value(books(), "bill_seq:", "9999"));
  EXPECT_EQ(number(), "BILL-10000");

  // Once the sync state names series B, numbers carry the letter and count from 1 under a key of
  // their own.
  ASSERT_TRUE(set_meta_value(books(), "sync.state",
                             R"({"v":1,"spaceId":"s","businessId":"duka2024","node":"ab12cd34",)"
                             R"("series":"B","cursor":0})"));
  EXPECT_EQ(number(), "BILL-B-0001");
  EXPECT_EQ(*get_meta_value(books(), "bill_seq:B"), "1");

  // A counter must be plain digits within 32 bits. 4294967296 is one too many, and a sign or an
  // empty text is refused as well, rather than being read as some number and giving out a wrong
  // one.
  for (const char* unreadable : {"abc", "-1", "4294967296", "+3", ""}) {
    ASSERT_TRUE(set_meta_value(books(), "bill_seq:B", unreadable));
    const auto refused = create(bill_input(supplier, {line(1'000)}));
    ASSERT_FALSE(refused) << unreadable;
    EXPECT_EQ(refused.error().code, "STORAGE_ERROR") << unreadable;
  }
  // This is the largest 32-bit value. It can be read, but there is no next number after it.
  ASSERT_TRUE(set_meta_value(books(), "bill_seq:B", "4294967295"));
  EXPECT_EQ(create(bill_input(supplier, {line(1'000)})).error().code, "STORAGE_ERROR");
  // Six calls to `number` succeeded; the refused ones left no bill.
  EXPECT_EQ(count("SELECT COUNT(*) FROM bills"), 6);

  // Orders count in a series of their own.
  EXPECT_EQ(*next_purchase_number(books(), PurchaseNumberKind::PurchaseOrder), "PO-B-0001");
  // The order took number 1 although the bill counter of the same series is at its end.
  EXPECT_EQ(*get_meta_value(books(), "purchase_order_seq:B"), "1");
}

TEST_F(BillsTest, CreationRefusesBeforeWritingAnything) {
  const std::string supplier = contact("Acme Ltd");
  // Takes an account code and puts that account's id on the line.
  const auto on_account = [&](std::string_view code) {
    core::Json one = line(1'000);
    one["accountId"] = account(code);
    return bill_input(supplier, {one});
  };
  const auto with = [&](std::string_view key, core::Json value) {
    core::Json input = bill_input(supplier, {line(1'000)});
    input[std::string(key)] = std::move(value);
    return input;
  };
  // A null value removes the key instead of storing null, which is how the case without an account
  // is built. `with` above does store null, as the null dims case needs.
  const auto line_with = [&](std::string_view key, core::Json value) {
    core::Json one = line(1'000);
    if (value.is_null()) {
      one.erase(std::string(key));
    } else {
      one[std::string(key)] = std::move(value);
    }
    return bill_input(supplier, {one});
  };
  // The default line does not use 6200, since bills with it are still created at the end of this
  // test. Just the archived account case meets this change.
  exec("UPDATE accounts SET archived=1 WHERE code='6200'");
  // One byte over the 4,096 that are allowed.
  const std::string too_long(4'097, 'x');
  struct Case {
    const char* name;
    core::Json input;
    const char* error;
  };
  // Each input breaks one rule except where the order of checks is the point, so the message tells
  // which check answered. The stock item case keeps a valid account and still fails, because the
  // item is looked up too.
  const std::vector<Case> cases = {
      {"unknown supplier", bill_input("c-missing", {line(1'000)}), "Contact not found"},
      {"bank account", on_account("1020"), "Choose an expense, stock or asset account"},
      {"cash account", on_account("1000"), "Choose an expense, stock or asset account"},
      {"receivables", on_account("1100"), "Choose an expense, stock or asset account"},
      {"VAT input", on_account("1300"), "Choose an expense, stock or asset account"},
      {"income account", on_account("4000"), "Choose an expense, stock or asset account"},
      {"payables", on_account("2000"), "Choose an expense, stock or asset account"},
      {"archived account", on_account("6200"), "This account is archived"},
      {"unknown account", line_with("accountId", "a-missing"), "Account not found"},
      {"no account", line_with("accountId", nullptr),
       "Choose an account or stock item for every line"},
      {"stock item", line_with("itemId", "i-1"), "Stock item not found"},
      {"line dimension not in the list", line_with("dims", {{"projectId", "p-1"}}),
       "Choose each branch, department and project from its own list"},
      {"blank line dimension", line_with("dims", {{"projectId", "  "}}), "Enter a dimension id"},
      {"bill dimension with a control character", with("dims", {{"branchId", "b\n1"}}),
       "Identifier must contain 1 to 256 printable characters"},
      {"bill dimension not in the list", with("dims", {{"branchId", "b-1"}}),
       "Choose each branch, department and project from its own list"},
      {"no lines", bill_input(supplier, core::Json::array()),
       "Enter between 1 and 1,000 purchase lines"},
      {"nothing to pay", bill_input(supplier, {line(0)}),
       "The bill total must be greater than zero"},
      {"notes of 4,097 bytes", with("notes", too_long),
       "This text is too long. Shorten it and try again."},
      {"supplier number of 4,097 bytes", with("supplierNumber", too_long),
       "This text is too long. Shorten it and try again."},
      {"long notes on a bill of nothing",
       [&] {
         // Two rules are broken here, and the text length has to be reported before the empty
         // total.
         core::Json input = bill_input(supplier, {line(0)});
         input["notes"] = too_long;
         return input;
       }(),
       "This text is too long. Shorten it and try again."},
      {"unknown key", with("paid", true), core::kCheckFields.data()},
      {"null dims", with("dims", nullptr), core::kCheckFields.data()},
      {"bad issue date", with("issueDate", "2024-02-30"),
       "Enter a valid date in YYYY-MM-DD format"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.input), c.error) << c.name;
  // Neither a bill nor a number counter may remain: a refused draft must not use up a number.
  EXPECT_EQ(count("SELECT COUNT(*) FROM bills"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM meta WHERE key LIKE 'bill_seq:%'"), 0);

  // Mobile money and fixed assets are purchase accounts; 4,096 bytes fit.
  EXPECT_EQ(error_of(on_account("1030")), "created");
  // Fixed assets pass because they are an asset account whose role is not money, receivables or
  // input VAT.
  EXPECT_EQ(error_of(on_account("1500")), "created");
  EXPECT_EQ(error_of(with("notes", std::string(4'096, 'x'))), "created");
}

TEST_F(BillsTest, TheStatusOfAPostedBillIsDerivedFromTheJournalAndPayments) {
  const core::Json bill = created(bill_input(contact("Acme Ltd"), {line(5'000, 0)}));
  const std::string id = bill["id"].get<std::string>();
  EXPECT_EQ(bill["status"], "draft");
  // Reads the bill again on each call and joins status, paid and outstanding into one text.
  const auto status = [&] {
    const core::Json read = this->bill(id);
    return read["status"].get<std::string>() + " " + read["amountPaid"].dump() + " " +
           read["outstanding"].dump();
  };
  // Before there is an entry, the stored status is what the reader answers.
  for (const char* held : {"pending_approval", "approved"}) {
    exec(std::string("UPDATE bills SET status='") + held + "'");
    EXPECT_EQ(status(), std::string(held) + " 0 5000");
  }
  const std::string entry = stand_bill_posted(bill);
  EXPECT_EQ(status(), "open 0 5000");
  const std::string first = stand_bill_payment(bill, 2'000, "p-1");
  EXPECT_EQ(status(), "partially_paid 2000 3000");
  // Reversing the payment's entry takes the 2,000 out again, and the bill goes back to open
  // without being written.
  ASSERT_TRUE(reverse_entry(books(), first, std::nullopt));
  EXPECT_EQ(status(), "open 0 5000");
  stand_bill_payment(bill, 5'000, "p-2");
  EXPECT_EQ(status(), "paid 5000 0");
  // One unit too much keeps the bill paid and leaves the outstanding amount at -1; it is not cut
  // off at zero.
  stand_bill_payment(bill, 1, "p-3");
  EXPECT_EQ(status(), "paid 5001 -1");
  // The reversal of the bill's own entry outranks the payments: the status is void although 5,001
  // still counts as paid.
  ASSERT_TRUE(reverse_entry(books(), entry, std::nullopt));
  EXPECT_EQ(status(), "void 5001 -1");
  // Reading wrote nothing back.
  EXPECT_EQ(rows_text("SELECT status AS a FROM bills"), "open");
}

TEST_F(BillsTest, APostedBillsDetailsAndLinesAreKept) {
  const core::Json bill = created(bill_input(contact("Acme Ltd"), {line(5'000)}));
  const std::string id = bill["id"].get<std::string>();
  stand_bill_posted(bill);
  // These statements go straight to the database, past the checks in the calls, so the refusal
  // comes from the tables themselves.
  for (const char* sql :
       {"UPDATE bills SET total=1", "UPDATE bills SET issue_date='2024-03-01'", "DELETE FROM bills",
        "UPDATE bill_lines SET net=1", "DELETE FROM bill_lines"}) {
    const auto refused = sql_execute(db(), sql);
    ASSERT_FALSE(refused) << sql;
    EXPECT_EQ(refused.error(), core::record_kept()) << sql;
  }
  // The call refuses earlier and with its own message, because the bill is no longer a draft.
  EXPECT_EQ(error_of_call("updateDraftBill", {core::Json(id), bill["input"]}),
            "INVALID_INPUT: Only a draft can be edited. Replace an open bill with a recorded "
            "reversal");
  // What the reader and the void need to write stays open.
  EXPECT_TRUE(
      sql_execute(db(), "UPDATE bills SET status='void',void_reason='Typo' WHERE id=?", {id}));
}

TEST_F(BillsTest, EditingADraftChecksAsCreationDoes) {
  const std::string supplier = contact("Acme Ltd", "supplier", 14);
  core::Json input = bill_input(supplier, {line(1'000)});
  input["externalRef"] = "inv-1";
  const core::Json bill = created(input);
  // Always sends the first bill's id, with whatever input is passed.
  const auto update = [&](const core::Json& changed) {
    return dispatch(books(), "updateDraftBill", std::vector<core::Json>{bill["id"], changed});
  };
  core::Json changed = bill_input(supplier, {line(2'000), line(500, 0)});
  // Editing is held to the same text limit as creation.
  changed["notes"] = std::string(4'097, 'x');
  EXPECT_EQ(update(changed).error().message, "This text is too long. Shorten it and try again.");
  changed.erase("notes");
  // The other reference is ignored, not refused: the row below still has inv-1.
  changed["externalRef"] = "other";
  const auto updated = update(changed);
  ASSERT_TRUE(updated) << updated.error().message;
  EXPECT_EQ((*updated)["number"], bill["number"]);
  // 2,000 plus 320 VAT, and 500 at no VAT, make 2,820.
  EXPECT_EQ((*updated)["total"], 2'820);
  // No due date was sent, so it is worked out again: 1 February plus the supplier's 14 days.
  EXPECT_EQ((*updated)["input"]["dueDate"], "2024-02-15");
  EXPECT_EQ(rows_text("SELECT external_ref AS a,total AS b FROM bills"), "inv-1 2820");
  EXPECT_EQ(update(bill_input(supplier, {line(0)})).error().message,
            "The bill total must be greater than zero");
  EXPECT_EQ(error_of_call("updateDraftBill", {core::Json("b-missing"), changed}),
            "INVALID_INPUT: Bill not found");
}

TEST_F(BillsTest, SupplierTermsAreKeptOnTheContact) {
  const std::string supplier = contact("Acme Ltd");
  EXPECT_EQ(*call("supplierTerms", "[\"" + supplier + "\"]"), 0);
  struct Case {
    core::Json days;
    const char* answer;
  };
  // 3,650 is the last value accepted. Too many days has its own message, while a negative or
  // fractional number fails as a malformed field.
  const std::vector<Case> cases = {
      {3'650, "done"},
      {3'651, "INVALID_INPUT: Payment terms must be at most 3,650 days"},
      {-1,
       "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor "
       "units greater than zero where required."},
      {1.5,
       "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor "
       "units greater than zero where required."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of_call("setSupplierTerms", {core::Json(supplier), c.days}), c.answer)
        << c.days.dump();
  }
  // The three refusals after the first case left its value in place.
  EXPECT_EQ(*call("supplierTerms", "[\"" + supplier + "\"]"), 3'650);
  EXPECT_EQ(error_of_call("setSupplierTerms", {core::Json("c-missing"), 10}),
            "INVALID_INPUT: Contact not found");
  EXPECT_EQ(error_of_call("supplierTerms", {core::Json("c-missing")}),
            "INVALID_INPUT: Contact not found");
}

TEST_F(BillsTest, SuppliersAreFoundByNameOrMade) {
  // Two contacts differ in name by case alone. The customer made first is the one the search is
  // expected to find.
  const std::string acme = contact("Acme Ltd", "customer");
  contact("ACME LTD", "supplier");
  // Gives the id and kind of the supplier found, "none" when there was nothing to look for, or the
  // error.
  const auto found = [&](std::optional<std::string_view> id, std::optional<std::string_view> name) {
    const auto supplier = find_or_create_supplier(books(), id, name);
    if (!supplier) return "error: " + supplier.error().message;
    if (!*supplier) return std::string("none");
    return (*supplier)->id + " " + std::string(contact_kind_word((*supplier)->kind));
  };
  // The name matches without regard to case or the trailing space, and the customer becomes
  // "both", so it can be billed as a supplier without losing its sales side.
  EXPECT_EQ(found(std::nullopt, "ACME ltd "), acme + " both");
  EXPECT_EQ(rows_text("SELECT kind AS a FROM contacts WHERE id=?", {acme}), "both");
  EXPECT_EQ(found(std::nullopt, std::nullopt), "none");
  EXPECT_EQ(found(std::nullopt, "  "), "error: Enter the supplier's name");
  EXPECT_EQ(found(std::nullopt, std::string(257, 'x')),
            "error: This text is too long. Shorten it and try again.");
  // An id that is not found is an error even with a usable name beside it; the name is no
  // fallback.
  EXPECT_EQ(found("c-missing", "Acme Ltd"), "error: Contact not found");
  const std::string made = found(std::nullopt, " Jua Kali Works ");
  EXPECT_EQ(rows_text("SELECT name AS a,kind AS b,payment_terms_days AS c FROM contacts "
                      "WHERE name LIKE 'Jua%'"),
            "Jua Kali Works supplier 0");
  // The contact made a moment ago is found again, so the name does not produce a second one.
  EXPECT_EQ(found(std::nullopt, "jua kali works"), made);
  EXPECT_EQ(count("SELECT COUNT(*) FROM contacts"), 3);
}

TEST_F(BillsTest, ListBillsKeepsToIssueDatesAndTheActorsBranches) {
  const std::string supplier = contact("Acme Ltd");
  const std::string town = branch("TOWN");
  const std::string mall = branch("MALL");
  // Issue and due dates are set apart on purpose, because the list filters on one and sorts by the
  // other.
  const auto make = [&](std::string_view issued, std::string_view due,
                        const std::string& branch_id) {
    core::Json input = bill_input(supplier, {line(1'000)});
    input["issueDate"] = issued;
    input["dueDate"] = due;
    input["dims"] = {{"branchId", branch_id}};
    return created(input)["number"].get<std::string>();
  };
  const std::string early = make("2024-01-10", "2024-03-01", town);
  const std::string late = make("2024-02-10", "2024-02-20", mall);
  const std::string middle = make("2024-01-20", "2024-02-20", town);
  const auto numbers = [&](std::string_view args) {
    const auto list = call("listBills", args);
    EXPECT_TRUE(list) << list.error().message;
    std::string text;
    for (const core::Json& bill : *list) text += bill["number"].get<std::string>() + " ";
    return text;
  };
  // By due date, then number.
  EXPECT_EQ(numbers("[]"), late + " " + middle + " " + early + " ");
  // The end date is included and refers to the issue date: the bill issued on 20 January stays,
  // the one of 10 February drops out.
  EXPECT_EQ(numbers(R"([{"to": "2024-01-20", "today": "2030-01-01"}])"),
            middle + " " + early + " ");
  // The start date is included as well.
  EXPECT_EQ(numbers(R"([{"from": "2024-01-20"}])"), late + " " + middle + " ");
  // A first page is the list's first bills, within its dates.
  EXPECT_EQ(numbers(R"([{"limit": 2}])"), late + " " + middle + " ");
  EXPECT_EQ(numbers(R"([{"limit": 5}])"), late + " " + middle + " " + early + " ");
  // Zero is a valid limit that gives an empty list; it does not mean unlimited.
  EXPECT_EQ(numbers(R"([{"limit": 0}])"), "");
  // The dates apply before the limit. Cutting first would leave the February bill, which the end
  // date then removes.
  EXPECT_EQ(numbers(R"([{"to": "2024-01-20", "limit": 1}])"), middle + " ");
  for (const std::string_view bad : {R"([{"limit": -1}])", R"([{"limit": "2"}])"}) {
    EXPECT_FALSE(call("listBills", bad)) << bad;
  }
  // ... and counts only the bills of the actor's branches.
  books().session_actor = test_support::member_actor({"purchases.view"}, std::vector{town});
  // The mall's bill comes first in the full list, so a limit counted before the branch filter
  // would give this member an empty page.
  EXPECT_EQ(numbers(R"([{"limit": 1}])"), middle + " ");
  books().session_actor = test_support::member_actor({"purchases.view"}, std::vector{mall});
  EXPECT_EQ(numbers("[null]"), late + " ");
  EXPECT_FALSE(call("listBills", R"([{"from": "2024-13-01"}])"));
}

TEST_F(BillsTest, ABranchMemberDraftsBillsInTheirOwnBranch) {
  const std::string supplier = contact("Acme Ltd");
  const std::string town = branch("TOWN");
  const std::string mall = branch("MALL");
  books().session_actor =
      test_support::member_actor({"purchases.edit", "purchases.view"}, std::vector{mall});
  // The input names no branch, and the member's single branch is filled in.
  EXPECT_EQ(created(bill_input(supplier, {line(1'000)}))["input"]["dims"]["branchId"], mall);
  core::Json elsewhere = bill_input(supplier, {line(1'000)});
  elsewhere["dims"] = {{"branchId", town}};
  const auto refused = create(elsewhere);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "BRANCH_FORBIDDEN");
  core::Json line_elsewhere = bill_input(supplier, {line(1'000)});
  // The bill itself would take the member's branch; it is the branch on the line that is refused.
  line_elsewhere["lines"][0]["dims"] = {{"branchId", town}};
  EXPECT_EQ(create(line_elsewhere).error().code, "BRANCH_FORBIDDEN");
  EXPECT_EQ(count("SELECT COUNT(*) FROM bills"), 1);
}

}  // namespace
}  // namespace tavoro::db
