// The run-relative names that make the results of a run of engine steps
// comparable between two runs: a preview's records are rolled back and an
// apply's are new, so their ids differ, but the n-th record created is
// "$created:n" in both. Workflow runs name their records the same way. Which
// records a step created is the extension layer's (plan_step_rows.hpp).
#pragma once

#include <span>
#include <string>
#include <vector>

#include "changes/receipt_records.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// What a run made that differs from one run to the next although the run did
// the same: the records it created, the other ids it drew from the host (claim
// ids and the like) and the clock texts it read, each in the order made.
struct RunNames {
  std::span<const changes::AiCreatedRecord> created;
  std::span<const std::string> minted_ids;
  std::span<const std::string> clock_reads;
  // The seal of each created record, "" for one without: a record chained
  // after another of the run names that one's seal although no value shows it.
  std::span<const std::string> created_seals = {};
};

// The seal (`hash`) of each created journal entry, "" for every other record,
// in the order of `created`.
core::Result<std::vector<std::string>> load_created_seals(
    BooksContext& books, std::span<const changes::AiCreatedRecord> created);

// The value with every text equal to a created record's id replaced by
// "$created:" and its position, else every text equal to a created record's
// submission id by "$submission:" and its position (the first match wins);
// objects rebuilt with their keys in ascending order.
core::Json canonical_run_value(const core::Json& value,
                               std::span<const changes::AiCreatedRecord> created);

// The same, and so that a preview stays the same while the books do: the seal
// `hash` of a created record becomes "$created:<n>:hash"; any other id the run
// drew becomes "$id:" and its position, and a clock text the run read keeps
// only its day. What a created record draws from others' records (its `seq`,
// the `prevHash` of the books' entry before it, its document `number`) becomes
// "$created:<n>:seq", "$created:<n>:prevHash" and "$created:<n>:next number".
core::Json canonical_run_value(const core::Json& value, const RunNames& names);

// Each value of the list canonicalised.
std::vector<core::Json> canonical_run_values(std::span<const core::Json> values,
                                             const RunNames& names);

}  // namespace tavoro::db
