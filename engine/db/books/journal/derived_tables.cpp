// The derived tables' fingerprints and, when they disagree, the grouped reads
// that name the first difference. Entry states follow the entries_state
// trigger, replayed per reversal tree (an entry reversed, its reversals, the
// conflict entries that undo them), so the reads hold one tree at a time.
#include "db/books/journal/derived_tables.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "db/base/device_events.hpp"
#include "db/base/input_records.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

// Compares the derived tables with the journal by order-free tallies: a row adds its value times a
// keyed hash of its key, modulo this prime. Entries are fed to add_entry one by one, then
// matches_stored tallies the stored rows under the same key and folds the checked daily rows into
// the month-end figures it expects. A tally says only whether tables agree, so
// first_derived_difference regroups the journal in SQL to name a row. Both routes replay reversal
// trees to learn entry states. A separate check compares the chain's head with the last posting
// the device recorded.
constexpr std::uint64_t kTallyPrime = (std::uint64_t{1} << 61) - 1;

// Since 2^61 leaves 1 when divided by the prime, the bits above the low 61 can be added back onto
// them. With a and b both 2^31 the product is 2^62: the low part is 0, the high part 2, the result
// 2. Both factors have to be below the prime, which keeps the folded sum under twice the prime, so
// one subtraction is enough.
std::uint64_t tally_mul(std::uint64_t a, std::uint64_t b) {
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  std::uint64_t folded =
      static_cast<std::uint64_t>(product & kTallyPrime) + static_cast<std::uint64_t>(product >> 61);
  if (folded >= kTallyPrime) folded -= kTallyPrime;
  return folded;
}

// Two residues sum to less than 2^62, so the addition can't overflow and one subtraction brings it
// back in range. An argument equal to the prime itself also works and adds nothing.
std::uint64_t tally_add(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t sum = a + b;
  return sum >= kTallyPrime ? sum - kTallyPrime : sum;
}

// The remainder in C++ takes the sign of the value, so a negative one is moved up by the prime:
// -500 becomes prime - 500. Added to the residue of 500 it gives 0, so debits and credits cancel
// as they do in plain sums.
std::uint64_t tally_residue(std::int64_t value) {
  const std::int64_t prime = static_cast<std::int64_t>(kTallyPrime);
  const std::int64_t rest = value % prime;
  return static_cast<std::uint64_t>(rest < 0 ? rest + prime : rest);
}

// A keyed hash of the fields of a row's key, each field closed by a byte that
// no identifier or date holds, so ("ab","c") and ("a","bc") differ.
class TallyHash {
 public:
  // The key sets the starting state, so the same fields give different hashes under different
  // keys. Tallies can be compared only when both sides were built with one key.
  explicit TallyHash(std::uint64_t key) : state_(key ^ 0xcbf29ce484222325ULL) {}

  TallyHash& field(std::string_view text) {
    for (const char c : text) mix(static_cast<unsigned char>(c));
    mix(0xff);
    return *this;
  }

  // Works on a copy of the state, so a caller can take the hash of a short key and then go on
  // adding fields, as add_entry does from account and date to the tags. The result is below the
  // prime, as tally_mul needs.
  std::uint64_t value() const {
    std::uint64_t z = state_ + 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    return z % kTallyPrime;
  }

 private:
  // Multiplying after each byte makes its position count, so the order of fields is part of the
  // key and has to be the same on both sides.
  void mix(unsigned char byte) { state_ = (state_ ^ byte) * 0x100000001b3ULL; }

  std::uint64_t state_;
};

// Hashes a whole entry_state row, not a key with a value, so callers add it once without
// tally_mul. A stored live other than 0 or 1 becomes "?", which no replayed state produces, so
// such a row can't pass for a standing or reversed one.
std::uint64_t state_hash(std::uint64_t key, std::string_view entry_id, std::int64_t live,
                         std::optional<std::string_view> reversed_by) {
  TallyHash hash(key);
  hash.field(entry_id).field(live == 1 ? "1" : (live == 0 ? "0" : "?"));
  // A null reversal is a field no identifier can be.
  if (reversed_by) {
    hash.field(*reversed_by);
  } else {
    hash.field("\x01");
  }
  return hash.value();
}

// The month-end balances of each account, folded from its daily rows met in
// key order: a month's balance is tallied once the account moves in a later
// month or its rows end. Balances are kept as residues, so no sum overflows.
class MonthEndFold {
 public:
  explicit MonthEndFold(std::uint64_t key) : key_(key) {}

  // Rows have to come by account, then date. A new month closes the last one but keeps the running
  // sum; only a new account resets it. With 500 in January and -200 in March, the March row
  // tallies January at 500, and finish tallies March at 300. February has no row and gets none
  // here.
  void add(std::string_view account, std::string_view date, std::int64_t signed_total) {
    // The first seven characters of a date such as 2024-02-10 are its month, 2024-02, the same cut
    // the SQL reads make with substr(date,1,7).
    const std::string_view month = date.substr(0, 7);
    if (!open_ || account != account_) {
      close_month();
      account_.assign(account);
      running_ = 0;
      month_.assign(month);
      open_ = true;
    } else if (month != month_) {
      close_month();
      month_.assign(month);
    }
    running_ = tally_add(running_, tally_residue(signed_total));
  }

  // The last month of the last account has no later row to close it, so the tally is complete only
  // after this call. With no rows added it is 0, which is also what stored_tally gives for an
  // empty table.
  std::uint64_t finish() {
    close_month();
    open_ = false;
    return tally_;
  }

 private:
  // Uses account_ and month_ as they stand, so add has to call it before it overwrites either.
  // Before the first row nothing is open and nothing is tallied.
  void close_month() {
    if (!open_) return;
    TallyHash hash(key_);
    hash.field(account_).field(month_);
    tally_ = tally_add(tally_, tally_mul(running_, hash.value()));
  }

  std::uint64_t key_;
  bool open_ = false;
  std::string account_;
  std::string month_;
  // Balance of the open account up to the rows met so far, as a residue below the prime.
  std::uint64_t running_ = 0;
  std::uint64_t tally_ = 0;
};

// The same per account and tag combination, and each combination's first and
// last months. The daily rows of an account come by date with its
// combinations interleaved, so the combinations of one account are held at a
// time.
class MonthEndDimsFold {
 public:
  explicit MonthEndDimsFold(std::uint64_t key) : key_(key) {}

  // Needs rows by account, then date; within a date the combinations may come in any order. Each
  // combination keeps its own open month, so a row for one closes nothing of the others. Memory
  // grows with the combinations of one account, not with the whole table.
  void add(std::string_view account, std::string_view date,
           const std::array<std::string_view, 3>& dims, std::int64_t signed_total) {
    const std::string_view month = date.substr(0, 7);
    if (!open_ || account != account_) {
      close_account();
      account_.assign(account);
      open_ = true;
    }
    // The buffer is refilled for each row. Closing each tag with a byte keeps ("a","bc","") apart
    // from ("ab","c",""), which would otherwise join to the same text.
    lookup_.clear();
    for (const std::string_view dim : dims) lookup_.append(dim).push_back('\xff');
    auto at = combinations_.find(lookup_);
    if (at == combinations_.end()) {
      Combination fresh;
      for (std::size_t i = 0; i < dims.size(); ++i) fresh.dims[i].assign(dims[i]);
      // Dates rise within an account, so the month of a combination's first row is its earliest,
      // and the month last assigned is its latest by the time the account closes.
      fresh.first_month.assign(month);
      fresh.month.assign(month);
      at = combinations_.emplace(lookup_, std::move(fresh)).first;
    } else if (month != at->second.month) {
      // Tallies the balance up to the month just left, before this row's amount is added and while
      // the old month is still in place.
      close_month(at->second);
      at->second.month.assign(month);
    }
    at->second.running = tally_add(at->second.running, tally_residue(signed_total));
  }

  // The month-end tally and the combinations' tally.
  std::pair<std::uint64_t, std::uint64_t> finish() {
    // Closes the last account, whose combinations no later row would close.
    close_account();
    open_ = false;
    return {month_ends_, combination_rows_};
  }

 private:
  struct Combination {
    std::array<std::string, 3> dims;
    std::string first_month;
    std::string month;
    std::uint64_t running = 0;
  };

  // Returns a hash begun with account and tags for the caller to finish: with one month for a
  // balance, or with the first and last months for the combination's own row.
  TallyHash combination_hash(const Combination& combination) const {
    TallyHash hash(key_);
    hash.field(account_);
    for (const std::string& dim : combination.dims) hash.field(dim);
    return hash;
  }

  // The fields run account, branch, department, project, month, the column order in which
  // matches_stored reads account_month_end_dims. Changing one order without the other makes equal
  // tables disagree.
  void close_month(const Combination& combination) {
    TallyHash hash = combination_hash(combination);
    hash.field(combination.month);
    month_ends_ = tally_add(month_ends_, tally_mul(combination.running, hash.value()));
  }

  // Has to run while account_ still names the account being closed, since the hashes include it.
  // On the first row the map is empty and nothing is added.
  void close_account() {
    for (const auto& [lookup, combination] : combinations_) {
      close_month(combination);
      TallyHash hash = combination_hash(combination);
      hash.field(combination.first_month).field(combination.month);
      // A combination has no value column, so its hash is added once, matching stored_tally with
      // `valued` false.
      combination_rows_ = tally_add(combination_rows_, hash.value());
    }
    combinations_.clear();
  }

  std::uint64_t key_;
  bool open_ = false;
  std::string account_;
  std::string lookup_;  // the combination's dims, each closed as a hashed field is
  std::map<std::string, Combination, std::less<>> combinations_;
  std::uint64_t month_ends_ = 0;
  std::uint64_t combination_rows_ = 0;
};

// The same per account and one tag of each kind, from the same daily rows: a
// row by combination moves the tag of each of its three kinds.
class MonthEndTagsFold {
 public:
  explicit MonthEndTagsFold(std::uint64_t key) : key_(key) {}

  // Needs the same row order as the other folds. Rows of one day for branch HQ with 300 under
  // project P1 and 200 under P2 add 500 to HQ, 300 to P1 and 200 to P2, so combinations that share
  // a tag meet in one running sum.
  void add(std::string_view account, std::string_view date,
           const std::array<std::string_view, 3>& dims, std::int64_t signed_total) {
    const std::string_view month = date.substr(0, 7);
    if (!open_ || account != account_) {
      close_account();
      account_.assign(account);
      open_ = true;
    }
    for (std::size_t kind = 0; kind < dims.size(); ++kind) {
      // Lines without a tag of the kind keep no row by tag.
      if (dims[kind].empty()) continue;
      auto& tags = tags_[kind];
      auto at = tags.find(dims[kind]);
      if (at == tags.end()) {
        // A new tag starts at 0 in this row's month; the addition below then counts the row, as it
        // does for a tag already held.
        at = tags.emplace(std::string(dims[kind]), Tag{std::string(month), 0}).first;
      } else if (month != at->second.month) {
        close_month(kind, at->first, at->second);
        at->second.month.assign(month);
      }
      at->second.running = tally_add(at->second.running, tally_residue(signed_total));
    }
  }

  std::uint64_t finish() {
    close_account();
    open_ = false;
    return tally_;
  }

 private:
  struct Tag {
    std::string month;
    std::uint64_t running = 0;
  };

  // The kind's word is part of the key, so a branch and a project with the same id stay apart.
  // kDimensionKindWords is indexed by position in dims, so its order has to be that of the columns
  // passed in: branch, department, project.
  void close_month(std::size_t kind, std::string_view id, const Tag& tag) {
    TallyHash hash(key_);
    hash.field(account_).field(kDimensionKindWords[kind]).field(id).field(tag.month);
    tally_ = tally_add(tally_, tally_mul(tag.running, hash.value()));
  }

  // Each tag still has its latest month open at this point. The maps are emptied for the next
  // account, and account_ may change only after that.
  void close_account() {
    for (std::size_t kind = 0; kind < tags_.size(); ++kind) {
      for (const auto& [id, tag] : tags_[kind]) close_month(kind, id, tag);
      tags_[kind].clear();
    }
  }

  std::uint64_t key_;
  bool open_ = false;
  std::string account_;
  // The transparent comparison lets find take a string_view, so a tag already held is looked up
  // without building a string.
  std::array<std::map<std::string, Tag, std::less<>>, 3> tags_;  // by kind, then tag id
  std::uint64_t tally_ = 0;
};

// The tally of a stored table whose first `fields` columns are the text of
// its key and, when `valued`, the next its integer value (otherwise each row
// counts once); nothing when a row does not read as that.
core::Result<std::optional<std::uint64_t>> stored_tally(BooksContext& books, std::string_view sql,
                                                        int fields, bool valued,
                                                        std::uint64_t key) {
  std::uint64_t tally = 0;
  // A key that isn't text or a value that isn't an integer is a finding about the table, not a
  // failed read. It ends the walk and yields an empty answer, while an error from the query itself
  // goes to the caller.
  bool readable = true;
  TAVORO_TRY(query_each_column_row(books.connection, sql, {},
                                   [&](const ColumnRow& row) -> core::Result<RowFlow> {
                                     TallyHash hash(key);
                                     for (int column = 0; column < fields; ++column) {
                                       const auto text = row.text(column);
                                       if (!text) {
                                         readable = false;
                                         return RowFlow::Stop;
                                       }
                                       // The select has to list the key columns in the order the
                                       // expected side hashed them, since the hash depends on it.
                                       hash.field(*text);
                                     }
                                     std::uint64_t value = 1;
                                     if (valued) {
                                       const auto stored = row.integer(fields);
                                       if (!stored) {
                                         readable = false;
                                         return RowFlow::Stop;
                                       }
                                       value = tally_residue(*stored);
                                     }
                                     tally = tally_add(tally, tally_mul(value, hash.value()));
                                     return RowFlow::Continue;
                                   }));
  // An empty optional equals no tally, not even 0, so matches_stored takes the table as different.
  if (!readable) return std::optional<std::uint64_t>();
  return std::optional<std::uint64_t>(tally);
}

// One entry of a reversal tree, with its state as stored and as the trigger
// would have left it.
struct TreeEntry {
  std::string id;
  std::uint32_t seq = 0;
  bool conflict = false;
  std::optional<std::string> reverses_id;
  bool has_stored = false;
  // Holds -1 when the stored row has a null live, a value the replay never gives, so the entry
  // shows as different.
  std::int64_t stored_live = 0;
  std::optional<std::string> stored_reversed_by;
  // live and reversed_by are the replay's result; replay_entry_states sets them afresh, whatever
  // the stored fields say.
  std::int64_t live = 1;
  std::optional<std::string> reversed_by;

  // An entry with no row in entry_state counts as different even when the replay leaves it
  // standing.
  bool state_as_stored() const {
    return has_stored && stored_live == live && stored_reversed_by == reversed_by;
  }
};

// Entries reversed by another that reverse nothing themselves: the roots of
// the reversal trees. The reversals come off their partial index.
constexpr std::string_view kReversalRoots =
    "SELECT t.id FROM (SELECT DISTINCT reverses_id AS id FROM entries WHERE reverses_id IS NOT "
    "NULL) x JOIN entries t ON t.id=x.id WHERE t.reverses_id IS NULL";

// Starts from the root bound to ?1 and gathers whatever reverses an entry already found. The left
// join keeps an entry that has no entry_state row, with 0 in the fifth column. The order by seq
// matters: the replay looks for an entry's target only among those before it.
constexpr std::string_view kReversalTree =
    "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION SELECT e.id FROM entries e JOIN tree t ON "
    "e.reverses_id=t.id) "
    "SELECT e.id,e.seq,e.source,e.reverses_id,s.entry_id IS NOT NULL,s.live,s.reversed_by "
    "FROM tree JOIN entries e ON e.id=tree.id LEFT JOIN entry_state s ON s.entry_id=e.id "
    "ORDER BY e.seq";

// Searches only the first `upto` entries, since an entry can act only on those before it. The
// pointer goes into the vector, so the vector must not grow while it is in use.
TreeEntry* tree_entry(std::vector<TreeEntry>& tree, std::size_t upto, std::string_view id) {
  for (std::size_t i = 0; i < upto; ++i) {
    if (tree[i].id == id) return &tree[i];
  }
  return nullptr;
}

// The entries_state trigger, run over the tree's entries in seq order.
void replay_entry_states(std::vector<TreeEntry>& tree) {
  // Take A, then R reversing A, then a conflict entry C reversing R. R sets A to not live,
  // reversed by R. C does the same to R, and since R reversed A, A is judged again: no other
  // reversal stands, so A is live once more. Had a second plain reversal of A come before C, A
  // would pass to that one and stay not live.
  for (std::size_t at = 0; at < tree.size(); ++at) {
    TreeEntry& added = tree[at];
    added.live = 1;
    added.reversed_by.reset();
    if (!added.reverses_id) continue;
    TreeEntry* target = tree_entry(tree, at, *added.reverses_id);
    if (target == nullptr) continue;
    // The first plain reversal keeps the target and a later one leaves it unchanged, but a
    // conflict entry takes it over even when it is already reversed.
    if (added.conflict || !target->reversed_by) {
      target->live = 0;
      target->reversed_by = added.id;
    }
    // Only a conflict entry goes a step further, and only when what it reversed was itself a
    // reversal. Then the entry that reversal had undone may stand again.
    if (!added.conflict || !target->reverses_id) continue;
    TreeEntry* undone = tree_entry(tree, at, *target->reverses_id);
    if (undone == nullptr) continue;
    // If the undone entry is already held by another reversal, losing this one changes nothing
    // about who reverses it.
    if (undone->reversed_by == target->id) {
      std::optional<std::string> next;
      // Picks among the earlier plain reversals of the same entry that are still live. The
      // smallest id wins, not the earliest seq, so with "r2" and "r7" both standing "r2" takes
      // over.
      for (std::size_t i = 0; i < at; ++i) {
        const TreeEntry& other = tree[i];
        if (other.reverses_id != undone->id || other.conflict || other.live != 1 ||
            other.id == target->id) {
          continue;
        }
        if (!next || other.id < *next) next = other.id;
      }
      undone->reversed_by = std::move(next);
    }
    // With no successor found the entry stands again; with one it stays reversed under the new id.
    undone->live = undone->reversed_by ? 0 : 1;
  }
}

// Rows arrive in seq order and are replayed once the whole tree is in memory. Unlike stored_tally,
// a cell of the wrong type here ends the read with an error.
core::Result<std::vector<TreeEntry>> read_reversal_tree(BooksContext& books,
                                                        std::string_view root) {
  std::vector<TreeEntry> tree;
  TAVORO_TRY(query_each_column_row(books.connection, kReversalTree, {std::string(root)},
                                   [&tree](const ColumnRow& row) -> core::Result<RowFlow> {
                                     TreeEntry& entry = tree.emplace_back();
                                     const std::string_view id = TAVORO_TRY(row.text(0));
                                     entry.id = std::string(id);
                                     const std::int64_t seq = TAVORO_TRY(row.integer(1));
                                     entry.seq = static_cast<std::uint32_t>(seq);
                                     const std::string_view status = TAVORO_TRY(row.text(2));
                                     // The third column is the entry's source; only the exact word
                                     // "conflict" gives it the conflict rules in the replay.
                                     entry.conflict = status == "conflict";
                                     const std::optional<std::string_view> reverses =
                                         TAVORO_TRY(row.optional_text(3));
                                     if (reverses) entry.reverses_id = std::string(*reverses);
                                     const std::int64_t has_stored = TAVORO_TRY(row.integer(4));
                                     entry.has_stored = has_stored == 1;
                                     if (entry.has_stored) {
                                       entry.stored_live = -1;
                                       if (!row.is_null(5))
                                         entry.stored_live = TAVORO_TRY(row.integer(5));
                                       const std::optional<std::string_view> by =
                                           TAVORO_TRY(row.optional_text(6));
                                       if (by) entry.stored_reversed_by = std::string(*by);
                                     }
                                     return RowFlow::Continue;
                                   }));
  replay_entry_states(tree);
  return tree;
}

// Each reversal tree replayed, in no set order.
template <class Visit>
core::Status each_reversal_tree(BooksContext& books, Visit&& visit) {
  // Each root's tree is read inside the callback, while the read of the roots is still open. The
  // visitor can't end the walk early: its result is ignored and every tree is visited unless a
  // read fails.
  return query_each_column_row(
      books.connection, kReversalRoots, {}, [&](const ColumnRow& row) -> core::Result<RowFlow> {
        const std::string_view root = TAVORO_TRY(row.text(0));
        std::vector<TreeEntry> tree = TAVORO_TRY(read_reversal_tree(books, root));
        visit(tree);
        return RowFlow::Continue;
      });
}

// The first row of a comparison of grouped lines with a stored table: its key
// columns, then the seq of the first entry behind it (null for a stored row
// that no line gives); here for one of account_daily's sums, `lines` what it
// adds up of the lines and `column` the column that keeps it.
std::string first_daily_difference(std::string_view lines, std::string_view column) {
  // EXCEPT runs both ways to catch rows only the journal gives and rows only the table holds. A
  // changed sum shows up on both sides: 500 derived against 400 stored for one account and day
  // gives two rows, which UNION on the key alone makes one. Both arguments become part of the SQL
  // text and are not bound, so they have to be fragments written in the code.
  return "WITH derived(account_id,date,v) AS (SELECT l.account_id,e.date,sum(" +
         std::string(lines) +
         ") FROM entry_lines l JOIN entries e ON e.id=l.entry_id GROUP BY l.account_id,e.date), "
         "stored(account_id,date,v) AS (SELECT account_id,date," +
         std::string(column) +
         " FROM account_daily), "
         "differs(account_id,date) AS (SELECT account_id,date FROM (SELECT * FROM derived EXCEPT "
         "SELECT * FROM stored) UNION SELECT account_id,date FROM (SELECT * FROM stored EXCEPT "
         "SELECT * FROM derived)) "
         "SELECT d.account_id,d.date,(SELECT min(e.seq) FROM entry_lines l JOIN entries e ON "
         "e.id=l.entry_id WHERE l.account_id=d.account_id AND e.date=d.date) FROM differs d "
         "ORDER BY d.account_id,d.date LIMIT 1";
}

// Lines keep a missing tag as null, while the table keeps it as empty text, so COALESCE is needed
// both in the grouping and in the search for the first entry; a plain comparison with null would
// match nothing.
constexpr std::string_view kFirstDimsDifference =
    "WITH derived(account_id,date,branch_id,department_id,project_id,signed) AS (SELECT "
    "l.account_id,e.date,COALESCE(l.branch_id,''),COALESCE(l.department_id,''),"
    "COALESCE(l.project_id,''),sum(l.amount) FROM entry_lines l JOIN entries e ON "
    "e.id=l.entry_id GROUP BY 1,2,3,4,5), "
    "stored AS (SELECT account_id,date,branch_id,department_id,project_id,signed FROM "
    "account_daily_dims), "
    "differs(account_id,date,branch_id,department_id,project_id) AS (SELECT "
    "account_id,date,branch_id,department_id,project_id FROM (SELECT * FROM derived EXCEPT "
    "SELECT * FROM stored) UNION SELECT account_id,date,branch_id,department_id,project_id FROM "
    "(SELECT * FROM stored EXCEPT SELECT * FROM derived)) "
    "SELECT d.account_id,d.date,d.branch_id,d.department_id,d.project_id,(SELECT min(e.seq) FROM "
    "entry_lines l JOIN entries e ON e.id=l.entry_id WHERE l.account_id=d.account_id AND "
    "e.date=d.date AND COALESCE(l.branch_id,'')=d.branch_id AND "
    "COALESCE(l.department_id,'')=d.department_id AND COALESCE(l.project_id,'')=d.project_id) "
    "FROM differs d ORDER BY 1,2,3,4,5 LIMIT 1";

// The same for the month-end tables, against the running sums of the daily
// tables; the seq is that of the first entry moving the row's key in its
// month, or in any month for a combination.
constexpr std::string_view kFirstMonthEndDifference =
    "WITH months(account_id,month,moved) AS (SELECT account_id,substr(date,1,7),sum(signed) FROM "
    "account_daily GROUP BY 1,2), "
    "derived(account_id,month,running) AS (SELECT account_id,month,sum(moved) OVER (PARTITION BY "
    "account_id ORDER BY month) FROM months), "
    "stored AS (SELECT account_id,month,running FROM account_month_end), "
    "differs(account_id,month) AS (SELECT account_id,month FROM (SELECT * FROM derived EXCEPT "
    "SELECT * FROM stored) UNION SELECT account_id,month FROM (SELECT * FROM stored EXCEPT "
    "SELECT * FROM derived)) "
    "SELECT d.account_id,d.month,(SELECT min(e.seq) FROM entry_lines l JOIN entries e ON "
    "e.id=l.entry_id WHERE l.account_id=d.account_id AND substr(e.date,1,7)=d.month) FROM "
    "differs d ORDER BY 1,2 LIMIT 1";

// The running sum restarts for each account and combination of three tags. A combination with 500
// in January and -200 in March gives rows of 500 and 300 and none for February, so an extra
// February row in the table is a difference.
constexpr std::string_view kFirstMonthEndDimsDifference =
    "WITH months(account_id,branch_id,department_id,project_id,month,moved) AS (SELECT "
    "account_id,branch_id,department_id,project_id,substr(date,1,7),sum(signed) FROM "
    "account_daily_dims GROUP BY 1,2,3,4,5), "
    "derived(account_id,branch_id,department_id,project_id,month,running) AS (SELECT "
    "account_id,branch_id,department_id,project_id,month,sum(moved) OVER (PARTITION BY "
    "account_id,branch_id,department_id,project_id ORDER BY month) FROM months), "
    "stored AS (SELECT account_id,branch_id,department_id,project_id,month,running FROM "
    "account_month_end_dims), "
    "differs(account_id,branch_id,department_id,project_id,month) AS (SELECT "
    "account_id,branch_id,department_id,project_id,month FROM (SELECT * FROM derived EXCEPT "
    "SELECT * FROM stored) UNION SELECT account_id,branch_id,department_id,project_id,month FROM "
    "(SELECT * FROM stored EXCEPT SELECT * FROM derived)) "
    "SELECT d.account_id,d.branch_id,d.department_id,d.project_id,d.month,(SELECT min(e.seq) FROM "
    "entry_lines l JOIN entries e ON e.id=l.entry_id WHERE l.account_id=d.account_id AND "
    "substr(e.date,1,7)=d.month AND COALESCE(l.branch_id,'')=d.branch_id AND "
    "COALESCE(l.department_id,'')=d.department_id AND COALESCE(l.project_id,'')=d.project_id) "
    "FROM differs d ORDER BY 1,2,3,4,5 LIMIT 1";

// Each daily row is read up to three times, once for each kind it has a tag of; empty tags are
// left out. The groups are by positions 1, 3 and 4 because position 2 is the constant word for the
// kind. To find the first entry, the CASE turns that word back into the line's column.
constexpr std::string_view kFirstMonthEndTagsDifference =
    "WITH months(account_id,kind,dimension_id,month,moved) AS (SELECT "
    "account_id,'branch',branch_id,substr(date,1,7),sum(signed) FROM account_daily_dims WHERE "
    "branch_id<>'' GROUP BY 1,3,4 UNION ALL SELECT "
    "account_id,'department',department_id,substr(date,1,7),sum(signed) FROM account_daily_dims "
    "WHERE department_id<>'' GROUP BY 1,3,4 UNION ALL SELECT "
    "account_id,'project',project_id,substr(date,1,7),sum(signed) FROM account_daily_dims WHERE "
    "project_id<>'' GROUP BY 1,3,4), "
    "derived(account_id,kind,dimension_id,month,running) AS (SELECT "
    "account_id,kind,dimension_id,month,sum(moved) OVER (PARTITION BY account_id,kind,dimension_id "
    "ORDER BY month) FROM months), "
    "stored AS (SELECT account_id,kind,dimension_id,month,running FROM account_month_end_tags), "
    "differs(account_id,kind,dimension_id,month) AS (SELECT account_id,kind,dimension_id,month "
    "FROM (SELECT * FROM derived EXCEPT SELECT * FROM stored) UNION SELECT "
    "account_id,kind,dimension_id,month FROM (SELECT * FROM stored EXCEPT SELECT * FROM derived)) "
    "SELECT d.account_id,d.kind,d.dimension_id,d.month,(SELECT min(e.seq) FROM entry_lines l JOIN "
    "entries e ON e.id=l.entry_id WHERE l.account_id=d.account_id AND substr(e.date,1,7)=d.month "
    "AND COALESCE(CASE d.kind WHEN 'branch' THEN l.branch_id WHEN 'department' THEN "
    "l.department_id ELSE l.project_id END,'')=d.dimension_id) "
    "FROM differs d ORDER BY 1,2,3,4 LIMIT 1";

// The months take part in the comparison, but only account and tags are carried into differs, so a
// combination with a wrong first or last month is named once, by its key.
constexpr std::string_view kFirstCombinationDifference =
    "WITH derived(account_id,branch_id,department_id,project_id,first_month,last_month) AS "
    "(SELECT account_id,branch_id,department_id,project_id,min(substr(date,1,7)),"
    "max(substr(date,1,7)) FROM account_daily_dims GROUP BY 1,2,3,4), "
    "stored AS (SELECT account_id,branch_id,department_id,project_id,first_month,last_month FROM "
    "account_combinations), "
    "differs(account_id,branch_id,department_id,project_id) AS (SELECT "
    "account_id,branch_id,department_id,project_id FROM (SELECT * FROM derived EXCEPT SELECT * "
    "FROM stored) UNION SELECT account_id,branch_id,department_id,project_id FROM (SELECT * FROM "
    "stored EXCEPT SELECT * FROM derived)) "
    "SELECT d.account_id,d.branch_id,d.department_id,d.project_id,(SELECT min(e.seq) FROM "
    "entry_lines l JOIN entries e ON e.id=l.entry_id WHERE l.account_id=d.account_id AND "
    "COALESCE(l.branch_id,'')=d.branch_id AND COALESCE(l.department_id,'')=d.department_id AND "
    "COALESCE(l.project_id,'')=d.project_id) FROM differs d ORDER BY 1,2,3,4 LIMIT 1";

// Entries outside every reversal tree stand, with no reversal.
constexpr std::string_view kFirstPlainStateDifference =
    "SELECT e.seq,e.id FROM entries e LEFT JOIN entry_state s ON s.entry_id=e.id WHERE "
    "e.reverses_id IS NULL AND NOT EXISTS (SELECT 1 FROM entries r WHERE r.reverses_id=e.id) "
    "AND (s.entry_id IS NULL OR s.live IS NOT 1 OR s.reversed_by IS NOT NULL) ORDER BY e.seq "
    "LIMIT 1";

// The days whose count of untagged entries, payroll's aside, the journal and
// the stored table give differently, and the first entry of such a day.
constexpr std::string_view kFirstUntaggedDayDifference =
    "WITH derived(date,n) AS (SELECT e.date,count(*) FROM entries e WHERE e.source<>'payroll' AND "
    "EXISTS(SELECT 1 FROM entry_lines l WHERE l.entry_id=e.id AND l.branch_id IS NULL AND "
    "l.department_id IS NULL AND l.project_id IS NULL) GROUP BY e.date), "
    "stored(date,n) AS (SELECT date,entries FROM untagged_entry_days), "
    "differs(date) AS (SELECT date FROM (SELECT * FROM derived EXCEPT SELECT * FROM stored) "
    "UNION SELECT date FROM (SELECT * FROM stored EXCEPT SELECT * FROM derived)) "
    "SELECT d.date,(SELECT min(e.seq) FROM entries e WHERE e.date=d.date) FROM differs d "
    "ORDER BY d.date LIMIT 1";

// The other state reads start from entries, so a state row whose entry doesn't exist would never
// appear in them.
constexpr std::string_view kFirstStrayState =
    "SELECT s.entry_id FROM entry_state s WHERE NOT EXISTS (SELECT 1 FROM entries e WHERE "
    "e.id=s.entry_id) ORDER BY s.entry_id LIMIT 1";

// Null means no line stands behind the row. A value that isn't an integer is treated the same way,
// so the difference is still reported, only without a seq.
std::optional<std::uint32_t> optional_seq(const ColumnRow& row, int column) {
  if (row.is_null(column)) return std::nullopt;
  const auto seq = row.integer(column);
  if (!seq) return std::nullopt;
  return static_cast<std::uint32_t>(*seq);
}

// A member of a difference's `where`, from one key column of its read; the
// unassigned tag is the empty text there and null in the answer.
struct WhereColumn {
  const char* member;
  bool tag = false;
};

// These are listed by each caller of first_difference in the order of the key columns its SQL
// selects; a swapped pair would put values under the wrong names.
constexpr WhereColumn kAccountMember{"accountId"};
constexpr WhereColumn kDateMember{"date"};
constexpr WhereColumn kMonthMember{"month"};
constexpr WhereColumn kBranchMember{"branchId", true};
constexpr WhereColumn kDepartmentMember{"departmentId", true};
constexpr WhereColumn kProjectMember{"projectId", true};
constexpr WhereColumn kKindMember{"kind"};
constexpr WhereColumn kDimensionMember{"dimensionId", true};

// The difference a read of the kind above names, if any: its key columns as
// `columns` name them, then the seq.
core::Result<std::optional<BookBreak>> first_difference(
    BooksContext& books, std::string_view sql, std::string_view reason, std::string_view table,
    std::initializer_list<WhereColumn> columns) {
  std::optional<BookBreak> found;
  // The seq follows the key columns directly: with account and date as columns 0 and 1 it is
  // column 2. A list shorter or longer than the select's key would read the wrong column.
  const int seq_column = static_cast<int>(columns.size());
  TAVORO_TRY(query_each_column_row(
      books.connection, sql, {}, [&](const ColumnRow& row) -> core::Result<RowFlow> {
        BookBreak difference{optional_seq(row, seq_column), std::string(reason)};
        difference.where["table"] = std::string(table);
        int column = 0;
        for (const WhereColumn& key : columns) {
          const std::string_view value = TAVORO_TRY(row.text(column++));
          difference.where[key.member] =
              key.tag && value.empty() ? core::Json(nullptr) : core::Json(std::string(value));
        }
        found = std::move(difference);
        // The first row is the whole answer; the reads sort by key and stop at one row, so the
        // same book names the same difference each time.
        return RowFlow::Stop;
      }));
  return found;
}

// The seq is empty for a state row that has no entry, where the id is all there is to point at.
BookBreak state_difference(std::optional<std::uint32_t> seq, std::string entry_id) {
  BookBreak difference{seq, std::string(kEntryStateDiffers)};
  difference.where["table"] = "entry_state";
  difference.where["entryId"] = std::move(entry_id);
  return difference;
}

// Entries outside the reversal trees are checked by one query and those inside by replay, and the
// lower seq of the two wins. If the query finds entry 9 and a tree differs at entry 4, entry 4 is
// named.
core::Result<std::optional<BookBreak>> first_state_difference(BooksContext& books) {
  std::optional<BookBreak> found;
  TAVORO_TRY(query_each_column_row(books.connection, kFirstPlainStateDifference, {},
                                   [&found](const ColumnRow& row) -> core::Result<RowFlow> {
                                     const std::string_view id = TAVORO_TRY(row.text(1));
                                     found =
                                         state_difference(optional_seq(row, 0), std::string(id));
                                     return RowFlow::Stop;
                                   }));
  TAVORO_TRY(each_reversal_tree(books, [&found](const std::vector<TreeEntry>& tree) {
    // Trees come in seq order, so the first mismatch is the tree's lowest and the rest can be
    // skipped. The return leaves only this tree; later ones are still visited, since trees come in
    // no set order and one may hold a lower seq.
    for (const TreeEntry& entry : tree) {
      if (entry.state_as_stored()) continue;
      if (!found || !found->seq || entry.seq < *found->seq) {
        found = state_difference(entry.seq, entry.id);
      }
      return;
    }
  }));
  // Stray rows have no seq to compare, so they are looked for only when every entry's state
  // agrees.
  if (found) return found;
  TAVORO_TRY(query_each_column_row(books.connection, kFirstStrayState, {},
                                   [&found](const ColumnRow& row) -> core::Result<RowFlow> {
                                     const std::string_view id = TAVORO_TRY(row.text(0));
                                     found = state_difference(std::nullopt, std::string(id));
                                     return RowFlow::Stop;
                                   }));
  return found;
}

}  // namespace

// Lines can be tallied singly because multiplying by a key's hash distributes over the sum: 500
// and -200 on one account and day add 500h and -200h, the same as 300h from the stored row.
// Entries may come in any order, but each has to be added exactly once.
void DerivedTally::add_entry(const JournalEntry& entry) {
  for (const core::JournalLine& line : entry.draft.lines) {
    TallyHash hash(key_);
    hash.field(line.account_id).field(entry.draft.date);
    const std::uint64_t amount = tally_residue(line.amount);
    daily_ = tally_add(daily_, tally_mul(amount, hash.value()));
    // Credits keep their minus sign, as the credits column does, so a -500 line adds -500 here and
    // to the daily sum.
    if (line.amount < 0) credits_ = tally_add(credits_, tally_mul(amount, hash.value()));
    // Extends the account and date hash with the tags, so the daily and credits tallies have to be
    // taken before this. A missing tag is hashed as empty text, the way the table stores it.
    hash.field(line.dims.branch.value_or(""))
        .field(line.dims.department.value_or(""))
        .field(line.dims.project.value_or(""));
    dims_ = tally_add(dims_, tally_mul(amount, hash.value()));
  }
  // Whether a later entry reverses this one isn't known yet, so it is counted as live and
  // matches_stored corrects it afterwards.
  states_ = tally_add(states_, state_hash(key_, entry.meta.id, 1, std::nullopt));
  if (counts_as_untagged(entry.draft)) {
    // Adds one per entry, so three such entries on a day make 3h, which equals the stored count of
    // 3 times the hash of the date.
    untagged_days_ = tally_add(untagged_days_, TallyHash(key_).field(entry.draft.date).value());
  }
}

// Answers false for a table that differs or holds an unreadable cell, and an error only when a
// read or the replay fails. Tables are checked in turn and the first mismatch ends the work. The
// daily tables come first because the month-end figures are built from their rows and mean
// something only once those agree with the journal.
core::Result<bool> DerivedTally::matches_stored(BooksContext& books) {
  std::uint64_t daily = 0;
  std::uint64_t credits = 0;
  std::uint64_t dims = 0;
  std::uint64_t states = 0;
  // A working copy, so correcting for reversals leaves the object's own tally as add_entry built
  // it.
  std::uint64_t expected_states = states_;
  bool readable = true;
  MonthEndFold month_ends(key_);
  MonthEndDimsFold month_ends_dims(key_);
  MonthEndTagsFold month_ends_tags(key_);
  // In key order, which the month-end folds need.
  TAVORO_TRY(query_each_column_row(
      books.connection,
      "SELECT account_id,date,signed,credits FROM account_daily ORDER BY account_id,date", {},
      [&](const ColumnRow& row) -> core::Result<RowFlow> {
        const auto account = row.text(0);
        const auto date = row.text(1);
        const auto signed_total = row.integer(2);
        const auto credits_total = row.integer(3);
        if (!account || !date || !signed_total || !credits_total) {
          readable = false;
          return RowFlow::Stop;
        }
        TallyHash hash(key_);
        hash.field(*account).field(*date);
        daily = tally_add(daily, tally_mul(tally_residue(*signed_total), hash.value()));
        // A day with no credit line holds 0, which adds nothing, as no line does.
        credits = tally_add(credits, tally_mul(tally_residue(*credits_total), hash.value()));
        month_ends.add(*account, *date, *signed_total);
        return RowFlow::Continue;
      }));
  // Without this stop the month-end table would be compared with balances folded from wrong or
  // incomplete daily rows.
  if (!readable || daily != daily_ || credits != credits_) return false;
  TAVORO_TRY(query_each_column_row(
      books.connection,
      "SELECT account_id,date,branch_id,department_id,project_id,signed FROM account_daily_dims "
      "ORDER BY account_id,date,branch_id,department_id,project_id",
      {}, [&](const ColumnRow& row) -> core::Result<RowFlow> {
        TallyHash hash(key_);
        // Holds account, date, branch, department and project, the order in which add_entry hashes
        // them. The row's hash and both folds are fed from this one pass.
        std::array<std::string_view, 5> key;
        for (int column = 0; column < 5; ++column) {
          const auto text = row.text(column);
          if (!text) {
            readable = false;
            return RowFlow::Stop;
          }
          key[static_cast<std::size_t>(column)] = *text;
          hash.field(*text);
        }
        const auto signed_total = row.integer(5);
        if (!signed_total) {
          readable = false;
          return RowFlow::Stop;
        }
        dims = tally_add(dims, tally_mul(tally_residue(*signed_total), hash.value()));
        month_ends_dims.add(key[0], key[1], {key[2], key[3], key[4]}, *signed_total);
        month_ends_tags.add(key[0], key[1], {key[2], key[3], key[4]}, *signed_total);
        return RowFlow::Continue;
      }));
  if (!readable || dims != dims_) return false;
  const std::optional<std::uint64_t> stored_month_ends = TAVORO_TRY(
      stored_tally(books, "SELECT account_id,month,running FROM account_month_end", 2, true, key_));
  // finish also closes the last open month, so it may be called only after the daily rows have all
  // been added. An empty stored tally compares unequal here, which covers unreadable rows too.
  if (stored_month_ends != month_ends.finish()) return false;
  const auto [derived_dims_month_ends, derived_combinations] = month_ends_dims.finish();
  const std::optional<std::uint64_t> stored_dims_month_ends = TAVORO_TRY(
      stored_tally(books,
                   "SELECT account_id,branch_id,department_id,project_id,month,running FROM "
                   "account_month_end_dims",
                   5, true, key_));
  if (stored_dims_month_ends != derived_dims_month_ends) return false;
  const std::optional<std::uint64_t> stored_tags_month_ends = TAVORO_TRY(stored_tally(
      books, "SELECT account_id,kind,dimension_id,month,running FROM account_month_end_tags", 4,
      true, key_));
  if (stored_tags_month_ends != month_ends_tags.finish()) return false;
  // All six columns belong to the key, months included, so a wrong first or last month changes the
  // hash and no value is read.
  const std::optional<std::uint64_t> stored_combinations = TAVORO_TRY(stored_tally(
      books,
      "SELECT account_id,branch_id,department_id,project_id,first_month,last_month FROM "
      "account_combinations",
      6, false, key_));
  if (stored_combinations != derived_combinations) return false;
  const std::optional<std::uint64_t> stored_untagged_days = TAVORO_TRY(
      stored_tally(books, "SELECT date,entries FROM untagged_entry_days", 1, true, key_));
  if (stored_untagged_days != untagged_days_) return false;
  TAVORO_TRY(query_each_column_row(books.connection,
                                   "SELECT entry_id,live,reversed_by FROM entry_state", {},
                                   [&](const ColumnRow& row) -> core::Result<RowFlow> {
                                     const auto id = row.text(0);
                                     const auto live = row.integer(1);
                                     const auto by = row.optional_text(2);
                                     // The reversal column is read as a result around an optional:
                                     // a null is a normal standing entry, while a failed read
                                     // makes the table unreadable.
                                     if (!id || !live || !by) {
                                       readable = false;
                                       return RowFlow::Stop;
                                     }
                                     states = tally_add(states, state_hash(key_, *id, *live, *by));
                                     return RowFlow::Continue;
                                   }));
  if (!readable) return false;
  // A reversed entry was tallied as standing: swap in its replayed state.
  TAVORO_TRY(each_reversal_tree(books, [&](const std::vector<TreeEntry>& tree) {
    for (const TreeEntry& entry : tree) {
      // A tree can hold entries that stand, such as the last reversal or one whose reversal was
      // undone. add_entry already counted those correctly.
      if (entry.live == 1 && !entry.reversed_by) continue;
      const std::uint64_t standing = state_hash(key_, entry.id, 1, std::nullopt);
      // Adding the prime less a hash takes that hash out without going below zero. This relies on
      // the entry having been passed to add_entry under the same key; otherwise something never
      // counted would be removed.
      expected_states = tally_add(expected_states, kTallyPrime - standing);
      const std::optional<std::string_view> by =
          entry.reversed_by ? std::optional<std::string_view>(*entry.reversed_by) : std::nullopt;
      expected_states = tally_add(expected_states, state_hash(key_, entry.id, entry.live, by));
    }
  }));
  // Stray, missing and altered state rows all shift the stored sum, so one comparison covers the
  // table.
  return states == expected_states;
}

// Makes the key from a newly made id. The journal side and the stored side have to share the one
// value, which DerivedTally keeps as key_ for both.
core::Result<std::uint64_t> derived_tally_key(BooksContext& books) {
  const std::string id = TAVORO_TRY(new_id(books));
  TallyHash hash(0x5bd1e995ULL);
  hash.field(id);
  return hash.value() ^ (static_cast<std::uint64_t>(id.size()) << 56);
}

// Checks table by table and returns the first difference, or nothing when all agree. The daily
// tables come before those derived from them: a wrong daily row would upset the month-end
// comparisons as well, and this order names it where it starts.
core::Result<std::optional<BookBreak>> first_derived_difference(BooksContext& books) {
  std::optional<BookBreak> found = TAVORO_TRY(
      first_difference(books, first_daily_difference("l.amount", "signed"), kDailyBalanceDiffers,
                       "account_daily", {kAccountMember, kDateMember}));
  if (found) return found;
  // In SQLite min with two arguments works on one row, so each line gives its amount if negative
  // and 0 otherwise: lines of 500 and -200 make credits of -200.
  found =
      TAVORO_TRY(first_difference(books, first_daily_difference("min(l.amount,0)", "credits"),
                                  kCreditsDiffer, "account_daily", {kAccountMember, kDateMember}));
  if (found) return found;
  found = TAVORO_TRY(first_difference(
      books, kFirstDimsDifference, kDimsBalanceDiffers, "account_daily_dims",
      {kAccountMember, kDateMember, kBranchMember, kDepartmentMember, kProjectMember}));
  if (found) return found;
  // States don't depend on the balances, so their place here decides only which difference is
  // named when there are several.
  found = TAVORO_TRY(first_state_difference(books));
  if (found) return found;
  found = TAVORO_TRY(first_difference(books, kFirstMonthEndDifference, kMonthEndDiffers,
                                      "account_month_end", {kAccountMember, kMonthMember}));
  if (found) return found;
  found = TAVORO_TRY(first_difference(
      books, kFirstMonthEndDimsDifference, kMonthEndDimsDiffers, "account_month_end_dims",
      {kAccountMember, kBranchMember, kDepartmentMember, kProjectMember, kMonthMember}));
  if (found) return found;
  found = TAVORO_TRY(first_difference(
      books, kFirstMonthEndTagsDifference, kMonthEndTagsDiffers, "account_month_end_tags",
      {kAccountMember, kKindMember, kDimensionMember, kMonthMember}));
  if (found) return found;
  found = TAVORO_TRY(first_difference(
      books, kFirstCombinationDifference, kCombinationsDiffer, "account_combinations",
      {kAccountMember, kBranchMember, kDepartmentMember, kProjectMember}));
  if (found) return found;
  // The last check, so its answer, empty or not, is the final one.
  return first_difference(books, kFirstUntaggedDayDifference, kUntaggedDaysDiffer,
                          "untagged_entry_days", {kDateMember});
}

// With the head at seq 7 and a recorded last posting of 9, the break is at 8, the first entry
// lacking, and lastRecordedSeq is 9. A recorded seq equal to or below the head gives nothing. Only
// this device's own record is consulted.
core::Result<std::optional<BookBreak>> missing_newest_entries(BooksContext& books,
                                                              std::uint32_t head_seq) {
  const std::optional<std::string> device = TAVORO_TRY(get_meta_value(books, kReconDeviceKey));
  // With no device key stored there is no record to compare with, so nothing is reported.
  if (!device) return std::nullopt;
  // The device's newest posting, found from the top of its chain (the action
  // index would have every posting sorted).
  const std::optional<RowMap> last = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT json_extract(detail,'$.lastSeq') AS last_seq FROM recon_events WHERE device_id=? "
      "AND +action='journal.post' AND json_valid(detail) ORDER BY seq DESC LIMIT 1",
      {*device}));
  if (!last) return std::nullopt;
  const auto recorded = row_int(*last, "last_seq");
  // An event without an integer lastSeq can't show that anything is lacking, so it is treated like
  // having no event.
  if (!recorded || *recorded <= static_cast<std::int64_t>(head_seq)) return std::nullopt;
  BookBreak missing{head_seq + 1, "expected seq " + std::to_string(head_seq + 1)};
  missing.where["lastRecordedSeq"] = *recorded;
  return missing;
}

}  // namespace tavoro::db
