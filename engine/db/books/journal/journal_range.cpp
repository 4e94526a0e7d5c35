// The range reader and the chain walk, both over the entry row fold.
#include "db/books/journal/journal_range.hpp"

#include <nlohmann/json.hpp>
#include <utility>

#include "core/result.hpp"
#include "db/books/journal/journal_rows.hpp"

namespace tavoro::db {
namespace {

bool hash_matches(const JournalEntry& entry) {
  const core::Result<std::string> hash = core::journal_entry_hash(entry.draft, entry.meta);
  return hash && *hash == entry.hash;
}

// Where the walk state first disagrees with the entry, if it does.
std::optional<std::string> break_reason(const FoldedEntry& folded, std::uint64_t expected_seq,
                                        const std::string& previous_hash) {
  const JournalEntry& entry = folded.entry;
  if (entry.meta.seq != expected_seq) return "expected seq " + std::to_string(expected_seq);
  if (entry.meta.prev_hash != previous_hash) return "prevHash does not match previous entry";
  if (!folded.readable || !hash_matches(entry)) return "content does not match hash";
  return std::nullopt;
}

}  // namespace

core::Result<std::vector<JournalEntry>> list_entries_in_range(
    BooksContext& books, const std::optional<std::string>& from,
    const std::optional<std::string>& to) {
  std::vector<JournalEntry> entries;
  EntryRowFold fold(EntryRowFold::Unreadable::Fail,
                    [&entries](FoldedEntry& folded) -> core::Result<RowFlow> {
                      entries.push_back(std::move(folded.entry));
                      return RowFlow::Continue;
                    });
  TAVORO_TRY(fold_entry_rows(
      books, kEntryRowsInRange,
      {from.value_or(std::string(kFirstBookDate)), to.value_or(std::string(kLastBookDate))}, fold));
  return entries;
}

core::Result<std::optional<ChainBreak>> verify_chain(BooksContext& books) {
  std::uint64_t expected_seq = 1;
  std::string previous_hash(kChainStartHash);
  std::optional<ChainBreak> broken;
  EntryRowFold fold(EntryRowFold::Unreadable::Keep,
                    [&](FoldedEntry& folded) -> core::Result<RowFlow> {
                      if (auto reason = break_reason(folded, expected_seq, previous_hash)) {
                        broken = ChainBreak{folded.entry.meta.seq, std::move(*reason)};
                        return RowFlow::Stop;
                      }
                      previous_hash = folded.entry.hash;
                      ++expected_seq;
                      return RowFlow::Continue;
                    });
  TAVORO_TRY(fold_entry_rows(books, kEntryRowsInSeqOrder, {}, fold));
  return broken;
}

core::Json serialize_chain_result(const std::optional<ChainBreak>& broken) {
  core::Json json = core::Json::object();
  json["ok"] = !broken;
  if (broken) {
    json["brokenAtSeq"] = broken->seq;
    json["reason"] = broken->reason;
  }
  return json;
}

}  // namespace tavoro::db
