// Importing is built to be repeated safely: the same file again adds nothing,
// a row the bank printed twice is dropped, two genuinely identical transactions
// of one day are told apart by an occurrence number, and a line exported again
// in another format (a PDF after a CSV) is recognised by its date, amount and
// balance or reference. Questionable files are reported, never refused.
#include "db/bank/statements/import_statement.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "core/arg_record.hpp"
#include "core/bank_rules.hpp"
#include "core/dates.hpp"
#include "core/recon_json.hpp"
#include "core/result.hpp"
#include "core/sha256.hpp"
#include "core/stable_id.hpp"
#include "db/bank/matching/suggestions.hpp"
#include "db/bank/statements/statement_volume.hpp"
#include "db/base/audit.hpp"
#include "db/base/device_events.hpp"
#include "db/base/store.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/books.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditStatementImport{"statement.import", kAuditOpen};

// Both limits count bytes, not characters, so a name with accented letters reaches its limit with
// fewer characters.
inline constexpr std::size_t kMaxSourceFileNameBytes = 1'024;
inline constexpr std::size_t kMaxSourceHashBytes = 128;
inline constexpr std::string_view kDefaultFileName = "Statement";
// The warnings carry no final full stop, because plan_import joins them with ". " when both apply.
inline constexpr std::string_view kPeriodWarning =
    "The file's dates differ from its transactions. Confirm the statement period";
inline constexpr std::string_view kOpeningWarning =
    "The opening balance differs from the previous statement's closing balance";

// One line as the file's reader hands it over. Amounts are whole minor units, and the optional
// members stay empty when the bank's format doesn't give them; duplicate detection then has less
// to go by.
struct ImportLineInput {
  std::string date;
  std::string description;
  core::Amount amount = 0;
  std::optional<core::Amount> balance;
  std::optional<std::string> reference;
  std::optional<std::string> counterparty;
  std::string source;
  // The reader's own number for a repeated line. It counts only for the first such line of the
  // file; plan_candidates numbers the later ones itself.
  std::optional<std::uint32_t> occurrence;
  std::optional<std::string> category_account_id;
};

constexpr auto record_fields(core::RecordTag<ImportLineInput>) {
  using R = ImportLineInput;
  return core::fields(
      core::member<&R::date, core::as_date>("date"),
      core::member<&R::description, core::as_text>("description"),
      core::member<&R::amount, core::as_amount>("amount"),
      core::member<&R::balance, core::as_amount>("balance"),
      core::member<&R::reference, core::as_text>("reference"),
      core::member<&R::counterparty, core::as_text>("counterparty"),
      core::member<&R::source, core::as_text>("source"),
      core::member<&R::occurrence, core::as_int<std::uint32_t>>("occurrence"),
      core::member<&R::category_account_id, core::as_identifier>("categoryAccountId"));
}

// Readers add fields of their own to the lines they hand over, so a line's
// unknown members are passed over; a member given twice is still refused.
core::Result<ImportLineInput> read_import_line(const core::Json& value) {
  return core::read_record<ImportLineInput>(value, core::UnknownMembers::Ignored);
}

// The whole request. Only the lines and the money account are required by type; a missing period,
// balance or hash is derived from the lines while planning.
struct ImportStatementInput {
  std::vector<ImportLineInput> lines;
  std::string money_account_id;
  std::optional<std::string> source_file_name;
  std::optional<std::string> source_hash;
  std::optional<std::string> period_start;
  std::optional<std::string> period_end;
  std::optional<core::Amount> opening_balance;
  std::optional<core::Amount> closing_balance;
  std::optional<std::string> balance_note;
  // Left out, this means true: lines before the books began are skipped unless the request says
  // otherwise.
  std::optional<bool> skip_before_start;
};

// Each line goes through read_import_line, which passes over unknown members. The request around
// the lines is read by read_checked_record, which refuses them.
constexpr auto record_fields(core::RecordTag<ImportStatementInput>) {
  using R = ImportStatementInput;
  return core::fields(core::member<&R::lines, core::as_list<read_import_line>>("lines"),
                      core::member<&R::money_account_id, core::as_identifier>("moneyAccountId"),
                      core::member<&R::source_file_name, core::as_text>("sourceFileName"),
                      core::member<&R::source_hash, core::as_text>("sourceHash"),
                      core::member<&R::period_start, core::as_date>("periodStart"),
                      core::member<&R::period_end, core::as_date>("periodEnd"),
                      core::member<&R::opening_balance, core::as_amount>("openingBalance"),
                      core::member<&R::closing_balance, core::as_amount>("closingBalance"),
                      core::member<&R::balance_note, core::as_text>("balanceNote"),
                      core::member<&R::skip_before_start, core::as_bool>("skipBeforeStart"));
}

// Describes one kept statement whose period shares days with the new one. It goes into the reply
// and the event as information and doesn't stop the import.
struct StatementOverlap {
  std::string file_name;
  std::string from;
  std::string to;
};

// A line that passed the checks inside the file, with its final duplicate key.
struct CandidateLine {
  // Borrowed from the request's lines, not owned. The request must therefore stay alive and
  // unchanged until write_import has finished, which import_statement_command ensures by holding
  // it for the whole call.
  const ImportLineInput* line = nullptr;
  std::string fingerprint;
};

// What the reads before the write worked out.
struct ImportPlan {
  // A new id, or the id of the kept statement with the same source hash; reused tells which, and
  // write_import inserts a statement only for a new one.
  std::string statement_id;
  bool reused = false;
  std::string source_file_name;
  std::string source_hash;
  std::string period_start;
  std::string period_end;
  bool period_adjusted = false;
  std::optional<core::Amount> opening_balance;
  std::optional<core::Amount> closing_balance;
  std::optional<std::string> continuity_warning;
  std::optional<StatementOverlap> overlap;
  // The first and last date over all lines, including those later skipped as before the start.
  // Both are set together or, for a file without lines, both stay empty.
  std::optional<std::string> from;
  std::optional<std::string> to;
  std::string currency;
  std::string imported_at;
  std::string balance_date;  // the date the book balance is taken at
  std::vector<CandidateLine> candidates;
  std::vector<CategoryRule> rules;
  // Repeats found inside the file. write_import starts from this number and adds the lines the
  // book already holds.
  std::int64_t duplicates = 0;
  std::int64_t before_start = 0;
};

// Filled by write_import. The format duplicates are also contained in duplicates, so the two must
// not be added together.
struct ImportCounts {
  std::int64_t added = 0;
  std::int64_t duplicates = 0;
  std::int64_t format_duplicates = 0;
  std::int64_t auto_categorised = 0;
  std::int64_t pre_categorised = 0;
  core::Amount book_balance = 0;
};

// The occurrence is a separate argument, not taken from the line, so that plan_candidates can
// first ask for the key without a number and then for the final one.
core::Result<std::string> line_fingerprint(const ImportLineInput& line,
                                           std::optional<std::uint32_t> occurrence) {
  return core::statement_line_fingerprint(core::ImportLine{line.source, line.date, line.description,
                                                           line.amount, line.balance,
                                                           line.reference, occurrence});
}

// Writes the comma first, so it suits every member but the first of an object; "date" is therefore
// written by hand.
void append_member(std::string& out, std::string_view name) {
  out.push_back(',');
  core::append_recon_json_string(name, out);
  out.push_back(':');
}

// The file's identity when the interface did not send one: the SHA-256 of the
// lines as a compact array, each line's members in their declared order.
core::Result<std::string> computed_source_hash(std::span<const ImportLineInput> lines) {
  // The text must stay the same byte for byte for the same lines. Another member order or another
  // way to write an absent value gives a new hash, and a file imported earlier would no longer be
  // recognised as the same one.
  std::string text = "[";
  bool written = true;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const ImportLineInput& line = lines[i];
    if (i > 0) text.push_back(',');
    text += "{\"date\":";
    // The call stands to the left of && so that it runs even after an earlier failure; the flag
    // only remembers that one happened.
    written = core::append_recon_json_string(line.date, text) && written;
    append_member(text, "description");
    written = core::append_recon_json_string(line.description, text) && written;
    append_member(text, "amount");
    text += std::to_string(line.amount);
    // An absent balance, reference, counterparty or occurrence is left out of the text altogether,
    // while an absent category is written as null. Both choices are part of the hash.
    if (line.balance) {
      append_member(text, "balance");
      text += std::to_string(*line.balance);
    }
    for (const auto& [name, value] :
         {std::pair{"reference", &line.reference}, std::pair{"counterparty", &line.counterparty}}) {
      if (!*value) continue;
      append_member(text, name);
      written = core::append_recon_json_string(**value, text) && written;
    }
    append_member(text, "source");
    written = core::append_recon_json_string(line.source, text) && written;
    if (line.occurrence) {
      append_member(text, "occurrence");
      text += std::to_string(*line.occurrence);
    }
    append_member(text, "categoryAccountId");
    if (line.category_account_id) {
      written = core::append_recon_json_string(*line.category_account_id, text) && written;
    } else {
      text += "null";
    }
    text.push_back('}');
  }
  text.push_back(']');
  // Texts reach here through the strict request parser, so they are UTF-8.
  if (!written) return std::unexpected(core::fields_error());
  return core::to_hex_lower(core::sha256(text));
}

// Chronological order decides which line's balance opens and closes the file.
struct FileBalances {
  std::optional<core::Amount> opening;
  std::optional<core::Amount> closing;
};

// Balances given in the request win, and only a missing one is derived. The closing balance is the
// one printed on the last line; the opening balance is the one on the first line before its own
// amount. With a first line of -2'500 and a balance of 97'500, the opening is 97'500 + 2'500 =
// 100'000.
core::Result<FileBalances> file_balances(const ImportStatementInput& input) {
  std::vector<core::BalanceLine> balance_lines;
  balance_lines.reserve(input.lines.size());
  for (const ImportLineInput& line : input.lines) {
    balance_lines.push_back({line.balance, line.date, line.amount});
  }
  const std::vector<std::size_t> order = TAVORO_TRY(core::order_statement_lines(balance_lines));
  FileBalances balances{input.opening_balance, input.closing_balance};
  // The last line may have no balance of its own, and then the closing balance stays empty.
  if (!balances.closing && !order.empty()) balances.closing = balance_lines[order.back()].balance;
  if (!balances.opening && !order.empty()) {
    const core::BalanceLine& first = balance_lines[order.front()];
    if (first.balance) {
      // Widened before the subtraction, so the difference can't overflow before safe_amount checks
      // that it fits.
      balances.opening = TAVORO_TRY(core::safe_amount(core::Wide{*first.balance} - first.amount));
    }
  }
  return balances;
}

// Answers the closing balance of the latest statement that ended strictly before the given date.
// Statements without a closing balance are passed over, and nothing is answered when none is left.
// The dates compare correctly as text because they are in ISO form.
core::Result<std::optional<core::Amount>> previous_closing_balance(BooksContext& books,
                                                                   const std::string& account_id,
                                                                   const std::string& before) {
  const SqlValue closing = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT closing_balance FROM statements WHERE money_account_id=? AND period_end<? AND "
      "closing_balance IS NOT NULL ORDER BY period_end DESC,imported_at DESC LIMIT 1",
      {account_id, before}));
  if (std::holds_alternative<std::monostate>(closing)) return std::nullopt;
  // The query already excludes null, so a value that isn't an integer here means the stored row is
  // damaged.
  const auto* number = std::get_if<std::int64_t>(&closing);
  if (number == nullptr) return std::unexpected(core::storage_error());
  return *number;
}

// Several statements could share a hash, so the first one imported is chosen, with rowid settling
// equal times. Repeated imports therefore land on the same statement.
core::Result<std::optional<std::string>> statement_with_hash(BooksContext& books,
                                                             const std::string& account_id,
                                                             const std::string& source_hash) {
  return query_optional_text(
      books.connection,
      "SELECT id FROM statements WHERE money_account_id=? AND source_hash=? ORDER BY "
      "imported_at,rowid LIMIT 1",
      {account_id, source_hash});
}

// Both ends count as part of a period: a kept statement for 1 to 31 January overlaps a new one
// that starts on 31 January. Statements with the same source hash are left out, so importing a
// file again doesn't report it as overlapping itself. Of several, the one that starts first is
// reported.
core::Result<std::optional<StatementOverlap>> overlapping_statement(BooksContext& books,
                                                                    const std::string& account_id,
                                                                    const ImportPlan& plan) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT source_file_name,period_start,period_end FROM statements WHERE money_account_id=? "
      "AND source_hash<>? AND period_start<=? AND period_end>=? ORDER BY period_start,imported_at "
      "LIMIT 1",
      {account_id, plan.source_hash, plan.period_end, plan.period_start}));
  if (!row) return std::nullopt;
  StatementOverlap overlap;
  overlap.file_name = TAVORO_TRY(row_str(*row, "source_file_name"));
  const std::string_view from = TAVORO_TRY(row_str(*row, "period_start"));
  // The stored dates are parsed again before they are passed on, so a damaged one fails the import
  // instead of reaching the reply.
  overlap.from = TAVORO_TRY(core::parse_iso_date(from));
  const std::string_view to = TAVORO_TRY(row_str(*row, "period_end"));
  overlap.to = TAVORO_TRY(core::parse_iso_date(to));
  return overlap;
}

// The statement period from the given dates and the lines; adjusted to the
// lines' range when it does not hold them.
core::Status plan_period(BooksContext& books, const ImportStatementInput& input, ImportPlan& plan) {
  // A date from the request comes first, then the lines' range, then today for a file that has
  // neither. This relies on plan.from and plan.to being set already.
  if (input.period_start) {
    plan.period_start = *input.period_start;
  } else if (plan.from) {
    plan.period_start = *plan.from;
  } else {
    plan.period_start = TAVORO_TRY(books_today(books));
  }
  plan.period_end = input.period_end ? *input.period_end : plan.to.value_or(plan.period_start);
  // Testing plan.from is enough before reading plan.to, because the two are set together.
  const bool lines_outside =
      plan.from && (*plan.from < plan.period_start || *plan.to > plan.period_end);
  if (plan.period_end < plan.period_start || lines_outside) {
    plan.period_adjusted = true;
    // The lines' range replaces both dates; it isn't merged with them. A given period of 1 to 31
    // January with lines from 3 January to 2 February becomes 3 January to 2 February.
    if (plan.from) {
      plan.period_start = *plan.from;
      plan.period_end = *plan.to;
    } else if (plan.period_end < plan.period_start) {
      std::swap(plan.period_start, plan.period_end);
    }
  }
  return {};
}

// Lines repeated inside the file: a row printed twice with its running
// balance is dropped; otherwise identical lines are numbered so each keeps its
// own key. Hash sets keep the work linear in the number of lines.
core::Status plan_candidates(std::span<const ImportLineInput* const> remaining, ImportPlan& plan) {
  // The sets have separate jobs: rows already seen with their balance, how often each key without
  // a number has come up, and the final keys handed out. Three identical lines without a balance
  // or a number of their own get no number, 1 and 2.
  std::unordered_set<std::string> balanced_rows;
  std::unordered_map<std::string, std::uint32_t> seen_keys;
  std::unordered_set<std::string> final_keys;
  plan.candidates.reserve(remaining.size());
  for (const ImportLineInput* line : remaining) {
    const std::string key = TAVORO_TRY(line_fingerprint(*line, std::nullopt));
    // Two genuine transactions move the running balance on, so an equal key with an equal balance
    // is taken as one row printed twice. Without a balance that can't be told, and the line is
    // kept and numbered instead.
    if (line->balance) {
      const bool repeated =
          !balanced_rows.insert(key + "|bal:" + std::to_string(*line->balance)).second;
      if (repeated) {
        ++plan.duplicates;
        continue;
      }
    }
    // The old count is taken before it goes up, so it is 0 for the first line with this key, which
    // then keeps the reader's number if it has one.
    const std::uint32_t earlier = seen_keys[key]++;
    const std::optional<std::uint32_t> occurrence =
        earlier >= 1 ? std::optional<std::uint32_t>(earlier) : line->occurrence;
    std::string fingerprint = TAVORO_TRY(line_fingerprint(*line, occurrence));
    // A reader's number can equal one counted here, so the final key is tested once more. The
    // candidates therefore have distinct fingerprints.
    if (!final_keys.insert(fingerprint).second) {
      ++plan.duplicates;
      continue;
    }
    plan.candidates.push_back({line, std::move(fingerprint)});
  }
  return {};
}

// Works out what the write needs without inserting a statement or a line. The order matters: the
// date range comes before the period, the period and the hash before the searches of kept
// statements, and the warnings before skipped lines move the opening balance. It must run in the
// same transaction as write_import, since its answers hold only while no other import gets in
// between.
core::Result<ImportPlan> plan_import(BooksContext& books, const ImportStatementInput& input) {
  ImportPlan plan;
  const Company company = TAVORO_TRY(require_company(books));
  plan.currency = company.currency;
  if (input.source_file_name) {
    TAVORO_TRY(core::check_text_length(input.source_file_name->size(), kMaxSourceFileNameBytes));
  }
  if (input.source_hash) {
    TAVORO_TRY(core::check_text_length(input.source_hash->size(), kMaxSourceHashBytes));
  }
  TAVORO_TRY(get_active_account(books, input.money_account_id));
  // Tested before the loops, the ordering and the hashing, so an oversized file costs none of that
  // work.
  if (input.lines.size() > core::kMaxStatementLines) {
    return std::unexpected(core::invalid_input(core::kTooManyStatementLines));
  }

  for (const ImportLineInput& line : input.lines) {
    if (!plan.from || line.date < *plan.from) plan.from = line.date;
    if (!plan.to || line.date > *plan.to) plan.to = line.date;
  }
  const FileBalances balances = TAVORO_TRY(file_balances(input));
  plan.closing_balance = balances.closing;
  plan.opening_balance = balances.opening;
  plan.statement_id = TAVORO_TRY(new_id(books));
  if (input.source_hash) {
    plan.source_hash = *input.source_hash;
  } else {
    plan.source_hash = TAVORO_TRY(computed_source_hash(input.lines));
  }
  plan.source_file_name = input.source_file_name.value_or(std::string(kDefaultFileName));
  TAVORO_TRY(plan_period(books, input, plan));

  std::vector<std::string_view> warnings;
  if (plan.period_adjusted) warnings.push_back(kPeriodWarning);
  // Uses the adjusted period start, so the statement looked up is the one before the days the
  // lines really cover.
  const std::optional<core::Amount> previous =
      TAVORO_TRY(previous_closing_balance(books, input.money_account_id, plan.period_start));
  // A warning needs both balances. The first statement of an account has no previous one and
  // raises none.
  if (previous && plan.opening_balance && *previous != *plan.opening_balance) {
    warnings.push_back(kOpeningWarning);
  }
  if (!warnings.empty()) {
    std::string joined(warnings.front());
    for (std::size_t i = 1; i < warnings.size(); ++i) joined += ". " + std::string(warnings[i]);
    plan.continuity_warning = std::move(joined);
  }

  const std::optional<std::string> earlier =
      TAVORO_TRY(statement_with_hash(books, input.money_account_id, plan.source_hash));
  // The kept row is used as it stands: write_import doesn't insert or update it, so its stored
  // period and balances remain those of the first import. Only lines that are still missing are
  // added to it.
  if (earlier) {
    plan.statement_id = *earlier;
    plan.reused = true;
  }
  plan.overlap = TAVORO_TRY(overlapping_statement(books, input.money_account_id, plan));

  // Lines before the books began are already in the opening balances; leaving
  // them out moves the statement's opening balance and start to that date.
  std::vector<const ImportLineInput*> remaining;
  remaining.reserve(input.lines.size());
  const bool skip = input.skip_before_start.value_or(true);
  const std::string start_date = company.start_date.value_or(std::string());
  // Summed in the wide type, so that many large amounts can't overflow before the range check
  // below.
  core::Wide skipped_sum = 0;
  for (const ImportLineInput& line : input.lines) {
    if (skip && line.date < start_date) {
      ++plan.before_start;
      skipped_sum += line.amount;
      continue;
    }
    remaining.push_back(&line);
  }
  if (plan.before_start > 0) {
    if (plan.opening_balance) {
      // With an opening balance of 10'000 and skipped lines of +2'000 and -500, the statement now
      // opens at 11'500. Without this, the opening balance plus the lines kept would no longer
      // reach the closing balance.
      plan.opening_balance = TAVORO_TRY(core::safe_amount(*plan.opening_balance + skipped_sum));
    }
    // The start moves only when the start date lies inside the period. A file that ends before the
    // books began keeps its period, as moving its start would put it after its end.
    if (plan.period_start < start_date && plan.period_end >= start_date) {
      plan.period_start = start_date;
    }
  }

  // Runs on the lines left after skipping, so a skipped line is counted as before the start and
  // never also as a duplicate.
  TAVORO_TRY(plan_candidates(remaining, plan));
  plan.rules = TAVORO_TRY(list_rules(books));
  // Rules that can't be used for matching stop the import here, before the first insert.
  TAVORO_TRY(check_rules_for_matching(plan.rules));
  // Read once, so the statement and all its new lines carry the same import time.
  plan.imported_at = TAVORO_TRY(clock_now_text(books));
  // The last date of the file is used even if that line was skipped; today stands in for a file
  // without lines.
  if (plan.to) {
    plan.balance_date = *plan.to;
  } else {
    plan.balance_date = TAVORO_TRY(books_today(books));
  }
  return plan;
}

// Looks across all statements of the account, not only this one, so a file that overlaps an
// earlier one adds only the lines that are new. The same line under another money account doesn't
// count.
core::Result<bool> book_has_fingerprint(BooksContext& books, const std::string& account_id,
                                        const std::string& fingerprint) {
  const SqlValue found = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT 1 FROM statement_lines WHERE money_account_id=? AND fingerprint=? LIMIT 1",
      {account_id, fingerprint}));
  return !std::holds_alternative<std::monostate>(found);
}

// The same transaction exported in another format: another statement of the
// account holds a line of the same date and amount with the same running
// balance or the same reference, whatever its description says.
core::Result<bool> is_format_duplicate(BooksContext& books, const std::string& account_id,
                                       const std::string& statement_id,
                                       const ImportLineInput& line) {
  // A reference of white space alone is treated as absent; otherwise two lines with blank
  // references would pass for the same transaction.
  std::optional<std::string> reference;
  if (line.reference) {
    const std::string_view trimmed = trim_white_space(*line.reference);
    if (!trimmed.empty()) reference = std::string(trimmed);
  }
  // An equal date and amount alone prove nothing, as two card payments of one day can cost the
  // same.
  if (!line.balance && !reference) return false;
  // Parameters are numbered because the balance and the reference are each used twice; the null
  // tests keep an absent one from taking part. Excluding this statement's own lines matters
  // because the lines inserted earlier in the same run are already visible here, and two genuine
  // payments of a day may share a reference.
  const SqlValue found = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT 1 FROM statement_lines WHERE money_account_id=?1 AND date=?2 AND amount=?3 AND "
      "statement_id<>?4 AND ((?5 IS NOT NULL AND balance=?5) OR (?6 IS NOT NULL AND "
      "upper(trim(reference))=upper(?6))) LIMIT 1",
      {account_id, line.date, line.amount, statement_id,
       line.balance ? SqlValue(*line.balance) : SqlValue(), sql_optional_text(reference)}));
  return !std::holds_alternative<std::monostate>(found);
}

// Sums the account's entry lines up to and including the date. An account without entries gives 0
// through COALESCE, since SUM over no rows is null.
core::Result<core::Amount> book_balance(BooksContext& books, const std::string& account_id,
                                        const std::string& date) {
  const SqlValue sum = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT COALESCE(SUM(l.amount),0) FROM entry_lines l JOIN entries e ON e.id=l.entry_id "
      "WHERE l.account_id=? AND e.date<=?",
      {account_id, date}));
  const auto* number = std::get_if<std::int64_t>(&sum);
  if (number == nullptr) return std::unexpected(core::storage_error());
  return core::safe_amount(*number);
}

// An absent amount becomes null and not 0, because 0 is a real balance.
core::Json import_amount_json(const std::optional<core::Amount>& amount) {
  return amount ? core::Json(*amount) : core::Json(nullptr);
}

core::Json overlap_json(const std::optional<StatementOverlap>& overlap) {
  if (!overlap) return core::Json(nullptr);
  core::Json out = core::Json::object();
  out["fileName"] = overlap->file_name;
  out["from"] = overlap->from;
  out["to"] = overlap->to;
  return out;
}

// Runs before the lines are inserted, as they carry this statement's id. It stores the period and
// opening balance as they stand after skipped lines were taken out.
core::Status insert_statement(BooksContext& books, const std::string& account_id,
                              const ImportPlan& plan) {
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO statements(id,money_account_id,source_file_name,source_hash,period_start,"
      "period_end,opening_balance,closing_balance,currency,imported_at) "
      "VALUES(?,?,?,?,?,?,?,?,?,?)",
      {plan.statement_id, account_id, plan.source_file_name, plan.source_hash, plan.period_start,
       plan.period_end, plan.opening_balance ? SqlValue(*plan.opening_balance) : SqlValue(),
       plan.closing_balance ? SqlValue(*plan.closing_balance) : SqlValue(), plan.currency,
       plan.imported_at}));
  return {};
}

// The new lines an entry of the books already records (an invoice's payment) first, the
// others after; answers where the others start. Such a line takes the rules' category as
// any line does, but it is offered as that entry with the category withheld
// (listStatementLines), so it is not counted as categorised.
core::Result<std::vector<StoredStatementLine>::iterator> recorded_lines_first(
    BooksContext& books, std::vector<StoredStatementLine>& lines) {
  // Returns before the search for matching entries, which is wasted work when no line is waiting
  // for the rules.
  if (lines.empty()) return lines.begin();
  std::vector<EntryMatch> matches = TAVORO_TRY(statement_line_candidates(books));
  std::set<std::string> recorded;
  // The ids are moved out of the matches, which are not used again. The set also folds several
  // matches of one line into one.
  for (EntryMatch& match : matches) recorded.insert(std::move(match.line_id));
  // The stable form keeps the file's order inside both groups. The returned iterator points into
  // the caller's vector, so nothing may be added to or removed from it before both rule runs are
  // done.
  return std::stable_partition(lines.begin(), lines.end(), [&](const StoredStatementLine& line) {
    return recorded.contains(line.id);
  });
}

// The write: the statement, the new lines with their suggestions, the audit
// row and the chain's event, and the book balance read while the write still
// holds the book, so the reply cannot fail after the lines are in.
core::Status write_import(BooksContext& books, const ImportStatementInput& input,
                          const ImportPlan& plan, ImportCounts& counts) {
  // Counts are reset here and not by the caller, so a body that runs again doesn't add to the
  // numbers of the run before.
  counts = ImportCounts{};
  counts.duplicates = plan.duplicates;
  const std::string& account_id = input.money_account_id;
  if (!plan.reused) TAVORO_TRY(insert_statement(books, account_id, plan));
  // Read before the lines go in: the stored ones are known to add up inside
  // the range, the new ones are added here with room to spare.
  StatementVolume volume = TAVORO_TRY(read_statement_volume(books, account_id));

  // Remembers the categories already looked up, so a file with hundreds of lines in a few
  // categories makes one lookup for each account.
  std::set<std::string, std::less<>> checked_categories;
  std::vector<StoredStatementLine> for_rules;
  for_rules.reserve(plan.candidates.size());
  for (const CandidateLine& candidate : plan.candidates) {
    const ImportLineInput& line = *candidate.line;
    // The exact test comes before the looser one, so a line that the book holds under the same
    // fingerprint isn't counted as a format duplicate.
    const bool known = TAVORO_TRY(book_has_fingerprint(books, account_id, candidate.fingerprint));
    if (known) {
      ++counts.duplicates;
      continue;
    }
    const bool other_format =
        TAVORO_TRY(is_format_duplicate(books, account_id, plan.statement_id, line));
    if (other_format) {
      ++counts.duplicates;
      ++counts.format_duplicates;
      continue;
    }
    // A category naming the money account itself is no category.
    const bool categorised = line.category_account_id && *line.category_account_id != account_id;
    // An unknown or inactive category ends the whole write instead of dropping the category from
    // its line.
    if (categorised && !checked_categories.contains(*line.category_account_id)) {
      TAVORO_TRY(get_active_account(books, *line.category_account_id));
      checked_categories.insert(*line.category_account_id);
    }
    StoredStatementLine stored;
    // The id is derived from the account and the fingerprint, so the same line gets the same id
    // whenever it is imported.
    stored.id = core::stable_id("statement-line|" + account_id + "|" + candidate.fingerprint);
    stored.statement_id = plan.statement_id;
    stored.date = line.date;
    stored.description = line.description;
    stored.amount = line.amount;
    stored.balance = line.balance;
    stored.reference = line.reference;
    stored.counterparty = line.counterparty;
    stored.importer = line.source;
    stored.money_account_id = account_id;
    // The source is set here for the struct and as the text "user" in the insert below; the two
    // must stay in step.
    if (categorised) {
      stored.suggested_account_id = line.category_account_id;
      stored.suggestion_source = SuggestionSource::User;
      ++counts.pre_categorised;
    }
    TAVORO_TRY(sql_execute(
        books.connection,
        "INSERT INTO statement_lines(id,statement_id,fingerprint,importer,money_account_id,date,"
        "description,amount,balance,reference,counterparty,suggested_account_id,"
        "suggestion_source,imported_at) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        {stored.id, stored.statement_id, candidate.fingerprint, stored.importer, account_id,
         stored.date, stored.description, stored.amount,
         stored.balance ? SqlValue(*stored.balance) : SqlValue(),
         sql_optional_text(stored.reference), sql_optional_text(stored.counterparty),
         sql_optional_text(stored.suggested_account_id),
         categorised ? SqlValue(std::string("user")) : SqlValue(), plan.imported_at}));
    ++counts.added;
    volume.add_line(stored.amount);
    // Moved last, after the insert and the volume have read it. Lines that came with a category
    // stay out, so the rules can't replace the user's choice.
    if (!categorised) for_rules.push_back(std::move(stored));
  }
  // Checked once for all new lines. A failure ends the write although the lines are already
  // inserted, so the import depends on the transaction to undo them.
  TAVORO_TRY(check_statement_volume(volume));
  // Lines without a category of their own take the rules' suggestion, written
  // by the same run that applyRules uses, so both resolve targets alike.
  const auto others = TAVORO_TRY(recorded_lines_first(books, for_rules));
  // This run's count is dropped on purpose. If 3 of 10 lines are already recorded and the rules
  // match 2 of those and 4 of the other 7, all 6 get a suggestion but autoCategorised is 4.
  TAVORO_TRY(apply_rules_to_lines(books, std::span(for_rules.begin(), others), plan.rules));
  counts.auto_categorised =
      TAVORO_TRY(apply_rules_to_lines(books, std::span(others, for_rules.end()), plan.rules));

  // The audit row holds counts only; the balances, dates and warnings go into the event below.
  core::Json audit = core::Json::object();
  audit["added"] = counts.added;
  audit["duplicates"] = counts.duplicates;
  audit["formatDuplicates"] = counts.format_duplicates;
  audit["beforeStart"] = plan.before_start;
  TAVORO_TRY(write_audit_log(books, kAuditStatementImport, audit));

  // Describes this import, not the stored statement row. For a reused statement the period and
  // balances here come from the new request and can differ from the row that was kept.
  core::Json event = core::Json::object();
  event["statementId"] = plan.statement_id;
  event["reused"] = plan.reused;
  event["sourceHash"] = plan.source_hash;
  event["openingBalance"] = import_amount_json(plan.opening_balance);
  event["closingBalance"] = import_amount_json(plan.closing_balance);
  event["note"] = optional_text_json(input.balance_note);
  event["periodStart"] = plan.period_start;
  event["periodEnd"] = plan.period_end;
  event["periodAdjusted"] = plan.period_adjusted;
  event["continuityWarning"] = optional_text_json(plan.continuity_warning);
  event["overlap"] = overlap_json(plan.overlap);
  TAVORO_TRY(append_recon_event(books, "statement.import", event));

  counts.book_balance = TAVORO_TRY(book_balance(books, account_id, plan.balance_date));
  return {};
}

// Each line of the file ends up in exactly one of added, duplicates and beforeStart. For 20 lines
// with 3 before the start, 2 repeated in the file and 5 already in the book, added is 10.
core::Json import_result_json(const ImportPlan& plan, const ImportCounts& counts) {
  core::Json out = core::Json::object();
  out["statementId"] = plan.statement_id;
  out["continuityWarning"] = optional_text_json(plan.continuity_warning);
  out["overlap"] = overlap_json(plan.overlap);
  out["added"] = counts.added;
  out["duplicates"] = counts.duplicates;
  out["formatDuplicates"] = counts.format_duplicates;
  out["beforeStart"] = plan.before_start;
  out["autoCategorised"] = counts.auto_categorised;
  out["preCategorised"] = counts.pre_categorised;
  out["from"] = optional_text_json(plan.from);
  out["to"] = optional_text_json(plan.to);
  out["closingBalance"] = import_amount_json(plan.closing_balance);
  out["bookBalance"] = counts.book_balance;
  return out;
}

core::Result<core::Json> import_statement_command(BooksContext& books, std::string_view,
                                                  std::span<const core::Json> args) {
  // Read before the transaction begins, so a malformed request is refused without taking the write
  // lock.
  const ImportStatementInput input =
      TAVORO_TRY(core::read_checked_record<ImportStatementInput>(argument_at(args, 0)));
  // The plan reads the statements already kept (the file imported before, the
  // overlap, the last closing balance), so it is made under the write lock:
  // two imports of one file at once keep one statement.
  ImportPlan plan;
  // Both live outside the body because the reply is built from them once the transaction has
  // succeeded.
  ImportCounts counts;
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    plan = TAVORO_TRY(plan_import(inner, input));
    return write_import(inner, input, plan, counts);
  };
  TAVORO_TRY(write_transaction(books, body));
  return import_result_json(plan, counts);
}

}  // namespace

BindingTable statement_import_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"importStatement", import_statement_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
