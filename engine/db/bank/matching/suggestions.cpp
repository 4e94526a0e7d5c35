// Transfer pairs and already-booked matches for waiting lines, and the list of
// suggestions the user hid.
#include "db/bank/matching/suggestions.hpp"

#include <array>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "core/account_role.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/bank/settings/recon_settings.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/device_events.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/books.hpp"

namespace tavoro::db {
namespace {

// account_name_words refuses a longer name with an error, while name_words has no such limit. The
// size is in bytes, so a name in multi-byte letters reaches it with fewer characters.
constexpr std::size_t kMostAccountNameBytes = 65'536;
// Bytes again, and inclusive: a key of 256 bytes is kept, one of 257 is refused.
constexpr std::size_t kMostSuggestionKeyBytes = 256;

// Phrases are written as mention_text leaves a text: lower case, one space between words, no
// punctuation. So "Own A/C" is met by "own a c" and "to M-Pesa" by "to m pesa", while a phrase
// listed with a capital or a hyphen could not match. The array size is written out, so a new
// phrase needs the number raised too.
constexpr std::array<std::string_view, 18> kTransferPhrases = {
    "own account",   "own a c",          "sweep",         "settlement",   "settle funds",
    "to bank",       "from bank",        "inter account", "interaccount", "internal transfer",
    "self transfer", "transfer to self", "to mpesa",      "from mpesa",   "to m pesa",
    "from m pesa",   "mpesa to bank",    "bank to mpesa"};

// name_words drops these wherever they stand in a name, so they reach neither its result nor a
// mention test. Entries must be lower case, as the words compared with them already are.
constexpr std::array<std::string_view, 31> kNeverNameWords = {
    "ltd",  "limited", "co",      "company", "enterprises", "enterprise", "the",      "and",
    "plc",  "inc",     "llc",     "group",   "pty",         "cc",         "funds",    "received",
    "from", "payment", "paid",    "to",      "transfer",    "customer",   "merchant", "mpesa",
    "pesa", "acc",     "account", "paybill", "till",        "buy",        "goods"};

// These may stay in the result of name_words, but telling_words passes over them: a text with
// "savings" in it would otherwise point at every account with that word in its name.
constexpr std::array<std::string_view, 21> kCommonNameWords = {
    "bank", "cash",     "money", "mobile", "current", "savings", "saving",
    "main", "business", "kes",   "ksh",    "usd",     "wallet",  "hand",
    "on",   "of",       "my",    "float",  "petty",   "mpesa",   "pesa"};

template <std::size_t N>
bool word_listed(const std::array<std::string_view, N>& words, std::string_view word) {
  for (std::string_view listed_word : words) {
    if (listed_word == word) return true;
  }
  return false;
}

// Lower case, every character but letters and digits a space, runs of spaces
// one, and a space at each end, so " word " finds whole words.
std::string mention_text(std::string_view text) {
  // Lower case comes first because the phrases and name words looked up in this text are lower
  // case too. Positions below are byte offsets into the lowered copy, whose length may differ from
  // the original's.
  const std::string lowered = core::to_unicode_lower(text);
  std::string spaced;
  spaced.reserve(lowered.size() + 2);
  // The leading space lets the first word be found and means back() never meets an empty string.
  // Empty text ends as a single space, in which no word is found.
  spaced.push_back(' ');
  std::size_t pos = 0;
  while (pos < lowered.size()) {
    const core::DecodedChar decoded = core::decode_utf8(lowered, pos);
    if (core::is_unicode_alphanumeric(decoded.code_point)) {
      // The character's own bytes are copied, so a multi-byte letter such as é stays whole.
      spaced.append(lowered, pos, decoded.length_bytes);
    } else if (spaced.back() != ' ') {
      spaced.push_back(' ');
    }
    pos += decoded.length_bytes;
  }
  if (spaced.back() != ' ') spaced.push_back(' ');
  return spaced;
}

// Expects text made by mention_text. The spaces around the word limit it to whole words: " harbour
// " is not in " deposit harbours ". A phrase of several words works the same way, since runs of
// spaces are already one.
bool has_spaced_word(std::string_view spaced, std::string_view word) {
  std::string needle;
  needle.reserve(word.size() + 2);
  needle.push_back(' ');
  needle.append(word);
  needle.push_back(' ');
  return spaced.find(needle) != std::string_view::npos;
}

bool names_transfer(std::string_view spaced) {
  for (std::string_view phrase : kTransferPhrases) {
    if (has_spaced_word(spaced, phrase)) return true;
  }
  return false;
}

// The name words that count as a mention: at least 3 characters and not common.
std::vector<std::string> telling_words(const std::vector<std::string>& words) {
  std::vector<std::string> telling;
  for (const std::string& word : words) {
    // Length is counted in code points, not bytes, so a two-letter word of multi-byte letters is
    // still too short. For "Harbour Savings Ltd", name_words gives harbour and savings, and only
    // harbour is left here.
    if (core::code_point_count(word) >= 3 && !word_listed(kCommonNameWords, word)) {
      telling.push_back(word);
    }
  }
  return telling;
}

// A transfer phrase is enough whatever account is meant, so an account with no telling words can
// still count as mentioned.
bool mentions_words(std::string_view spaced, const std::vector<std::string>& telling) {
  if (names_transfer(spaced)) return true;
  for (const std::string& word : telling) {
    if (has_spaced_word(spaced, word)) return true;
  }
  return false;
}

// Read once for a whole search and keyed by account id. An account whose words are all common,
// such as one named "Cash", gets an empty list. One name over the length limit fails the whole
// read.
core::Result<std::map<std::string, std::vector<std::string>>> telling_words_by_account(
    BooksContext& books) {
  std::map<std::string, std::vector<std::string>> by_account;
  const std::vector<Account> accounts = TAVORO_TRY(list_accounts(books));
  for (const Account& account : accounts) {
    const std::vector<std::string> words = TAVORO_TRY(account_name_words(account.name));
    by_account.emplace(account.id, telling_words(words));
  }
  return by_account;
}

core::Result<std::string> suggestion_text_column(const RowMap& row, std::string_view column) {
  const std::string_view text = TAVORO_TRY(row_str(row, column));
  return std::string(text);
}

// A stored value that core::safe_amount refuses ends the read with its error instead of entering
// the fee sums.
core::Result<core::Amount> suggestion_amount_column(const RowMap& row, std::string_view column) {
  const std::int64_t value = TAVORO_TRY(row_int(row, column));
  return core::safe_amount(value);
}

// Appended to a WHERE clause, so it begins with AND and needs the entries table under the alias e.
// It leaves out a reversing entry as well as one whose state row says live=0; an entry with no
// state row counts as live.
constexpr std::string_view kLiveUnreversed =
    " AND e.reverses_id IS NULL AND NOT EXISTS(SELECT 1 FROM entry_state st WHERE "
    "st.entry_id=e.id AND st.live=0)";

// (from, to) pairs of money accounts some standing entry has moved money between.
// Whether money has moved from one money account to another in a live,
// unreversed entry, read once for each account paid out of that a suggestion
// meets: the accounts its money lines went to. Reading every pair the journal
// holds walked every money line paid out, seconds on a large book, even with
// no statement line to pair.
class KnownPairs {
 public:
  // Keeps a reference, so the books must outlive this object. Cached sets are not refreshed, which
  // is why find_transfer_pairs makes a new object for each search.
  explicit KnownPairs(BooksContext& books) : books_(books) {}

  // Direction matters: the answer for (from, to) says nothing of (to, from). An account that paid
  // no other is cached as an empty set, so it is not queried again.
  core::Result<bool> contains(const std::string& from, const std::string& to) {
    auto found = paid_to_.find(from);
    if (found == paid_to_.end()) {
      auto accounts = TAVORO_TRY(accounts_paid_from(from));
      found = paid_to_.emplace(from, std::move(accounts)).first;
    }
    return found->second.contains(to);
  }

 private:
  core::Result<std::set<std::string, std::less<>>> accounts_paid_from(const std::string& from) {
    const core::Json roles =
        core::Json::array({core::account_role_word(core::AccountRole::Cash),
                           core::account_role_word(core::AccountRole::Bank),
                           core::account_role_word(core::AccountRole::MobileMoney)});
    const std::string role_list = TAVORO_TRY(compact_json_text(roles));
    std::set<std::string, std::less<>> accounts;
    // A negative amount is money leaving the account, a positive one money arriving in another
    // within the same entry. Lines of -300 on a bank account and 300 on a wallet put the wallet in
    // the bank account's set. If `from` is not itself a money account, the test on ?1 fails and
    // the set stays empty.
    TAVORO_TRY(query_each_column_row(
        books_.connection,
        // The join order is fixed: the account's money lines paid out, then a
        // money line received in the same entry, and only for those the entry
        // itself.
        "WITH money AS (SELECT id FROM accounts WHERE role IN (SELECT value FROM json_each(?2))) "
        "SELECT DISTINCT b.account_id FROM entry_lines a CROSS JOIN entry_lines b CROSS JOIN "
        "entries e WHERE a.account_id=?1 AND ?1 IN (SELECT id FROM money) AND a.amount<0 "
        "AND b.entry_id=a.entry_id AND b.account_id<>a.account_id AND b.amount>0 "
        "AND b.account_id IN (SELECT id FROM money) AND e.id=a.entry_id" +
            std::string(kLiveUnreversed),
        {from, role_list}, [&](const ColumnRow& row) -> core::Result<RowFlow> {
          const std::string_view to = TAVORO_TRY(row.text(0));
          accounts.emplace(to);
          return RowFlow::Continue;
        }));
    return accounts;
  }

  BooksContext& books_;
  std::map<std::string, std::set<std::string, std::less<>>, std::less<>> paid_to_;
};

core::Json transfer_suggestion_json(const TransferSuggestion& suggestion) {
  return core::Json{{"fee", suggestion.fee},
                    {"outLineId", suggestion.out_line_id},
                    {"inLineId", suggestion.in_line_id},
                    {"amount", suggestion.amount},
                    {"reasons", suggestion.reasons}};
}

// A missing memo is sent as null, not as empty text, so the two stay distinct.
core::Json entry_match_json(const EntryMatch& match) {
  return core::Json{{"lineId", match.line_id},
                    {"entryId", match.entry_id},
                    {"date", match.date},
                    {"memo", match.memo ? core::Json(*match.memo) : core::Json(nullptr)},
                    {"source", match.source},
                    {"amount", match.amount},
                    {"gapDays", match.gap_days}};
}

}  // namespace

core::Result<std::vector<std::string>> account_name_words(std::string_view name) {
  if (name.size() > kMostAccountNameBytes) {
    return std::unexpected(
        core::invalid_input("This description is too long. Shorten it and try again."));
  }
  return name_words(name);
}

std::vector<std::string> name_words(std::string_view name) {
  const std::string lowered = core::to_unicode_lower(name);
  std::vector<std::string> words;
  std::string run;
  // Closes the current run and keeps it only if it has at least 2 characters, is not listed, is
  // not digits alone and is not already there, so words come out once, in the order of the name.
  // "Harbour 24 Traders Ltd" gives harbour and traders. The run is cleared either way, or the next
  // word would be joined to it.
  const auto keep_run = [&] {
    const bool all_digits = std::ranges::all_of(run, [](char c) { return c >= '0' && c <= '9'; });
    if (core::code_point_count(run) >= 2 && !word_listed(kNeverNameWords, run) && !all_digits &&
        std::ranges::find(words, run) == words.end()) {
      words.push_back(run);
    }
    run.clear();
  };
  std::size_t pos = 0;
  while (pos < lowered.size()) {
    const core::DecodedChar decoded = core::decode_utf8(lowered, pos);
    if (core::is_unicode_alphanumeric(decoded.code_point)) {
      run.append(lowered, pos, decoded.length_bytes);
    } else if (!run.empty()) {
      keep_run();
    }
    pos += decoded.length_bytes;
  }
  // A name ending in a letter or digit leaves its last run open, as no separator came to close it.
  if (!run.empty()) keep_run();
  return words;
}

core::Result<bool> text_mentions_account(std::string_view text, std::string_view account_name) {
  const std::string spaced = mention_text(text);
  // Phrases are tried first, so "to m-pesa" is a mention even with an empty account name.
  if (names_transfer(spaced)) return true;
  const std::vector<std::string> words = TAVORO_TRY(account_name_words(account_name));
  return mentions_words(spaced, telling_words(words));
}

// The search is greedy. Pairs come by rising fee, then by the out line's date and row, then by the
// nearer in line, and the first pair with a reason takes both lines. The query's ORDER BY
// therefore decides which pairs are made, not just how they are listed.
core::Result<std::vector<TransferSuggestion>> find_transfer_pairs(BooksContext& books) {
  const ReconSettings settings = TAVORO_TRY(read_recon_settings(books));
  const auto words = TAVORO_TRY(telling_words_by_account(books));
  KnownPairs pairs(books);
  // words_of returns a reference, so an account not in the map needs an empty list that outlives
  // the call.
  const std::vector<std::string> none;
  const auto words_of = [&](const std::string& account) -> const std::vector<std::string>& {
    const auto found = words.find(account);
    return found == words.end() ? none : found->second;
  };
  std::map<std::string, std::string> spaced_texts;  // by line id, each made once
  // One line can turn up in many candidate pairs. References into a std::map stay valid as it
  // grows, so a returned text survives later additions.
  const auto spaced_of = [&](const std::string& id, std::string_view text) -> const std::string& {
    auto found = spaced_texts.find(id);
    if (found == spaced_texts.end()) found = spaced_texts.emplace(id, mention_text(text)).first;
    return found->second;
  };

  std::set<std::string> used;
  std::vector<TransferSuggestion> suggestions;
  // Bounds come from the outgoing amount: with -10,000 and a largest difference of 500, an in line
  // must hold 9,500 to 10,000. max(1, ...) keeps the lower bound above zero for small payments.
  // INDEXED BY makes SQLite refuse the statement if it cannot use that index, so a change to the
  // index must be matched here.
  TAVORO_TRY(query_each_row(
      books.connection,
      "SELECT o.id AS out_id,i.id AS in_id,i.amount AS in_amount,o.amount AS out_amount,"
      "o.money_account_id AS out_account,i.money_account_id AS in_account,"
      "o.description||' '||COALESCE(o.counterparty,'') AS out_text,"
      "i.description||' '||COALESCE(i.counterparty,'') AS in_text "
      // Both sides are read by amount: each out line seeks the in lines of the
      // amounts it may pair with, rather than the planner's scan of every line.
      "FROM statement_lines o INDEXED BY statement_lines_amount "
      "CROSS JOIN statement_lines i INDEXED BY statement_lines_amount "
      "WHERE o.status='new' AND o.amount<0 AND i.status='new' "
      "AND i.amount BETWEEN max(1,-o.amount-?1) AND -o.amount "
      "AND i.money_account_id<>o.money_account_id "
      "AND abs(julianday(i.date)-julianday(o.date))<=?2 "
      "ORDER BY -o.amount-i.amount,o.date,o.rowid,abs(julianday(i.date)-julianday(o.date)),"
      "i.date,i.rowid",
      {settings.transfer_max_difference, std::int64_t{settings.transfer_window_days}},
      [&](RowMap&& row) -> core::Result<RowFlow> {
        const std::string out_id = TAVORO_TRY(suggestion_text_column(row, "out_id"));
        const std::string in_id = TAVORO_TRY(suggestion_text_column(row, "in_id"));
        // Used lines are passed over here because the pairs taken are only known while the rows
        // arrive.
        if (used.contains(out_id) || used.contains(in_id)) return RowFlow::Continue;
        const core::Amount in_amount = TAVORO_TRY(suggestion_amount_column(row, "in_amount"));
        const core::Amount out_amount = TAVORO_TRY(suggestion_amount_column(row, "out_amount"));
        // The outgoing amount is negative: -10,000 out and 9,710 in leave a fee of 290. The
        // query's upper bound keeps the fee from falling below 0.
        const core::Amount fee = TAVORO_TRY(core::safe_amount(-core::Wide{out_amount} - in_amount));
        // Tests the fee's share of the money received in basis points, multiplied out so that no
        // division rounds it. With a limit of 300 and 10,000 received, a fee of 300 passes
        // (3,000,000 on both sides) and 301 does not.
        if (core::Wide{fee} * 10'000 > core::Wide{in_amount} * settings.transfer_max_fee_bps) {
          return RowFlow::Continue;
        }
        const std::string out_account = TAVORO_TRY(suggestion_text_column(row, "out_account"));
        const std::string in_account = TAVORO_TRY(suggestion_text_column(row, "in_account"));
        const std::string_view out_text = TAVORO_TRY(row_str(row, "out_text"));
        const std::string_view in_text = TAVORO_TRY(row_str(row, "in_text"));
        TransferSuggestion suggestion{fee, out_id, in_id, in_amount, {}};
        // Each side is searched for the other side's account: the out line may name where the
        // money went, the in line where it came from.
        if (mentions_words(spaced_of(out_id, out_text), words_of(in_account)) ||
            mentions_words(spaced_of(in_id, in_text), words_of(out_account))) {
          suggestion.reasons.emplace_back("wording");
        }
        const bool known = TAVORO_TRY(pairs.contains(out_account, in_account));
        if (known) suggestion.reasons.emplace_back("knownPair");
        if (fee == 0) suggestion.reasons.emplace_back("exactAmount");
        // With a fee, a near amount and date are not enough. Leaving before the two inserts keeps
        // both lines free for a later pair.
        if (suggestion.reasons.empty()) return RowFlow::Continue;
        used.insert(out_id);
        used.insert(in_id);
        suggestions.push_back(std::move(suggestion));
        return RowFlow::Continue;
      }));
  return suggestions;
}

// Takes lines by date and row, each with its journal lines from nearest to farthest and then by
// e.seq, and gives a line the first one not yet taken. Amounts must agree exactly. An empty
// `line_ids` names nothing and gives no matches, while nullopt reads every waiting line.
core::Result<std::vector<EntryMatch>> statement_line_candidates(
    BooksContext& books, std::optional<std::span<const std::string>> line_ids) {
  const ReconSettings settings = TAVORO_TRY(read_recon_settings(books));
  // Becomes a SQLite date modifier once the query puts a sign before it: for 3 days, '-'||?1 is
  // "-3 days". Both ends of the window count.
  const std::string window = std::to_string(settings.entry_match_window_days) + " days";
  // The order follows the numbered places in the query: ?1 is the window, and ?2, the ids as JSON,
  // is bound only when lines are named.
  std::vector<SqlValue> params{window};
  // Named lines are given what the whole inbox gives them. An entry is
  // offered by its line's account and amount to the waiting lines in date
  // order, so the lines that can take one of theirs first are the waiting
  // lines of the same account and amount up to the last of them: those are
  // read, by the amount's index, rather than every waiting line.
  std::string lines = "s.status='new'";
  if (line_ids) {
    lines =
        "s.status='new' AND (s.money_account_id,s.amount) IN (SELECT money_account_id,amount FROM "
        "named) AND s.date<=(SELECT MAX(date) FROM named)";
    std::string ids = TAVORO_TRY(compact_json_text(
        core::Json(std::vector<std::string>(line_ids->begin(), line_ids->end()))));
    params.emplace_back(std::move(ids));
  }
  // "+status" keeps the planner on the named lines' keys rather than every
  // waiting line in date order. Each line of an entry is offered once, to one
  // waiting line of its own account and amount, so an entry with two lines on
  // one money account is offered to a statement line for each, and no amount's
  // contest reaches into another's.
  const std::string named =
      line_ids ? "WITH named AS (SELECT money_account_id,amount,date FROM statement_lines "
                 "WHERE id IN (SELECT value FROM json_each(?2)) AND +status='new') "
               : "";
  const std::set<std::string, std::less<>> wanted =
      line_ids ? std::set<std::string, std::less<>>(line_ids->begin(), line_ids->end())
               : std::set<std::string, std::less<>>();
  std::set<std::string> matched_lines;
  std::set<std::pair<std::string, std::int64_t>> offered;  // (entry, its line number)
  std::vector<EntryMatch> matches;
  // Opening and reversal entries are left out, and so is a journal line in a confirmed match. A
  // match group in any other status leaves its lines on offer.
  TAVORO_TRY(query_each_row(
      books.connection,
      named +
          "SELECT s.id AS line_id,e.id AS entry_id,e.date AS date,e.memo AS memo,e.source AS "
          "source,"
          "l.amount AS amount,l.line_no AS line_no,"
          "CAST(abs(julianday(s.date)-julianday(e.date)) AS INTEGER) AS gap "
          "FROM statement_lines s JOIN entry_lines l ON l.account_id=s.money_account_id "
          "AND l.amount=s.amount JOIN entries e ON e.id=l.entry_id "
          "WHERE " +
          lines +
          " AND e.date>=date(s.date,'-'||?1) AND e.date<=date(s.date,'+'||?1) "
          "AND e.source NOT IN ('opening','reversal')" +
          std::string(kLiveUnreversed) +
          " AND NOT EXISTS(SELECT 1 FROM match_items m JOIN match_groups g ON g.id=m.group_id "
          "WHERE m.entry_id=l.entry_id AND m.line_no=l.line_no AND g.status='confirmed') "
          "ORDER BY s.date,s.rowid,gap,e.seq",
      params, [&](RowMap&& row) -> core::Result<RowFlow> {
        std::string line_id = TAVORO_TRY(suggestion_text_column(row, "line_id"));
        // Must come before the insert into `offered`: a line that already has its match would
        // otherwise claim its farther entries too and keep them from later lines.
        if (matched_lines.contains(line_id)) return RowFlow::Continue;
        std::string entry_id = TAVORO_TRY(suggestion_text_column(row, "entry_id"));
        const std::int64_t line_no = TAVORO_TRY(row_int(row, "line_no"));
        // A journal line already taken sends this statement line on to its next row; if no row is
        // left, it stays without a match.
        if (!offered.emplace(entry_id, line_no).second) return RowFlow::Continue;
        EntryMatch match;
        match.line_id = line_id;
        match.entry_id = std::move(entry_id);
        match.date = TAVORO_TRY(row_str(row, "date"));
        match.memo = TAVORO_TRY(row_text(row, "memo"));
        match.source = TAVORO_TRY(row_str(row, "source"));
        match.amount = TAVORO_TRY(suggestion_amount_column(row, "amount"));
        const std::int64_t gap = TAVORO_TRY(row_int(row, "gap"));
        // The query takes the absolute difference, so the unsigned cast meets no negative value.
        match.gap_days = static_cast<std::uint32_t>(gap);
        matched_lines.insert(std::move(line_id));
        // Filtered last, once the entry is marked as taken. With a and b alike and only b asked
        // for, a still takes the nearest entry and b gets the next, as in the whole inbox.
        if (!line_ids || wanted.contains(match.line_id)) matches.push_back(std::move(match));
        return RowFlow::Continue;
      }));
  return matches;
}

static core::Result<core::Json> suggest_transfers_command(BooksContext& books, std::string_view,
                                                          std::span<const core::Json>) {
  const std::vector<TransferSuggestion> suggestions = TAVORO_TRY(find_transfer_pairs(books));
  core::Json reply = core::Json::array();
  for (const TransferSuggestion& suggestion : suggestions) {
    reply.push_back(transfer_suggestion_json(suggestion));
  }
  return reply;
}

static core::Result<core::Json> suggest_entry_matches_command(BooksContext& books, std::string_view,
                                                              std::span<const core::Json>) {
  // Called without ids, so it covers every waiting line; one with no match is absent from the
  // reply.
  const std::vector<EntryMatch> matches = TAVORO_TRY(statement_line_candidates(books));
  core::Json reply = core::Json::array();
  for (const EntryMatch& match : matches) reply.push_back(entry_match_json(match));
  return reply;
}

static core::Result<core::Json> dismissed_suggestions_command(BooksContext& books, std::string_view,
                                                              std::span<const core::Json>) {
  core::Json reply = core::Json::array();
  // A row with dismissed=0 is a dismissal that was undone, or a key only ever sent with false, and
  // is left out.
  TAVORO_TRY(query_each_row(books.connection,
                            "SELECT id FROM dismissed_suggestions WHERE dismissed=1 ORDER BY id",
                            {}, [&](RowMap&& row) -> core::Result<RowFlow> {
                              const std::string_view id = TAVORO_TRY(row_str(row, "id"));
                              reply.push_back(id);
                              return RowFlow::Continue;
                            }));
  return reply;
}

// Takes the key and a boolean: true hides the suggestion, false shows it again. The checks run
// before the transaction opens, so a refused call writes neither a row nor an event.
static core::Result<core::Json> dismiss_suggestion_command(BooksContext& books, std::string_view,
                                                           std::span<const core::Json> args) {
  const std::string key = TAVORO_TRY(parse_text_arg(argument_at(args, 0)));
  const core::Json& flag = argument_at(args, 1);
  if (!flag.is_boolean()) return std::unexpected(core::fields_error());
  if (key.empty() || key.size() > kMostSuggestionKeyBytes) {
    return std::unexpected(core::invalid_input("Choose a suggestion"));
  }
  const bool dismissed = flag.get<bool>();
  // The row and its event share one transaction so that neither stands without the other. The
  // upsert keeps one row per key, and undoing sets 0 instead of deleting. Each accepted call adds
  // an event, even when the row already held that value.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    TAVORO_TRY(sql_execute(inner.connection,
                           "INSERT INTO dismissed_suggestions(id,dismissed) VALUES(?,?) "
                           "ON CONFLICT(id) DO UPDATE SET dismissed=excluded.dismissed",
                           {key, std::int64_t{dismissed ? 1 : 0}}));
    return append_recon_event(inner, dismissed ? "dismiss" : "undismiss", {{"key", key}});
  }));
  return core::Json(nullptr);
}

BindingTable suggestion_bindings() {
  // Static storage keeps the table valid after the return, even if BindingTable only points at it.
  static constexpr MethodBinding kBindings[] = {
      {"suggestTransfers", suggest_transfers_command},
      {"suggestEntryMatches", suggest_entry_matches_command},
      {"dismissedSuggestions", dismissed_suggestions_command},
      {"dismissSuggestion", dismiss_suggestion_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
