// Journal entries before they are stored: the entry rules every posting must
// pass, the seal that fixes an entry's metadata and chains its hash to the
// previous entry's, and the reversing entry of an entry.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/dims.hpp"
#include "core/entry_source.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"

namespace tavoro::core {

// Debits are positive, credits negative.
struct JournalLine {
  std::string account_id;
  Amount amount = 0;
  std::optional<std::string> memo;
  std::optional<std::string> contact_id;
  Dims dims;

  bool operator==(const JournalLine&) const = default;
};

struct JournalDraft {
  std::string date;  // YYYY-MM-DD
  std::string memo;
  EntrySource source = EntrySource::Manual;
  std::optional<std::string> source_ref;
  std::optional<std::string> reverses_id;
  std::vector<JournalLine> lines;

  bool operator==(const JournalDraft&) const = default;
};

// Supplied by the poster: who posts, where in the chain, and after which hash.
struct SealMetadata {
  std::string id;
  std::uint32_t seq = 0;  // position in the chain, from 1
  std::string prev_hash;
  std::string claim_id;
  std::string created_at;
  std::optional<std::string> created_by_id;
  std::optional<std::string> created_by_name;

  bool operator==(const SealMetadata&) const = default;
};

struct SealedEntry {
  JournalDraft draft;
  SealMetadata meta;
  std::string hash;  // 64 lower-case hexadecimal characters

  bool operator==(const SealedEntry&) const = default;
};

struct PostingAccount {
  std::string id;
  std::string code;
  bool archived = false;
};

struct PostingContext {
  std::optional<std::string> lock_date;  // YYYY-MM-DD; entries on or before it are refused
  std::vector<PostingAccount> accounts;
};

// The entry rules, in order, stopping at the first failure: sizes, lock date,
// at least two lines, each line (non-zero amount, known and active account,
// memo size), then balance totalled in 128 bits.
Status check_journal_entry(const JournalDraft& draft, const PostingContext& context);

// Checks the sizes and the metadata (INVALID_INPUT "Invalid journal seal
// metadata") and returns the entry with its hash.
Result<SealedEntry> check_journal_seal(JournalDraft draft, SealMetadata meta);

// The JSON object the hash covers.
Json journal_entry_json(const JournalDraft& draft, const SealMetadata& meta);

// SHA-256 over prevHash, ":" and the canonical text of journal_entry_json, as
// 64 lower-case hexadecimal characters. Also recomputes a stored entry's hash
// when a chain is verified.
Result<std::string> journal_entry_hash(const JournalDraft& draft, const SealMetadata& meta);

// Whether journal_entry_hash of the entry is `hash`, written into `scratch`
// (whatever it held): a walk over a whole journal passes one buffer for every
// entry and allocates nothing per entry. False also when the entry has no hash.
bool journal_entry_hash_is(const JournalDraft& draft, const SealMetadata& meta,
                           std::string_view hash, std::string& scratch);

// The entry that undoes `entry`: same source reference and lines with every
// amount negated, dated `reversal_date`, memo `memo` or "Reversal of: " and the
// entry's memo. INVALID_AMOUNT "Amount must be a safe integer of minor units"
// for a line amount that has no 64-bit negation.
Result<JournalDraft> reversal_entry(const SealedEntry& entry, std::string reversal_date,
                                    std::optional<std::string> memo);

std::vector<JournalLine> clone_entry_lines(std::span<const JournalLine> lines);

}  // namespace tavoro::core
