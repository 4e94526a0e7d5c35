// Reading the switch import's one argument strictly, and the content checks
// that refuse a bad input before its write opens.
#include <nlohmann/json.hpp>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/company/books_today.hpp"
#include "db/books/company/module_switches.hpp"
#include "db/switching/switch_input_records.hpp"
#include "db/switching/switch_text.hpp"
#include "db/switching/switching.hpp"

namespace tavoro::db {
namespace {

// Limits are in bytes, not characters: a name of 200 two-byte letters is 400 bytes and too long.
constexpr std::size_t kNameBytes = 256;
constexpr std::size_t kCodeBytes = 64;
constexpr std::size_t kNumberBytes = 64;
constexpr std::size_t kMemoBytes = 512;

// Too long first (as given), then blank after trimming.
core::Status require_filled(std::string_view text, std::size_t limit, std::string_view blank) {
  // Measured before trimming, so 300 spaces given as a name are refused for their length and not
  // as blank.
  TAVORO_TRY(core::check_text_length(text.size(), limit));
  if (trim_white(text).empty()) return std::unexpected(core::invalid_input(blank));
  return {};
}

// The number is checked first because the later refusals quote it to tell the user which document
// is meant.
core::Status check_document(const SwitchDocumentInput& document, std::string_view balances_date) {
  TAVORO_TRY(require_filled(document.number, kNumberBytes, "Each open document needs its number"));
  TAVORO_TRY(require_filled(document.contact, kNameBytes,
                            "Each open document needs a customer or supplier"));
  // Amounts are whole cents, so below 1 means zero or negative. Both must be positive: 0 open out
  // of a total of 5 is refused, and so is 100 open out of a total of 0.
  if (document.outstanding < 1 || document.total < 1) {
    return std::unexpected(core::invalid_input(document.number + " has nothing open"));
  }
  // ISO dates sort as text in calendar order, so a string comparison is enough. A document dated
  // on the balances day itself passes.
  if (document.date > balances_date) {
    return std::unexpected(core::invalid_input(
        document.number + " is dated after the balances. Enter it in Tavoro instead"));
  }
  return {};
}

// Both ends of the range are included. When the balances are for the day before the switch date
// the range is empty, so any history is refused: nothing is both from 2024-02-01 on and up to
// 2024-01-31.
core::Status check_history(const SwitchJournalInput& journal, const SwitchImportInput& input) {
  TAVORO_TRY(core::check_text_length(journal.memo.size(), kMemoBytes));
  if (journal.date < input.switch_date || journal.date > input.balances_date) {
    return std::unexpected(core::invalid_input(
        "History must fall between your first day in Tavoro and the day of the balances"));
  }
  core::Amount sum = 0;
  for (const SwitchJournalLineInput& line : journal.lines) {
    // Every amount is within the safe range, so an overflow of the 64-bit sum
    // cannot come before 2^10 lines; a checked add still refuses it.
    if (__builtin_add_overflow(sum, line.amount, &sum)) {
      return std::unexpected(
          core::invalid_input("The history for " + journal.date + " doesn't balance"));
    }
  }
  // Debits are positive and credits negative, so a journal balances exactly when its lines add up
  // to zero; 100,000 and -99,999 leave 1 and are refused.
  if (sum != 0) {
    return std::unexpected(
        core::invalid_input("The history for " + journal.date + " doesn't balance"));
  }
  return {};
}

}  // namespace

// Settles the shape only: members, types, known words and real dates. The rules between fields are
// left to check_switch_import, which takes the typed result.
core::Result<SwitchImportInput> read_switch_import_input(const core::Json& argument) {
  return core::read_checked_record<SwitchImportInput>(argument);
}

// The first failed rule returns, so the order decides which message the user sees. Dates come
// first because the document and history checks compare against them.
core::Status check_switch_import(BooksContext& books, const SwitchImportInput& input) {
  const std::string& switch_date = input.switch_date;
  const std::string& balances = input.balances_date;
  // For a switch date of 2024-02-01 this is 2024-01-31, the earliest day the balances may have.
  const std::string day_before = TAVORO_TRY(core::add_days(switch_date, -1));
  if (balances < day_before) {
    return std::unexpected(core::invalid_input(
        "The balances must be on or after the day before your first day in Tavoro"));
  }
  const std::string today = TAVORO_TRY(books_today(books));
  if (balances > today) {
    return std::unexpected(core::invalid_input("The balances can't be for a day in the future"));
  }
  if (input.history.empty() && balances != day_before) {
    return std::unexpected(core::invalid_input(
        "Without history, the balances are the day before your first day in Tavoro"));
  }
  // Counted before the row loops, so an oversized list is refused without looking up thousands of
  // accounts. The figure in the message has to be kept in step with kMaxSwitchRows.
  for (const std::size_t count :
       {input.balances.size(), input.contacts.size(), input.invoices.size(), input.bills.size(),
        input.history.size()}) {
    if (count > kMaxSwitchRows) {
      return std::unexpected(
          core::invalid_input("Bring at most 20,000 rows of each kind at a time"));
    }
  }
  if (input.source_company) {
    TAVORO_TRY(core::check_text_length(input.source_company->size(), kNameBytes));
  }
  for (const SwitchBalanceInput& row : input.balances) {
    TAVORO_TRY(
        require_filled(row.source_name, kNameBytes, "Each balance needs the old account's name"));
    TAVORO_TRY(core::check_text_length(row.source_key.size(), kNameBytes));
    if (row.source_code) {
      TAVORO_TRY(core::check_text_length(row.source_code->size(), kCodeBytes));
    }
    // The account is looked up only so that a bad id is refused here; the result is not used.
    TAVORO_TRY(get_active_account(books, row.account_id));
  }
  for (const SwitchContactInput& contact : input.contacts) {
    TAVORO_TRY(require_filled(contact.name, kNameBytes, "Each customer and supplier needs a name"));
  }
  // The list holds pointers because an initializer list of the vectors themselves would copy them.
  for (const auto* list : {&input.invoices, &input.bills}) {
    for (const SwitchDocumentInput& document : *list) {
      TAVORO_TRY(check_document(document, balances));
    }
  }
  for (const SwitchJournalInput& journal : input.history) {
    TAVORO_TRY(check_history(journal, input));
  }
  // A module is asked for only when there are documents that need it, so balances can come across
  // with sales or purchases switched off.
  if (!input.invoices.empty()) TAVORO_TRY(feature_enabled(books, "sales"));
  if (!input.bills.empty()) TAVORO_TRY(feature_enabled(books, "purchases"));
  return {};
}

}  // namespace tavoro::db
