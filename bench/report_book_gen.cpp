// report_book_gen --lines N --out DIR [--documents]
// Makes the report benchmark's book of N journal lines in DIR: the book file,
// the same book as a plain-text journal, and book.env: the sizes, the report
// ranges and the SQLite it was made with, as shell assignments for the script
// that compares programs. With --documents the book then gets the invoices,
// bills, contacts and bank statement the sales, purchases and bank screens'
// benchmarks measure (their postings are not in the plain-text journal).
#include <sqlite3.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "report_book.hpp"
#include "sales_book.hpp"

namespace {

namespace fs = std::filesystem;
using tavoro::db::ReportBookSize;
using tavoro::db::SalesBookSize;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr std::string_view kUsage =
    "usage: report_book_gen --lines N --out DIR [--documents]\n"
    "  writes DIR/books.sqlite3, DIR/book.journal and DIR/book.env; DIR must hold no book yet\n"
    "  --documents also adds the invoices, bills, contacts and bank statement of the\n"
    "  sales, purchases and bank screens' benchmarks\n";

// Zero lines and an empty folder mean "not given": read_count never returns 0, so
// read_command_line can test these defaults to see what is missing.
struct Options {
  std::int64_t lines = 0;
  fs::path out;
  bool documents = false;
};

// Accepts only a text that is a number from end to end. from_chars skips no blanks and takes no
// plus sign, so " 10", "+10" and "10k" are refused, as is a number too large for 64 bits. "-5"
// parses but then falls below the smallest book.
std::optional<std::int64_t> read_count(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (value < tavoro::db::kReportBookMinLines || value > tavoro::db::kReportBookMaxLines) {
    return std::nullopt;
  }
  return value;
}

// Reads flags in any order, stepping over a flag and its value together. Gives nothing for an
// unknown flag, a flag without its value or a count out of range, and main then prints the usage.
std::optional<Options> read_command_line(int argc, char** argv) {
  Options options;
  int values = 0;
  for (int i = 1; i < argc; i += 2) {
    const std::string_view flag = argv[i];
    if (flag == "--documents") {
      options.documents = true;
      --i;
      continue;
    }
    if (i + 1 == argc) return std::nullopt;
    ++values;
    if (flag == "--lines") {
      const auto lines = read_count(argv[i + 1]);
      if (!lines) return std::nullopt;
      options.lines = *lines;
    } else if (flag == "--out") {
      options.out = argv[i + 1];
    } else {
      return std::nullopt;
    }
  }
  if (values != 2 || options.lines == 0 || options.out.empty()) return std::nullopt;
  return options;
}

// The documents' counts, and the account whose statement waits to be reconciled.
std::string documents_env(const SalesBookSize& size) {
  // Starts without a line break because write_env's own text ends with one. Values are written
  // unquoted, so an id must hold no space or other character the shell would act on.
  return "CUSTOMERS=" + std::to_string(size.customers) +
         "\nSUPPLIERS=" + std::to_string(size.suppliers) +
         "\nINVOICES=" + std::to_string(size.invoices) +
         "\nPAID_INVOICES=" + std::to_string(size.paid_invoices) +
         "\nBILLS=" + std::to_string(size.bills) +
         "\nPAID_BILLS=" + std::to_string(size.paid_bills) +
         "\nPAYMENT_RUNS=" + std::to_string(size.payment_runs) +
         "\nSTATEMENT_LINES=" + std::to_string(size.statement_lines) +
         "\nRECONCILE_ACCOUNT=" + size.reconcile_account_id +
         "\nRECONCILIATION=" + size.reconciliation_id + "\n";
}

// `more` is appended as it stands: documents_env's lines, or nothing when no documents were asked
// for.
bool write_env(const fs::path& file, const ReportBookSize& size, const std::string& more) {
  using namespace tavoro::db;
  const std::string text = "LINES=" + std::to_string(size.lines) +
                           "\nENTRIES=" + std::to_string(size.entries) +
                           "\nACCOUNTS=" + std::to_string(size.accounts) +
                           "\nFIRST_DAY=" + std::string(kReportBookFirstDay) +
                           "\nLAST_DAY=" + std::string(kReportBookLastDay) +
                           "\nMONTH_FIRST_DAY=" + std::string(kReportMonthFirstDay) +
                           "\nMONTH_LAST_DAY=" + std::string(kReportMonthLastDay) +
                           "\nSQLITE_VERSION=" + sqlite3_libversion() + "\n" + more;
  std::FILE* env = std::fopen(file.c_str(), "w");
  if (env == nullptr) return false;
  const bool written = std::fputs(text.c_str(), env) >= 0;
  // The close comes first in the test so that the file is closed even when the write failed. Its
  // result counts too, since buffered text may reach the disk only then.
  return std::fclose(env) == 0 && written;
}

int generate(const Options& options) {
  std::error_code error;
  fs::create_directories(options.out, error);
  const fs::path book = options.out / tavoro::db::kReportBookFile;
  // A folder that is already there is no error; a book inside it is, because generate_report_book
  // needs an empty one. The test comes before the journal is opened, as opening for writing would
  // empty the journal that belongs to the older book.
  if (error || fs::exists(book)) {
    std::fprintf(stderr, "report_book_gen: %s must be a folder without a book\n",
                 options.out.c_str());
    return kExitFailure;
  }
  const fs::path journal_path = options.out / tavoro::db::kReportJournalFile;
  std::FILE* journal = std::fopen(journal_path.c_str(), "w");
  if (journal == nullptr) {
    std::fprintf(stderr, "report_book_gen: cannot write %s\n", journal_path.c_str());
    return kExitFailure;
  }
  // The semicolon makes this line a comment to the programs that read the journal.
  std::fprintf(journal, "; The report benchmark's book: %lld lines, made by report_book_gen\n\n",
               static_cast<long long>(options.lines));
  // Filled before any documents are added, so the sizes in book.env and in the closing message are
  // those of the report book alone, without the five accounts and the postings that
  // add_sales_documents brings.
  ReportBookSize size;
  {
    // The inner block ends this context before open_sales_book opens the same file with its own
    // clock and ids.
    tavoro::db::BooksContext books = tavoro::db::open_report_book(book.string());
    size = tavoro::db::generate_report_book(books, options.lines, journal);
  }
  std::string documents;
  if (options.documents) {
    tavoro::db::BooksContext books = tavoro::db::open_sales_book(book.string());
    const SalesBookSize made = tavoro::db::add_sales_documents(books);
    documents = documents_env(made);
    std::printf("%lld invoices, %lld bills, %lld statement lines\n",
                static_cast<long long>(made.invoices), static_cast<long long>(made.bills),
                static_cast<long long>(made.statement_lines));
  }
  // book.env comes last and only after the journal has closed without an error, so a failed
  // journal leaves no new book.env beside it.
  if (std::fclose(journal) != 0 || !write_env(options.out / "book.env", size, documents)) {
    std::fprintf(stderr, "report_book_gen: cannot finish writing %s\n", options.out.c_str());
    return kExitFailure;
  }
  std::printf("%lld lines in %lld entries over %lld accounts: %s\n",
              static_cast<long long>(size.lines), static_cast<long long>(size.entries),
              static_cast<long long>(size.accounts), options.out.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = read_command_line(argc, argv);
  if (!options) {
    // fputs needs a terminated text; data() gives one here because kUsage views a whole string
    // literal.
    std::fputs(kUsage.data(), stderr);
    return kExitUsage;
  }
  return generate(*options);
}
