// What a held journal's fingerprint and amount are made of, read from its stored
// draft. The inbox reads every held journal's draft on each call; building the
// whole value of each was a third of that call, so the common stored shape is
// read from the parser's events, keeping only these members.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "core/json.hpp"
#include "core/money.hpp"
#include "core/result.hpp"

namespace tavoro::db {

struct HeldDraftLine {
  core::Json account_id;
  core::Amount amount = 0;
  core::Json contact_id;
};

struct HeldDraftFacts {
  core::Json date;
  core::Json source;
  core::Json source_ref;
  core::Json reverses_id;
  std::vector<HeldDraftLine> lines;
};

// The facts of a draft in the shape the engine stores (an object whose `lines`
// are objects with a whole-number `amount`, no member named twice, the members
// read being plain values), or nothing for any other text, which the caller reads
// whole so that it fails, or reads, exactly as it always has.
std::optional<HeldDraftFacts> read_stored_draft_facts(std::string_view draft_text);

// The facts of any draft, read as a whole value: STORAGE_ERROR for a draft that
// is no object, has no `lines` array, or a line that is no object or has no
// whole-number `amount`.
core::Result<HeldDraftFacts> read_draft_facts_whole(std::string_view draft_text);

// The stored shape's facts from its events, any other draft's read whole.
core::Result<HeldDraftFacts> read_draft_facts(std::string_view draft_text);

}  // namespace tavoro::db
