// The tables the journal's triggers keep beside the sealed entries (the daily
// balances with and without dimensions that reports and writers read, the
// daily credits that money in and out read, and each entry's state), checked
// against the entries they come from; and the chain's head checked against the
// last entry the device event chain recorded, so that dropping the newest
// entries does not pass for a shorter, sound chain.
//
// The check that runs on every verify is a keyed fingerprint: the chain walk
// adds every line and entry as it reads them, one pass over each stored table
// adds its rows, and the two must agree. That holds a few numbers, whatever the
// size of the book. Only when they disagree do the grouped reads by account and
// date run, to name the first difference.
//
// The running balances at month ends and the tag combinations are proven
// against the daily tables rather than the journal: the daily tables are
// themselves proven against the journal by the same check, so agreeing with
// them is agreeing with the journal, and they are read in key order anyway.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/books/journal/journal_entry.hpp"

namespace tavoro::db {

// Where a verify found the book wrong: `seq` is the first entry concerned, when
// one is (the chain's reasons always name one), and `where` the members that
// say which row of which derived table differs.
struct BookBreak {
  std::optional<std::uint32_t> seq;
  std::string reason;
  core::Json where = core::Json::object();

  bool operator==(const BookBreak&) const = default;
};

inline constexpr std::string_view kDailyBalanceDiffers = "daily balance does not match the journal";
inline constexpr std::string_view kCreditsDiffer = "daily credits do not match the journal";
inline constexpr std::string_view kDimsBalanceDiffers =
    "daily balance by dimension does not match the journal";
inline constexpr std::string_view kEntryStateDiffers = "entry state does not match the journal";
inline constexpr std::string_view kMonthEndDiffers = "month-end balance does not match the journal";
inline constexpr std::string_view kMonthEndDimsDiffers =
    "month-end balance by dimension does not match the journal";
inline constexpr std::string_view kMonthEndTagsDiffers =
    "month-end balance by tag does not match the journal";
inline constexpr std::string_view kCombinationsDiffer = "tag combinations do not match the journal";
inline constexpr std::string_view kUntaggedDaysDiffer =
    "untagged entries by day do not match the journal";

// Sums, modulo a prime, of each derived row's value times a keyed hash of its
// key, taken once from the sealed lines and once from the stored tables.
class DerivedTally {
 public:
  explicit DerivedTally(std::uint64_t key) : key_(key) {}

  // An entry of a sound chain: its lines into both daily sums, and the state
  // of an entry nothing reversed.
  void add_entry(const JournalEntry& entry);

  // True when the stored tables give the same sums, the states of reversed
  // entries replayed from their reversals, and the month-end tables give
  // the sums their daily tables do.
  core::Result<bool> matches_stored(BooksContext& books);

 private:
  std::uint64_t key_;
  std::uint64_t daily_ = 0;
  std::uint64_t dims_ = 0;
  std::uint64_t credits_ = 0;
  std::uint64_t states_ = 0;
  std::uint64_t untagged_days_ = 0;
};

// A key for one verify, from the book's id source, so no stored edit can be
// made to cancel out in advance.
core::Result<std::uint64_t> derived_tally_key(BooksContext& books);

// The first stored row that differs from what the sealed entries give: the
// daily balances by account and date, then those by dimension, then the entry
// states in seq order, then the month-end balances, those by dimension, those
// by tag, the tag combinations and the untagged entries by day. Reads whole
// tables; run when the tally disagrees.
core::Result<std::optional<BookBreak>> first_derived_difference(BooksContext& books);

// The journal ending (at `head_seq`, 0 when empty) before the last entry this
// device's event chain records as posted.
core::Result<std::optional<BookBreak>> missing_newest_entries(BooksContext& books,
                                                              std::uint32_t head_seq);

}  // namespace tavoro::db
