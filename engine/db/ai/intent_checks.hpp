// What the person typed against what a plan does: the evidence drawn from the
// typed messages, the trust label of every proposed value, the mismatches and
// duplicates shown in the preview, and the dedup key of each operation.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "changes/plan_record.hpp"
#include "changes/proposal_records.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "db/ai/engine_call.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

struct AiEvidence {
  std::vector<std::int64_t> amounts;          // minor units, ascending, each once
  std::vector<std::int64_t> quantities;       // thousandths, in the order found
  std::vector<std::string> dates;             // YYYY-MM-DD as typed, in order
  std::vector<std::string> document_numbers;  // ASCII upper case, in order

  bool operator==(const AiEvidence&) const = default;
};

core::Result<AiEvidence> typed_message_evidence(std::span<const std::string> typed_messages);

// The currency, one space, a minus for negative amounts, the whole units and
// two digits of minor units: "KES 1500.50".
std::string format_money_plain(std::string_view currency, std::int64_t minor);

// Appends one value source for every trust-labelled money or id field found
// walking `value` (object keys ascending), its path grown from `path`
// ("operations[0].lines[2].unitPrice").
core::Status value_trust_sources(const core::Json& value, std::string_view path, bool tainted,
                                 std::span<const std::int64_t> evidence_amounts,
                                 std::vector<changes::AiValueSource>& out);

// An operation as JSON with null entries and free text dropped and money and
// quantities turned into integers, so that equal intents compare equal.
core::Result<core::Json> dedup_normal_form(const core::Json& operation);

// "<op>:" and the lowercase SHA-256 of the compact normal form.
core::Result<std::string> dedup_key(const core::Json& operation);

// Writes the plan's intentMismatches, duplicates, interpretation and
// dedup_keys. `change_id` is the stored change being applied (none while it is
// proposed), left out of the earlier proposals. The company and the book
// context come through `context_reads`.
core::Status check_change_intent(BooksContext& books, const AiEngineCall& context_reads,
                                 changes::Plan& plan, const changes::AiChangeSave& request,
                                 std::optional<std::string_view> change_id);

}  // namespace tavoro::db
