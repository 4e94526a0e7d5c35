// The check of a switch run: the old trial balance against these books on the
// day of the old balances, account by account, each difference put down to a
// known cause or marked unexplained, and the open documents against the
// control accounts; with the sign-off sheet's lines that print it.
#include <algorithm>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>

#include "core/amount_text.hpp"
#include "core/dates.hpp"
#include "core/identifier.hpp"
#include "core/result.hpp"
#include "db/base/book_open.hpp"
#include "db/base/store.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/company/company.hpp"
#include "db/books/reports/ageing.hpp"
#include "db/purchases_links/purchases_payables.hpp"
#include "db/switching/switch_input_records.hpp"
#include "db/switching/switch_text.hpp"
#include "db/switching/switching.hpp"

namespace tavoro::db {
namespace {

// The parts of a run's stored source_json that the report needs. The two totals are the old
// system's open documents, kept as positive amounts owed, unlike the balances, which carry the
// sign of their account.
struct RunSource {
  std::optional<std::string> source_company;
  std::vector<SwitchBalanceInput> balances;
  core::Amount receivables = 0;
  core::Amount payables = 0;
};

// The limit is the same on both sides of zero, so an amount that passes can be negated and still
// pass.
core::Status check_safe(core::Amount amount) {
  if (amount > core::kMaxSafeAmount || amount < -core::kMaxSafeAmount)
    return std::unexpected(core::unsafe_amount());
  return {};
}

// Two checks are needed: the built-in catches a result beyond 64 bits, whose wrapped value might
// look harmless, and check_safe catches one that fits 64 bits but lies outside the narrower range
// amounts are held to.
core::Result<core::Amount> safe_sub(core::Amount a, core::Amount b) {
  core::Amount out = 0;
  if (__builtin_sub_overflow(a, b, &out)) return std::unexpected(core::unsafe_amount());
  TAVORO_TRY(check_safe(out));
  return out;
}

core::Result<core::Amount> safe_add(core::Amount a, core::Amount b) {
  core::Amount out = 0;
  if (__builtin_add_overflow(a, b, &out)) return std::unexpected(core::unsafe_amount());
  TAVORO_TRY(check_safe(out));
  return out;
}

// The text comes from the database and not from the user, so a wrong shape is reported as a
// storage error and not as invalid input.
core::Result<RunSource> read_run_source(std::string_view text) {
  const core::Json value = core::parse_json(text);
  if (!value.is_object()) return std::unexpected(core::storage_error());
  RunSource source;
  // A missing or null company both mean that none was given. Another type, such as a number, makes
  // the run unreadable.
  const auto company = value.find("sourceCompany");
  if (company != value.end() && company->is_string()) {
    source.source_company = company->get<std::string>();
  } else if (company != value.end() && !company->is_null()) {
    return std::unexpected(core::storage_error());
  }
  const auto balances = value.find("balances");
  if (balances == value.end()) return std::unexpected(core::storage_error());
  // Uses the same record reader as the import's own argument, so stored rows have to meet the same
  // rules for ids and amounts.
  auto rows = core::as_list<core::as_record<SwitchBalanceInput>>(*balances);
  if (!rows) return std::unexpected(core::storage_error());
  source.balances = std::move(*rows);
  // Both totals must be there and be whole numbers. A missing one is not taken as zero, because
  // that would show up later as a false difference in the open documents.
  for (const auto& [name, target] :
       {std::pair{"receivables", &source.receivables}, std::pair{"payables", &source.payables}}) {
    const auto member = value.find(name);
    if (member == value.end() || !member->is_number_integer()) {
      return std::unexpected(core::storage_error());
    }
    *target = member->get<core::Amount>();
  }
  return source;
}

// Fills the {} of the template with the amount as text; 1 becomes "0.01". The range is checked
// before the amount is formatted.
core::Result<std::string> optional_note(std::string_view templ, core::Amount amount) {
  TAVORO_TRY(check_safe(amount));
  return fill_template(templ, {core::format_amount_text(amount)});
}

// The query has to return one row per account, because a second row for the same id would replace
// the first and not add to it. Both callers group by account_id for that reason.
core::Result<std::map<std::string, core::Amount>> amounts_by_account(BooksContext& books,
                                                                     std::string_view sql,
                                                                     SqlParams params,
                                                                     std::string_view column) {
  const std::vector<RowMap> rows =
      TAVORO_TRY(query_all_rows(books.connection, sql, std::move(params)));
  std::map<std::string, core::Amount> out;
  for (const RowMap& row : rows) {
    const std::string_view id = TAVORO_TRY(row_str(row, "account_id"));
    const std::int64_t amount = TAVORO_TRY(row_int(row, column));
    out[std::string(id)] = amount;
  }
  return out;
}

// An account missing from the map counts as zero. The trial balance query leaves out accounts that
// net to nothing, so a missing id is normal here.
core::Amount lookup(const std::map<std::string, core::Amount>& map, const std::string& id) {
  const auto found = map.find(id);
  return found == map.end() ? 0 : found->second;
}

}  // namespace

// Several old accounts can go into one new account: -50,001 and 1 give -50,000. An account without
// rows gives 0. The sum itself is unchecked; the report calls this after adding the same rows with
// safe_add, which would have refused one out of range.
core::Amount sum_source_balances_for(std::span<const SwitchBalanceInput> rows,
                                     std::string_view account_id) {
  core::Amount sum = 0;
  for (const SwitchBalanceInput& row : rows) {
    if (row.account_id == account_id) sum += row.amount;
  }
  return sum;
}

// Compares what is owed by document and by ledger, with all four amounts given as positive when
// owed. The documents are compared first, and the old ledger is looked at only when they agree.
// The new ledger amount is carried along for the reader and does not affect the note.
core::Result<SwitchAgeing> switch_ageing(core::Amount source_documents, core::Amount source_ledger,
                                         core::Amount tavoro_documents,
                                         core::Amount tavoro_ledger) {
  for (const core::Amount amount :
       {source_documents, source_ledger, tavoro_documents, tavoro_ledger}) {
    TAVORO_TRY(check_safe(amount));
  }
  SwitchAgeing ageing{source_documents, source_ledger, tavoro_documents, tavoro_ledger, 0, {}};
  ageing.difference = TAVORO_TRY(safe_sub(tavoro_documents, source_documents));
  if (source_documents != tavoro_documents) {
    ageing.note = TAVORO_TRY(optional_note(
        "Tavoro's open documents differ by {}: documents added, paid or changed in Tavoro by "
        "that day",
        ageing.difference));
  } else if (source_ledger == tavoro_documents) {
    ageing.note = "Open documents match, and match the ledger";
  } else {
    // The documents agree at this point, so this is the part of the old ledger that no document
    // backs. A ledger of 32,000 over documents of 30,000 gives 2,000, shown as 20.00.
    const core::Amount more = TAVORO_TRY(safe_sub(source_ledger, tavoro_documents));
    ageing.note = TAVORO_TRY(optional_note(
        "Open documents match. The old ledger shows {} more than its open documents; that part "
        "came across without a document",
        more));
  }
  return ageing;
}

// Works the report out afresh from the stored run and the present books, and writes nothing. Old
// amounts come from the run's source_json; the new ones come from entries up to the balances date.
// An entry made later but dated on or before that day therefore changes the figures and the hash.
core::Result<SwitchReconciliation> switch_reconciliation_report(
    BooksContext& books, const std::optional<std::string>& run_id) {
  std::optional<RowMap> row;
  if (run_id) {
    row = TAVORO_TRY(
        query_first_row(books.connection, "SELECT * FROM switch_runs WHERE id=?", {*run_id}));
  } else {
    // Monthly summaries are passed over, so importing one afterwards does not hide the last run
    // that has a trial balance. The rowid decides between runs created at the same time.
    row = TAVORO_TRY(query_first_row(
        books.connection,
        "SELECT * FROM switch_runs WHERE system<>'sheet' ORDER BY created_at DESC,rowid DESC "
        "LIMIT 1"));
  }
  if (!row) {
    return std::unexpected(
        core::invalid_input("Nothing has been brought across. Bring your books across first"));
  }
  const std::string_view system_word = TAVORO_TRY(row_str(*row, "system"));
  const std::optional<SwitchSystem> system = parse_switch_system(system_word);
  if (!system) return std::unexpected(core::storage_error());
  // Reached only when the caller names such a run by its id, since the query for the latest run
  // leaves these out.
  if (*system == SwitchSystem::Sheet) {
    return std::unexpected(core::invalid_input(
        "A monthly summary has no trial balance to reconcile. Its months are in your books as "
        "journals"));
  }
  SwitchReconciliation report;
  const std::string_view id = TAVORO_TRY(row_str(*row, "id"));
  TAVORO_TRY(core::check_identifier(id));
  report.run_id = std::string(id);
  report.system = *system;
  const std::string_view switch_date = TAVORO_TRY(row_str(*row, "switch_date"));
  // Parsed before use because the queries below compare dates as text, which is right only for
  // well-formed ISO dates.
  report.switch_date = TAVORO_TRY(core::parse_iso_date(switch_date));
  const std::string_view balances_date = TAVORO_TRY(row_str(*row, "balances_date"));
  report.balances_date = TAVORO_TRY(core::parse_iso_date(balances_date));
  const std::string_view source_text = TAVORO_TRY(row_str(*row, "source_json"));
  const RunSource source = TAVORO_TRY(read_run_source(source_text));
  const std::string_view brought_at = TAVORO_TRY(row_str(*row, "created_at"));
  report.brought_at = std::string(brought_at);
  report.brought_by = TAVORO_TRY(row_text(*row, "created_by_name"));
  report.source_company = source.source_company;

  const Company company = TAVORO_TRY(require_company(books));
  report.company = company.name;
  const std::vector<Account> chart = TAVORO_TRY(list_accounts(books));
  // Holds pointers into chart, so chart must stay alive and unchanged for as long as this map is
  // used.
  std::map<std::string, const Account*> accounts;
  for (const Account& account : chart) accounts[account.id] = &account;

  const std::string& b = report.balances_date;
  // The full balance of each account at the end of the balances day, whatever the entries came
  // from. Accounts that net to zero are dropped and read back as 0 through lookup.
  const auto tavoro = TAVORO_TRY(amounts_by_account(
      books,
      "SELECT account_id, SUM(signed) AS signed FROM account_daily WHERE date<=? AND date>=? "
      "GROUP BY account_id HAVING SUM(signed)<>0 ORDER BY account_id",
      {b, std::string("0100-01-01")}, "signed"));
  // The share of those balances that the import itself put there: opening and journal entries, and
  // the entries of invoices and bills recorded as brought across. Entries that are no longer live
  // and reversals are left out, so a replaced opening does not count twice. The records are not
  // narrowed to one run, so those of earlier imports count too.
  const auto brought = TAVORO_TRY(amounts_by_account(
      books,
      "SELECT l.account_id,SUM(l.amount) AS amount FROM entry_lines l JOIN entries e ON "
      "e.id=l.entry_id JOIN entry_state s ON s.entry_id=e.id AND s.live=1 WHERE e.date<=?1 AND "
      "e.reverses_id IS NULL AND (e.id IN (SELECT target_id FROM switch_records WHERE kind IN "
      "('opening','journal')) OR e.id IN (SELECT i.entry_id FROM invoices i JOIN switch_records "
      "r ON r.target_id=i.id AND r.kind='invoice') OR e.id IN (SELECT b.entry_id FROM bills b "
      "JOIN switch_records r ON r.target_id=b.id AND r.kind='bill')) GROUP BY l.account_id",
      {b}, "amount"));
  // Found by role and not by code, so the report still works when these accounts have been
  // renumbered.
  const Account opening = TAVORO_TRY(account_for_role(books, core::AccountRole::OpeningBalances));
  const Account receivables = TAVORO_TRY(account_for_role(books, core::AccountRole::Receivables));
  const Account payables = TAVORO_TRY(account_for_role(books, core::AccountRole::Payables));

  std::map<std::string, SwitchReconLine> lines;
  // The signed sum of the whole old trial balance, 0 when it balances. With 10,001 and -10,000 it
  // is 1, and the opening account is then expected to hold -1.
  core::Amount imbalance = 0;
  for (const SwitchBalanceInput& old : source.balances) {
    // Creates the line on first sight and returns the same one for later rows, which is how
    // several old accounts gather under one new account.
    SwitchReconLine& line = lines[old.account_id];
    line.account_id = old.account_id;
    line.sources.push_back({old.source_key, old.source_code, old.source_name, old.amount});
    line.source_amount = TAVORO_TRY(safe_add(line.source_amount, old.amount));
    imbalance = TAVORO_TRY(safe_add(imbalance, old.amount));
  }
  // Adds a line for accounts that have a balance here but none in the old books; their source
  // amount stays 0. An account with neither gets no line.
  for (const auto& [account_id, amount] : tavoro) {
    (void)amount;
    lines[account_id].account_id = account_id;
  }
  // For each account, s is the old balance, t the balance here and r the part brought across. So t
  // - s is the whole difference, and t - r is what other entries added.
  for (auto& [account_id, line] : lines) {
    const core::Amount s = line.source_amount;
    const core::Amount t = lookup(tavoro, account_id);
    const core::Amount r = lookup(brought, account_id);
    // These two were summed by the database, outside safe_add, so their range is checked before
    // they are used.
    TAVORO_TRY(check_safe(t));
    TAVORO_TRY(check_safe(r));
    line.tavoro_amount = t;
    line.difference = TAVORO_TRY(safe_sub(t, s));
    line.other_entries = TAVORO_TRY(safe_sub(t, r));
    // An id that is not in the chart keeps its line, with code and name left blank, so its amount
    // still counts in the totals.
    if (const auto found = accounts.find(account_id); found != accounts.end()) {
      line.code = found->second->code;
      line.name = found->second->name;
    }
    // The causes are tried in order, the plain match first. An account that agrees in total is
    // reported as matching even if other entries have moved it and moved it back.
    if (t == s) {
      line.state = SwitchReconState::Matches;
      line.note = "Matches";
    } else if (r == s) {
      // The import brought exactly the old balance, so later entries explain the rest. With s and
      // r at 50,000 and t at 70,000, other entries add 20,000, shown as 200.00.
      line.state = SwitchReconState::TavoroEntries;
      line.note = TAVORO_TRY(
          optional_note("Entries made in Tavoro by that day add {}", line.other_entries));
    } else if (account_id == opening.id && line.difference - line.other_entries == -imbalance) {
      // The difference less the other entries is r - s, what the import put on the opening account
      // beyond its old balance. It has to be the exact opposite of the imbalance: with s at 0, r
      // at -1 and an imbalance of 1, it is -1. Entries made here on that account cancel out, so
      // they don't disturb the test.
      line.state = SwitchReconState::SourceImbalance;
      line.note = TAVORO_TRY(optional_note(
          "The old trial balance's debits and credits differ by {}; the difference sits here",
          imbalance < 0 ? -imbalance : imbalance));
    } else {
      // The single state that makes the report as a whole fail to match.
      line.state = SwitchReconState::Unexplained;
      line.note = "Doesn't match. Check which account this was brought into";
    }
  }
  for (auto& [account_id, line] : lines) {
    (void)account_id;
    // Puts an account's net balance on one side. Credits are kept as a positive total, so -20,000
    // is subtracted and raises them by 20,000; zero touches neither side.
    const auto add_side = [](core::Amount amount, core::Amount& debits,
                             core::Amount& credits) -> core::Status {
      if (amount > 0) debits = TAVORO_TRY(safe_add(debits, amount));
      if (amount < 0) credits = TAVORO_TRY(safe_sub(credits, amount));
      return {};
    };
    TAVORO_TRY(add_side(line.source_amount, report.source_debits, report.source_credits));
    TAVORO_TRY(add_side(line.tavoro_amount, report.tavoro_debits, report.tavoro_credits));
    // Moves the line out of the map, so its amounts have to be added to the totals before this
    // point.
    report.lines.push_back(std::move(line));
  }
  // The map yields lines by account id, and a stable sort keeps that order where code and name are
  // equal. The order is thus the same each time, which the hash depends on.
  std::stable_sort(report.lines.begin(), report.lines.end(),
                   [](const SwitchReconLine& left, const SwitchReconLine& right) {
                     return std::tie(left.code, left.name) < std::tie(right.code, right.name);
                   });

  const core::Json aged = TAVORO_TRY(aged_receivables(books, b));
  // A result without this member counts as nothing outstanding.
  const core::Amount open_invoices = aged.value("outstanding", core::Amount{0});
  report.receivables = TAVORO_TRY(
      switch_ageing(source.receivables, sum_source_balances_for(source.balances, receivables.id),
                    open_invoices, lookup(tavoro, receivables.id)));
  const AgedPayables owed = TAVORO_TRY(
      payables_by_contact(books, PayablesQuery{b, std::nullopt, std::nullopt}, std::nullopt));
  // The payables account normally carries a credit, so both ledger amounts are negated to compare
  // with the documents: -20,000 becomes 20,000 owed. Receivables need no such turn.
  report.payables = TAVORO_TRY(switch_ageing(source.payables,
                                             -sum_source_balances_for(source.balances, payables.id),
                                             owed.outstanding, -lookup(tavoro, payables.id)));
  // Lines explained by entries made here, or by the old books not balancing, still leave this
  // true. It is also true when there are no lines.
  report.matches = std::none_of(report.lines.begin(), report.lines.end(), [](const auto& line) {
    return line.state == SwitchReconState::Unexplained;
  });
  // Has to come last: the hash covers the report as it stands before its own hash is filled in, so
  // a field set afterwards would not be covered.
  report.hash = TAVORO_TRY(json_sha256_hex(serialize_switch_reconciliation(report)));
  return report;
}

core::Json serialize_switch_ageing(const SwitchAgeing& ageing) {
  core::Json out = core::Json::object();
  out["difference"] = ageing.difference;
  out["note"] = ageing.note;
  out["sourceDocuments"] = ageing.source_documents;
  out["sourceLedger"] = ageing.source_ledger;
  out["tavoroDocuments"] = ageing.tavoro_documents;
  out["tavoroLedger"] = ageing.tavoro_ledger;
  return out;
}

// Serves both as the reply and as the text that is hashed. Adding, renaming or dropping a member
// here, or in serialize_switch_ageing, gives the same books a new fingerprint, which would no
// longer agree with a sheet already signed.
core::Json serialize_switch_reconciliation(const SwitchReconciliation& report) {
  core::Json lines = core::Json::array();
  for (const SwitchReconLine& line : report.lines) {
    core::Json sources = core::Json::array();
    for (const SwitchSourceAccount& source : line.sources) {
      core::Json item = core::Json::object();
      item["amount"] = source.amount;
      item["code"] = optional_text_json(source.code);
      item["key"] = source.key;
      item["name"] = source.name;
      sources.push_back(std::move(item));
    }
    core::Json item = core::Json::object();
    item["accountId"] = line.account_id;
    item["code"] = line.code;
    item["difference"] = line.difference;
    item["name"] = line.name;
    item["note"] = line.note;
    item["otherEntries"] = line.other_entries;
    item["sourceAmount"] = line.source_amount;
    item["sources"] = std::move(sources);
    // The state's numeric value is the index, so the word table has to keep the order of the enum.
    item["state"] = kSwitchReconStateWords[static_cast<std::size_t>(line.state)];
    item["tavoroAmount"] = line.tavoro_amount;
    lines.push_back(std::move(item));
  }
  core::Json out = core::Json::object();
  out["balancesDate"] = report.balances_date;
  out["broughtAt"] = report.brought_at;
  out["broughtBy"] = optional_text_json(report.brought_by);
  out["company"] = report.company;
  out["hash"] = report.hash;
  out["lines"] = std::move(lines);
  out["matches"] = report.matches;
  out["payables"] = serialize_switch_ageing(report.payables);
  out["receivables"] = serialize_switch_ageing(report.receivables);
  out["runId"] = report.run_id;
  out["sourceCompany"] = optional_text_json(report.source_company);
  out["sourceCredits"] = report.source_credits;
  out["sourceDebits"] = report.source_debits;
  out["switchDate"] = report.switch_date;
  out["system"] = switch_system_word(report.system);
  out["systemName"] = switch_system_name(report.system);
  out["tavoroCredits"] = report.tavoro_credits;
  out["tavoroDebits"] = report.tavoro_debits;
  return out;
}

// ---- the sign-off sheet -------------------------------------------------------------

namespace {

// Counts characters by skipping the continuation bytes of UTF-8, those of the form 10xxxxxx.
// "Café" is five bytes but counts as 4, which keeps the columns straight.
std::size_t utf8_length(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

// The byte offset after the first `chars` characters.
std::size_t utf8_prefix(std::string_view text, std::size_t chars) {
  // Stops only at the first byte of a character, so a cut never splits one. For "Café x" and 4
  // characters the offset is 5, as the é takes two bytes. Shorter text gives its full size.
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (seen == chars) return i;
      ++seen;
    }
  }
  return text.size();
}

// Text already wider than the column is returned whole. A long amount then pushes the columns
// after it to the right but never loses digits.
std::string pad_left(std::string_view text, std::size_t width) {
  const std::size_t length = utf8_length(text);
  return std::string(length < width ? width - length : 0, ' ') + std::string(text);
}

std::string pad_right(std::string_view text, std::size_t width) {
  const std::size_t length = utf8_length(text);
  return std::string(text) + std::string(length < width ? width - length : 0, ' ');
}

// Fixed widths line up because the sheet is printed in Courier. One row takes 40 + 1 + 18 + 1 + 18
// = 78 characters, and row4 adds 19 more for a total of 97.
std::string row3(std::string_view label, std::string_view a, std::string_view b) {
  return pad_right(label, 40) + " " + pad_left(a, 18) + " " + pad_left(b, 18);
}

std::string row4(std::string_view label, std::string_view a, std::string_view b,
                 std::string_view c) {
  return row3(label, a, b) + " " + pad_left(c, 18);
}

std::string money(core::Amount amount) {
  return core::format_amount_text(amount);
}

// A missing code and a blank one are treated alike, so the name doesn't start with a stray space.
std::string labelled(const std::optional<std::string>& code, std::string_view name) {
  if (code && !code->empty()) return *code + " " + std::string(name);
  return std::string(name);
}

}  // namespace

// Cuts to width - 1 characters and ends with a full stop to show the cut: "Receivable" at width 5
// becomes "Rece.". Text that fits is returned unchanged, and so is text given a width of 0, which
// would otherwise wrap around in width - 1.
std::string fit_text(std::string_view text, std::size_t width) {
  if (utf8_length(text) <= width || width == 0) return std::string(text);
  return std::string(text.substr(0, utf8_prefix(text, width - 1))) + ".";
}

std::string format_display_date(std::string_view date) {
  static constexpr std::array<std::string_view, 12> kMonths = {
      "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const auto parsed = core::parse_iso_date(date);
  if (!parsed) return std::string(date);
  // Reading fixed positions is sound only after the parse above, which also keeps the month within
  // 1 to 12 and so within the table. "2024-02-01" gives month 2 and day 1, shown as "1 Feb 2024"
  // without a leading zero.
  const int month = (date[5] - '0') * 10 + (date[6] - '0');
  const int day = (date[8] - '0') * 10 + (date[9] - '0');
  return std::to_string(day) + " " + std::string(kMonths[static_cast<std::size_t>(month - 1)]) +
         " " + std::string(date.substr(0, 4));
}

// Lays out the report as plain text, one string per printed line, with blank strings as spacing.
// Amounts are taken from the report and never worked out again, so the sheet and the fingerprint
// at its foot describe the same figures.
std::vector<std::string> switch_sign_off_sheet(const SwitchReconciliation& report) {
  std::vector<std::string> out;
  out.push_back(report.company);
  std::string from = "Brought across from: " + std::string(switch_system_name(report.system));
  if (report.source_company) from += " (" + *report.source_company + ")";
  out.push_back(std::move(from));
  out.push_back("Balances at the end of " + format_display_date(report.balances_date) +
                ". First day in Tavoro: " + format_display_date(report.switch_date) + ".");
  std::string_view day = report.brought_at;
  // Keeps just the date part of a timestamp. If byte 10 falls inside a multi-byte character, the
  // text is left whole so that the sheet never holds half a character.
  if (day.size() >= 10 &&
      (day.size() == 10 || (static_cast<unsigned char>(day[10]) & 0xC0) != 0x80)) {
    day = day.substr(0, 10);
  }
  std::string on = "Brought across on " + std::string(day);
  if (report.brought_by) on += " by " + *report.brought_by;
  out.push_back(on + ".");
  out.emplace_back();
  out.emplace_back("TRIAL BALANCE (debit positive, credit negative)");
  out.push_back(row4("Account in Tavoro", "Old system", "Tavoro", "Difference"));
  // As wide as a full row4: 40 for the label and three times 19 for the amounts. It has to follow
  // if those widths change.
  const std::string rule(97, '-');
  out.push_back(rule);
  for (const SwitchReconLine& line : report.lines) {
    const std::string label = line.code.empty() ? line.name : line.code + " " + line.name;
    out.push_back(row4(fit_text(label, 40), money(line.source_amount), money(line.tavoro_amount),
                       money(line.difference)));
    // Shows how the old accounts add up to the line above, such as -50,001 and 1 under a line of
    // -50,000.
    for (const SwitchSourceAccount& source : line.sources) {
      out.push_back("   from " + pad_right(fit_text(labelled(source.code, source.name), 33), 33) +
                    " " + pad_left(money(source.amount), 18));
    }
    // Lines that match stay without a note, so those that need a look stand out.
    if (line.state != SwitchReconState::Matches) out.push_back("   " + line.note);
  }
  out.push_back(rule);
  out.push_back(row3("Debits", money(report.source_debits), money(report.tavoro_debits)));
  out.push_back(row3("Credits", money(report.source_credits), money(report.tavoro_credits)));
  out.emplace_back();
  // Both sections share one layout. The pairs hold pointers into the report, so nothing is copied.
  for (const auto& [heading, ageing] :
       {std::pair<std::string_view, const SwitchAgeing*>{"WHAT CUSTOMERS OWE (open invoices)",
                                                         &report.receivables},
        std::pair<std::string_view, const SwitchAgeing*>{"WHAT YOU OWE SUPPLIERS (open bills)",
                                                         &report.payables}}) {
    out.emplace_back(heading);
    out.push_back(row4("", "Old system", "Tavoro", "Difference"));
    out.push_back(row4("Open documents", money(ageing->source_documents),
                       money(ageing->tavoro_documents), money(ageing->difference)));
    out.push_back(
        row3("Ledger balance", money(ageing->source_ledger), money(ageing->tavoro_ledger)));
    out.push_back("   " + ageing->note);
    out.emplace_back();
  }
  out.emplace_back(report.matches ? "Every line matches, or differs only by entries made in Tavoro."
                                  : "Some lines don't match. See the notes above before signing.");
  out.emplace_back();
  // Lets a signed sheet be compared with the report later: if an entry dated on or before the
  // balances day has since changed a figure, the two no longer agree.
  out.push_back("Fingerprint of these figures (SHA-256): " + report.hash);
  out.emplace_back();
  out.emplace_back();
  out.emplace_back(
      "Prepared by: ____________________________  Signature: __________________  Date: "
      "____________");
  out.emplace_back();
  out.emplace_back();
  out.emplace_back(
      "Checked by:  ____________________________  Signature: __________________  Date: "
      "____________");
  return out;
}

}  // namespace tavoro::db
