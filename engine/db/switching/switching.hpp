// Bringing a business's books across from the product it kept before: the one
// input the interface sends, its checks, the write that brings contacts, open
// documents, history journals and the opening entry across under content
// hashes (so the same files twice add nothing), the status of past runs, and
// the reconciliation of a run with its printed sign-off sheet.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/arg_record.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

// Whether the invoice came over from the old system, which already handled it.
core::Result<bool> invoice_brought_across(BooksContext& books, std::string_view invoice_id);

// ---- the input ---------------------------------------------------------------

enum class SwitchSystem : std::uint8_t { Quickbooks, QuickbooksDesktop, Sage, Tally, Zoho, Sheet };
inline constexpr std::array<std::string_view, 6> kSwitchSystemWords = {
    "quickbooks", "quickbooksDesktop", "sage", "tally", "zoho", "sheet"};

std::string_view switch_system_word(SwitchSystem system);
std::optional<SwitchSystem> parse_switch_system(std::string_view word);
// The product's name as the notes, memos and the sheet print it.
std::string_view switch_system_name(SwitchSystem system);

enum class SwitchSide : std::uint8_t { Customer, Supplier };
inline constexpr std::array<std::string_view, 2> kSwitchSideWords = {"customer", "supplier"};

struct SwitchBalanceInput {
  std::string source_key;
  std::optional<std::string> source_code;
  std::string source_name;
  std::string account_id;
  core::Amount amount = 0;  // debit positive

  bool operator==(const SwitchBalanceInput&) const = default;
};

struct SwitchContactInput {
  SwitchSide side = SwitchSide::Customer;
  std::string name;
  std::optional<std::string> tax_id;
  std::optional<std::string> email;
  std::optional<std::string> phone;

  bool operator==(const SwitchContactInput&) const = default;
};

struct SwitchDocumentInput {
  std::string number;
  std::string contact;
  std::string date;
  std::optional<std::string> due_date;
  core::Amount total = 0;
  core::Amount outstanding = 0;
  bool credit = false;

  bool operator==(const SwitchDocumentInput&) const = default;
};

struct SwitchJournalLineInput {
  std::string account_id;
  core::Amount amount = 0;

  bool operator==(const SwitchJournalLineInput&) const = default;
};

struct SwitchJournalInput {
  std::string date;
  std::string memo;
  std::vector<SwitchJournalLineInput> lines;

  bool operator==(const SwitchJournalInput&) const = default;
};

struct SwitchImportInput {
  SwitchSystem system = SwitchSystem::Sheet;
  std::string switch_date;
  std::string balances_date;
  bool replace_opening = false;
  std::optional<std::string> source_company;
  std::vector<SwitchBalanceInput> balances;
  std::vector<SwitchContactInput> contacts;
  std::vector<SwitchDocumentInput> invoices;
  std::vector<SwitchDocumentInput> bills;
  std::vector<SwitchJournalInput> history;

  bool operator==(const SwitchImportInput&) const = default;
};

inline constexpr std::size_t kMaxSwitchRows = 20'000;

// The argument of importSwitch after the shared input check; any reading
// failure is INVALID_INPUT with the standard fields sentence.
core::Result<SwitchImportInput> read_switch_import_input(const core::Json& argument);

// The content checks, in order, before anything is written; reads the chart,
// the book's today and the module switches.
core::Status check_switch_import(BooksContext& books, const SwitchImportInput& input);

// ---- applying it -------------------------------------------------------------

struct SwitchCounts {
  std::uint32_t added = 0;
  std::uint32_t already = 0;
  std::uint32_t matched = 0;
  std::uint32_t changed = 0;

  bool operator==(const SwitchCounts&) const = default;
};

struct SwitchImportResult {
  std::optional<std::string> run_id;
  SwitchCounts contacts;
  SwitchCounts invoices;
  SwitchCounts bills;
  SwitchCounts journals;
  std::string opening = "none";  // "none", "posted" or "already"
  std::optional<std::string> opening_entry_id;
  std::uint32_t replaced_opening = 0;

  bool operator==(const SwitchImportResult&) const = default;
};

// Brings the checked input across inside the caller's write; `opening_date` is
// the day before the switch date. The first error ends it and the caller's
// write keeps nothing.
core::Result<SwitchImportResult> apply_switch_import(BooksContext& books,
                                                     const SwitchImportInput& input,
                                                     std::string_view opening_date);

// importSwitch: the checks, then the import in one write transaction.
core::Result<SwitchImportResult> import_switch(BooksContext& books, const SwitchImportInput& input);

// The reply form (members in key order); `declared` keeps the stored order.
core::Json switch_import_result_json(const SwitchImportResult& result, bool declared = false);

// The lower-case hexadecimal SHA-256 of an identity's compact JSON text.
core::Result<std::string> switch_identity_hash(const core::Json& identity);

// The target of the switch record with that hash, if any.
core::Result<std::optional<std::string>> find_switch_record(BooksContext& books,
                                                            std::string_view hash);

// ---- status ------------------------------------------------------------------

struct SwitchRunSummary {
  std::string id;
  SwitchSystem system = SwitchSystem::Sheet;
  std::string switch_date;
  std::string balances_date;
  std::string created_at;
  std::optional<std::string> created_by_name;
  core::Json summary;
};

struct SwitchOpeningEntry {
  std::string entry_id;
  std::string date;
  std::string memo;
  bool brought_across = false;
};

struct SwitchStatus {
  std::string start_date;
  std::optional<std::string> lock_date;
  std::vector<SwitchOpeningEntry> opening;
  std::vector<SwitchRunSummary> runs;
};

// The latest 50 runs, newest first.
core::Result<std::vector<SwitchRunSummary>> list_switch_runs(BooksContext& books);

// The status: the company's start and lock dates, the live opening-balance
// entries in journal order and the latest runs. "No company" without one.
core::Result<SwitchStatus> switch_opening_entries(BooksContext& books);

core::Json switch_status_json(const SwitchStatus& status);

// ---- reconciliation ----------------------------------------------------------

enum class SwitchReconState : std::uint8_t { Matches, TavoroEntries, SourceImbalance, Unexplained };
inline constexpr std::array<std::string_view, 4> kSwitchReconStateWords = {
    "matches", "tavoroEntries", "sourceImbalance", "unexplained"};

struct SwitchSourceAccount {
  std::string key;
  std::optional<std::string> code;
  std::string name;
  core::Amount amount = 0;
};

struct SwitchReconLine {
  std::string account_id;
  std::string code;
  std::string name;
  std::vector<SwitchSourceAccount> sources;
  core::Amount source_amount = 0;
  core::Amount tavoro_amount = 0;
  core::Amount difference = 0;
  core::Amount other_entries = 0;
  SwitchReconState state = SwitchReconState::Matches;
  std::string note;
};

struct SwitchAgeing {
  core::Amount source_documents = 0;
  core::Amount source_ledger = 0;
  core::Amount tavoro_documents = 0;
  core::Amount tavoro_ledger = 0;
  core::Amount difference = 0;
  std::string note;
};

struct SwitchReconciliation {
  std::string run_id;
  SwitchSystem system = SwitchSystem::Sheet;
  std::string company;
  std::optional<std::string> source_company;
  std::string switch_date;
  std::string balances_date;
  std::optional<std::string> brought_by;
  std::string brought_at;
  std::vector<SwitchReconLine> lines;
  core::Amount source_debits = 0;
  core::Amount source_credits = 0;
  core::Amount tavoro_debits = 0;
  core::Amount tavoro_credits = 0;
  SwitchAgeing receivables;
  SwitchAgeing payables;
  bool matches = true;
  std::string hash;
};

// The sum of the old rows brought into exactly that account (0 when none).
core::Amount sum_source_balances_for(std::span<const SwitchBalanceInput> rows,
                                     std::string_view account_id);

// Open documents against the control account, with its note.
core::Result<SwitchAgeing> switch_ageing(core::Amount source_documents, core::Amount source_ledger,
                                         core::Amount tavoro_documents, core::Amount tavoro_ledger);

// The reconciliation of the run, or of the newest run that is not a monthly
// summary when none is named. Writes nothing.
core::Result<SwitchReconciliation> switch_reconciliation_report(
    BooksContext& books, const std::optional<std::string>& run_id);

core::Json serialize_switch_reconciliation(const SwitchReconciliation& report);
core::Json serialize_switch_ageing(const SwitchAgeing& ageing);

// The sign-off sheet's text lines.
std::vector<std::string> switch_sign_off_sheet(const SwitchReconciliation& report);

// 2024-03-31 as "31 Mar 2024"; any other text unchanged.
std::string format_display_date(std::string_view date);
// At most `width` characters: a longer text keeps width - 1 and a full stop.
std::string fit_text(std::string_view text, std::size_t width);

// switchStatus, importSwitch, switchDocument, switchReconciliation and
// switchReconciliationPdf.
std::span<const BindingTable> switching_bindings();

}  // namespace tavoro::db
