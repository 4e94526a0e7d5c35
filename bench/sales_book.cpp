// Making the documents of the sales, purchases and bank screens' benchmark book
// through the engine entry, as the screens would make them one by one: slower
// than writing rows, but every invoice, bill, payment and statement line is
// exactly what the engine writes, postings included.
#include "sales_book.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "bench_books.hpp"
#include "core/dates.hpp"
#include "report_book.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// The documents fall in the book's last year, up to the days before its end.
constexpr std::string_view kFirstDocumentDay = "2025-01-01";
// Day offsets run from 0 to 349 at most, so the last document falls no later than 2025-12-16. Due
// dates add kTermsDays and may reach 2026-01-15.
constexpr std::int64_t kDocumentDays = 350;
constexpr std::int64_t kTermsDays = 30;
// Of every ten invoices and bills, this many are paid when issued.
constexpr std::int64_t kPaidInTen = 6;
constexpr std::int64_t kVatBps = 1'600;
// Draft payment runs over the unpaid bills, so the runs' list has a page to draw.
constexpr std::int64_t kPaymentRuns = 40;
// Together the runs need 40 x 25 = 1,000 unpaid bills. Four bills in ten stay unpaid, so
// kSalesBookBills must be at least 2,500, or add_payment_runs aborts. Raising either figure raises
// that floor.
constexpr std::int64_t kBillsPerRun = 25;

// The accounts the documents post to, beside the report book's chart (whose
// codes run from 10000 to 50349): its own cash, till and bank keep the payments.
struct DocumentAccount {
  std::string_view code;
  std::string_view name;
  std::string_view type;
  std::string_view role;
};
// Every code lies above the report chart's highest, so none clashes with an account already in the
// book. An account added here must keep to that.
constexpr std::array<DocumentAccount, 5> kDocumentAccounts{{
    {"61000", "Trade receivables", "asset", "receivables"},
    {"61100", "VAT input", "asset", "vatInput"},
    {"62000", "Trade payables", "liability", "payables"},
    {"62100", "VAT output", "liability", "vatOutput"},
    {"64000", "Sales of goods", "income", "sales"},
}};
// From the report book's chart: "Cash 0", "Bank 1", "M-PESA Till 2", "Rent 0".
constexpr std::string_view kCashCode = "10000";
// Invoices are paid into the till and bills from cash. The bank is kept for the payment runs, the
// statement and the reconciliation.
constexpr std::string_view kBankCode = "10001";
constexpr std::string_view kTillCode = "10002";
constexpr std::string_view kCostCode = "50000";

// A multiplicative hash, so amounts spread without a generator's state.
std::int64_t spread(std::int64_t n, std::int64_t bound) {
  // Adding one keeps the first item from hashing to zero. The product is unsigned, so a large one
  // wraps instead of overflowing, and the result lies in 0..bound-1; bound must be above zero. For
  // example, spread(7, 450'000) is 8 x 2,654,435,761 modulo 450,000 = 436,088.
  const std::uint64_t mixed = static_cast<std::uint64_t>(n + 1) * 2'654'435'761ULL;
  return static_cast<std::int64_t>(mixed % static_cast<std::uint64_t>(bound));
}

// Spreads `count` documents evenly over the document days, in date order, for n from 0 to count-1.
// The product is taken before the division, since n / count alone would be 0. For payment run 1 of
// 40 with 30 days added: 350 / 40 = 8, plus 30 is 38 days, giving 2025-02-08.
std::string document_day(std::int64_t n, std::int64_t count, std::int64_t later = 0) {
  auto day = core::add_days(kFirstDocumentDay, n * kDocumentDays / count + later);
  if (!day) std::abort();
  return std::move(*day);
}

// The number at the end keeps names apart once the twelve first words repeat: the thirteenth party
// takes the first word again but ends in 13.
std::string party_name(std::string_view trade, std::int64_t n) {
  static constexpr std::array<std::string_view, 12> kNames = {
      "Wanjiru", "Kamau",  "Achieng", "Otieno", "Njeri",  "Mutua",
      "Akinyi",  "Kiprop", "Wambui",  "Omondi", "Chebet", "Mwangi"};
  return std::string(kNames[static_cast<std::size_t>(n) % kNames.size()]) + " " +
         std::string(trade) + " " + std::to_string(n + 1);
}

// Builds the object member by member, because the JSON library's own braces choose between array
// and object by the look of their contents. An empty list still gives an object, and a repeated
// key keeps its last value. Values are copied, even those moved into the list.
Json object_of(std::initializer_list<std::pair<std::string_view, Json>> members) {
  Json object = Json::object();
  for (const auto& [key, value] : members) object[std::string(key)] = value;
  return object;
}

// Takes the id from a reply of the engine. A reply without a text id stops the program here,
// before an empty id can get into later documents.
std::string id_of(const Json& reply) {
  if (!reply.is_object() || !reply.contains("id") || !reply["id"].is_string()) std::abort();
  return reply["id"].get<std::string>();
}

void add_accounts(BooksContext& books) {
  for (const DocumentAccount& account : kDocumentAccounts) {
    bench_call(books, "createAccount",
               {object_of({{"code", std::string(account.code)},
                           {"name", std::string(account.name)},
                           {"type", std::string(account.type)},
                           {"role", std::string(account.role)}})});
  }
}

// Returns the ids in the order made, which add_invoices and add_bills index by document number.
std::vector<std::string> add_contacts(BooksContext& books, std::string_view kind,
                                      std::string_view trade, std::int64_t count) {
  std::vector<std::string> ids;
  for (std::int64_t n = 0; n < count; ++n) {
    char phone[32];
    // Gives ten digits while n stays below 100,000,000: contact 41 gets 0700000041. Customers and
    // suppliers both count from 0, so the first of each share a number.
    std::snprintf(phone, sizeof phone, "07%08lld", static_cast<long long>(n));
    ids.push_back(id_of(bench_call(books, "upsertContact",
                                   {object_of({{"kind", std::string(kind)},
                                               {"name", party_name(trade, n)},
                                               {"phone", std::string(phone)},
                                               {"paymentTermsDays", kTermsDays}})})));
  }
  return ids;
}

// Depends on the number alone: 0 to 5 in each ten are paid, 6 to 9 are not. Paid and unpaid
// documents are thus mixed evenly over the year, and the same ones are paid each time.
bool paid_when_issued(std::int64_t n) {
  return n % 10 < kPaidInTen;
}

// Two lines: goods with VAT and a VAT-free delivery.
Json invoice_lines(std::int64_t n) {
  Json lines = Json::array();
  // Quantity is 1 to 20 and the unit price 50,000 to 499,999 minor units. Invoice 0 has 2 at
  // 50,000 + 436,088 = 486,088. The price hashes n + 7 so that it does not draw on the same hash
  // as the quantity.
  lines.push_back(object_of({{"description", "Maize flour 90kg"},
                             {"quantity", 1 + spread(n, 20)},
                             {"unitPrice", 50'000 + spread(n + 7, 450'000)},
                             {"taxRateBps", kVatBps}}));
  lines.push_back(object_of(
      {{"description", "Delivery"}, {"quantity", 1}, {"unitPrice", 50'000}, {"taxRateBps", 0}}));
  return lines;
}

// Takes the customers in turn, so the list must not be empty, and returns how many invoices were
// paid, which check_read_back later compares with the engine's own answer.
std::int64_t add_invoices(BooksContext& books, const std::vector<std::string>& customers,
                          const std::string& till) {
  std::int64_t paid = 0;
  for (std::int64_t n = 0; n < kSalesBookInvoices; ++n) {
    Json input =
        object_of({{"contactId", customers[static_cast<std::size_t>(n) % customers.size()]},
                   {"issueDate", document_day(n, kSalesBookInvoices)},
                   {"dueDate", document_day(n, kSalesBookInvoices, kTermsDays)},
                   {"lines", invoice_lines(n)}});
    // Payment goes in with the invoice itself, in one call, unlike a bill's, which is recorded
    // separately after issue.
    if (paid_when_issued(n)) {
      input["paidNow"] = object_of({{"moneyAccountId", till}});
      ++paid;
    }
    bench_call(books, "createInvoice", {std::move(input)});
  }
  return paid;
}

// A bill waiting for a payment run. The total stays as the JSON the engine replied, so it goes
// back unchanged as the amount to pay.
struct UnpaidBill {
  std::string id;
  Json total;
};

// Each bill is created, then issued, then either paid from cash on its issue day or added to
// `unpaid`, in issue order, for add_payment_runs. Returns the number paid.
std::int64_t add_bills(BooksContext& books, const std::vector<std::string>& suppliers,
                       const std::string& cost, const std::string& cash,
                       std::vector<UnpaidBill>& unpaid) {
  std::int64_t paid = 0;
  for (std::int64_t n = 0; n < kSalesBookBills; ++n) {
    const std::string& supplier = suppliers[static_cast<std::size_t>(n) % suppliers.size()];
    const std::string day = document_day(n, kSalesBookBills);
    Json lines = Json::array();
    // Quantity is 1 to 5 and the unit price 20,000 to 999,999. Bill 0 has 2 at 20,000 + 423,044 =
    // 443,044.
    lines.push_back(object_of({{"accountId", cost},
                               {"description", "Stock and services"},
                               {"quantity", 1 + spread(n, 5)},
                               {"unitPrice", 20'000 + spread(n + 3, 980'000)},
                               {"taxClass", "standard"},
                               {"taxRateBps", kVatBps}}));
    Json input = object_of({{"contactId", supplier},
                            {"supplierNumber", "SUP-" + std::to_string(n + 1)},
                            {"issueDate", day},
                            {"dueDate", document_day(n, kSalesBookBills, kTermsDays)},
                            {"lines", std::move(lines)}});
    const Json bill = bench_call(books, "createBill", {std::move(input)});
    const std::string id = id_of(bill);
    const Json issued = bench_call(books, "issueBill", {Json(id)});
    // The total in the issue reply is preferred, and the one from createBill is used when that
    // reply has none. The engine's figure is used instead of one worked out here, so that VAT and
    // rounding match and the bill is paid in full.
    const Json total = issued.contains("total") ? issued["total"] : bill["total"];
    if (!paid_when_issued(n)) {
      unpaid.push_back({id, total});
      continue;
    }
    Json allocations = Json::array();
    // The whole payment is allocated to this one bill, so the allocation and the payment carry the
    // same amount.
    allocations.push_back(object_of({{"billId", id}, {"amount", total}}));
    bench_call(books, "recordBillPayment",
               {object_of({{"contactId", supplier},
                           {"date", day},
                           {"moneyAccountId", cash},
                           {"amount", total},
                           {"allocations", std::move(allocations)}})});
    ++paid;
  }
  return paid;
}

// Each run takes the next bills in the order they were issued, paid in full from the bank.
void add_payment_runs(BooksContext& books, const std::vector<UnpaidBill>& unpaid,
                      const std::string& bank) {
  bench_call(books, "setModuleEnabled", {Json("payment_runs"), Json(true)});
  // Guards the indexing below, whose highest index is 39 x 25 + 24 = 999. Unpaid bills past the
  // first 1,000 are left out of every run.
  if (static_cast<std::int64_t>(unpaid.size()) < kPaymentRuns * kBillsPerRun) std::abort();
  for (std::int64_t run = 0; run < kPaymentRuns; ++run) {
    Json lines = Json::array();
    for (std::int64_t k = 0; k < kBillsPerRun; ++k) {
      // Run 0 takes bills 0 to 24, run 1 takes 25 to 49, and so on, so no bill is in two runs.
      const UnpaidBill& bill = unpaid[static_cast<std::size_t>(run * kBillsPerRun + k)];
      lines.push_back(object_of({{"billId", bill.id}, {"amount", bill.total}}));
    }
    // The runs stay drafts: their bills are not in paid_bills, and check_read_back would abort if
    // the engine counted them as paid. Payment dates run from 2025-01-31 to 2026-01-07.
    bench_call(books, "createPaymentRun",
               {object_of({{"moneyAccountId", bank},
                           {"paymentDate", document_day(run, kPaymentRuns, kTermsDays)},
                           {"lines", std::move(lines)}})});
  }
}

// Money in and out of the bank account over the year, each line its own; the
// statement's closing balance, from an opening balance of nothing.
std::int64_t import_statement(BooksContext& books, const std::string& bank) {
  Json lines = Json::array();
  std::int64_t balance = 0;
  for (std::int64_t n = 0; n < kSalesBookStatementLines; ++n) {
    // Magnitudes lie between 10,000 and 2,509,999, so no line is zero. The hash's multiplier
    // shares no factor with 2,500,000, so amounts do not repeat within that many lines.
    const std::int64_t magnitude = 10'000 + spread(n + 11, 2'500'000);
    balance += n % 3 == 0 ? magnitude : -magnitude;
    lines.push_back(object_of({{"date", document_day(n, kSalesBookStatementLines)},
                               {"description", (n % 3 == 0 ? "Cheque deposit " : "Transfer ") +
                                                   std::to_string(100'000 + n)},
                               {"amount", n % 3 == 0 ? magnitude : -magnitude},
                               {"reference", "KCB" + std::to_string(700'000 + n)},
                               {"source", "bank.csv"}}));
  }
  // All lines go in as one statement. Its period ends on the day of the last line, which is the
  // latest because document_day never goes back.
  bench_call(books, "importStatement",
             {object_of({{"lines", std::move(lines)},
                         {"moneyAccountId", bank},
                         {"sourceFileName", "kcb-2025.csv"},
                         {"periodStart", std::string(kFirstDocumentDay)},
                         {"periodEnd",
                          document_day(kSalesBookStatementLines - 1, kSalesBookStatementLines)}})});
  return balance;
}

// A reconciliation of the bank account as at the book's last day, begun and not
// one line of it cleared, so the screen opens on every line still to tick.
std::string begin_reconciliation(BooksContext& books, const std::string& bank,
                                 std::int64_t statement_balance) {
  return id_of(bench_call(books, "saveReconciliation",
                          {object_of({{"moneyAccountId", bank},
                                      {"asAt", std::string(kReportBookLastDay)},
                                      {"statementBalance", statement_balance}})}));
}

// Insists on an array, because size() of an object would count its members and that of a null
// would be 0, either of which could pass for a number of items.
std::int64_t listed(BooksContext& books, std::string_view method, Json argument) {
  const Json list = bench_call(books, method, {std::move(argument)});
  if (!list.is_array()) std::abort();
  return static_cast<std::int64_t>(list.size());
}

// An item without the member is passed over, not treated as an error, so a changed reply shows up
// as a count too low.
std::int64_t count_where(const Json& list, std::string_view member, std::string_view value) {
  std::int64_t count = 0;
  for (const Json& item : list) {
    if (item.contains(std::string(member)) && item[std::string(member)] == value) ++count;
  }
  return count;
}

// What the lists answer must be what was made, or the figures measure another book.
void check_read_back(BooksContext& books, const SalesBookSize& size) {
  const Json invoices = bench_call(books, "listInvoices", {Json(nullptr)});
  const Json bills = bench_call(books, "listBills", {Json(nullptr)});
  // Equality means the book held no such documents before and that each list comes back whole: one
  // cut to a page would stop the run. Contacts need only reach the number made, which leaves room
  // for others in the book.
  const bool whole =
      static_cast<std::int64_t>(invoices.size()) == size.invoices &&
      count_where(invoices, "status", "paid") == size.paid_invoices &&
      static_cast<std::int64_t>(bills.size()) == size.bills &&
      count_where(bills, "status", "paid") == size.paid_bills &&
      listed(books, "listPaymentRuns", Json(nullptr)) == size.payment_runs &&
      listed(books, "listContacts", object_of({{"kind", "customer"}})) >= size.customers &&
      listed(books, "listContacts", object_of({{"kind", "supplier"}})) >= size.suppliers &&
      listed(books, "listStatementLines", Json(nullptr)) == size.statement_lines;
  if (!whole) {
    std::fprintf(stderr, "sales book: the engine's lists do not answer the documents made\n");
    std::abort();
  }
}

}  // namespace

// Opens the book with a clock that stands still and ids that count up, so the same calls in the
// same order get the same ids. The count starts again at each opening, so adding records through a
// second opening would hand out doc-0000001 once more.
BooksContext open_sales_book(const std::string& path) {
  // Shared so that copies of the id function go on counting from one number.
  auto ids = std::make_shared<std::int64_t>(0);
  auto books = open_books_file(
      path, [] { return std::string(kSalesBookNow); },
      [ids] {
        char text[32];
        std::snprintf(text, sizeof text, "doc-%07lld", static_cast<long long>(++*ids));
        return std::string(text);
      });
  if (!books) std::abort();
  return std::move(*books);
}

// Order matters: accounts and contacts come before the documents that name them, the bills before
// the runs that pay them, and the statement before the reconciliation that needs its closing
// balance. Ids are counted, so moving a step also changes the ids after it. Meant to run once per
// book, as a second run would create the same account codes again and fail the read-back counts.
SalesBookSize add_sales_documents(BooksContext& books) {
  add_accounts(books);
  SalesBookSize size;
  const std::vector<std::string> customers =
      add_contacts(books, "customer", "Stores", kSalesBookCustomers);
  const std::vector<std::string> suppliers =
      add_contacts(books, "supplier", "Supplies", kSalesBookSuppliers);
  size.customers = kSalesBookCustomers;
  size.suppliers = kSalesBookSuppliers;
  size.reconcile_account_id = bench_account(books, kBankCode);
  size.paid_invoices = add_invoices(books, customers, bench_account(books, kTillCode));
  size.invoices = kSalesBookInvoices;
  // Filled by add_bills and used up by add_payment_runs, which relies on its issue order.
  std::vector<UnpaidBill> unpaid;
  size.paid_bills = add_bills(books, suppliers, bench_account(books, kCostCode),
                              bench_account(books, kCashCode), unpaid);
  size.bills = kSalesBookBills;
  add_payment_runs(books, unpaid, size.reconcile_account_id);
  size.payment_runs = kPaymentRuns;
  const std::int64_t closing = import_statement(books, size.reconcile_account_id);
  size.statement_lines = kSalesBookStatementLines;
  size.reconciliation_id = begin_reconciliation(books, size.reconcile_account_id, closing);
  check_read_back(books, size);
  // Comes last so that the statistics SQLite's planner works from describe the full tables, not
  // the book as it was before the documents.
  exec_or_abort(books, "ANALYZE");
  return size;
}

}  // namespace tavoro::db
