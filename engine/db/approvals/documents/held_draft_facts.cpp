/*
 * Turns a stored draft's JSON text into the few values a fingerprint needs, trying a cheap pass
 * before a full one. The parser drives a reader through its events: a key selects a slot, the
 * value that follows fills it, and containers under other members are counted through without
 * being built. An event that returns false stops the parse, so an unexpected shape yields no facts
 * rather than partial ones. The text is then parsed again as a whole value, and only that second
 * pass produces an error.
 */
#include "db/approvals/documents/held_draft_facts.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "core/error.hpp"

namespace tavoro::db {
namespace {

// Where the reader stands in the draft: the draft's own members (depth 1), the
// `lines` array (2), a line's members (3); deeper values are skipped whole.
class DraftFactsReader {
 public:
  bool null() { return take(core::Json(nullptr)); }
  bool boolean(bool value) { return take(core::Json(value)); }
  bool number_integer(core::Json::number_integer_t value) { return take(core::Json(value)); }
  bool number_unsigned(core::Json::number_unsigned_t value) { return take(core::Json(value)); }
  bool number_float(core::Json::number_float_t value, const core::Json::string_t& /*text*/) {
    return take(core::Json(value));
  }
  // The test on depth 2 matters because the slot is back at Other after the first line: a string
  // among the lines must still reach take(), which refuses it. A draft that is just a string is
  // refused here, at depth 0.
  bool string(core::Json::string_t& value) {
    // A memo or narration is not kept: only the members read are built.
    if (skipping_ > 0 || (depth_ != 2 && slot_ == Slot::Other)) return depth_ != 0;
    return take(core::Json(std::move(value)));
  }
  // JSON text has no binary values; the parser's event interface requires the method.
  bool binary(core::Json::binary_t& /*value*/) { return false; }

  bool start_object(std::size_t /*members*/) {
    if (skipping_ > 0 || (depth_ == 1 && slot_ == Slot::Other) || depth_ == 3) {
      // A member read into the fingerprint must be a plain value; other members
      // (a line's dimensions, say) may hold anything.
      if (slot_ != Slot::Other) return false;
      // Counts open containers while depth_ stays put. For {"dims":{"a":[1]}} on a line the count
      // goes 1, 2, 1, 0, and reading resumes at depth 3.
      ++skipping_;
      return true;
    }
    if (depth_ == 0) {
      depth_ = 1;
      return true;
    }
    if (depth_ == 2) {
      facts_.lines.emplace_back();
      // Without this reset the second line's accountId would count as a repeat of the first
      // line's.
      line_seen_ = {};
      depth_ = 3;
      return true;
    }
    return false;  // `lines` is not an array, or a draft member holds an object
  }
  bool end_object() {
    if (skipping_ > 0) return close_skipped();
    if (depth_ == 3) {
      // A line without an amount, even an empty {}, ends the pass here.
      if (!line_seen_[kAmountSeen]) return false;
      depth_ = 2;
      slot_ = Slot::Other;
      return true;
    }
    depth_ = 0;
    done_ = true;
    return true;
  }
  bool start_array(std::size_t /*items*/) {
    if (skipping_ > 0 || (depth_ == 1 && slot_ == Slot::Other) || depth_ == 3) {
      if (slot_ != Slot::Other) return false;
      ++skipping_;
      return true;
    }
    if (depth_ == 1 && slot_ == Slot::Lines) {
      depth_ = 2;
      return true;
    }
    // Reached by a draft that is itself an array, an array directly inside `lines`, or a member
    // such as `date` that holds one.
    return false;
  }
  bool end_array() {
    if (skipping_ > 0) return close_skipped();
    depth_ = 1;
    slot_ = Slot::Other;
    return true;
  }

  bool key(core::Json::string_t& name) {
    // Names inside a skipped value are ignored, so an "amount" nested in a line's other member is
    // not taken for the line's own.
    if (skipping_ > 0) return true;
    if (depth_ == 1) return name_draft_member(name);
    return name_line_member(name);
  }

  template <class Exception>
  bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                   const Exception& /*error*/) {
    return false;
  }

  // Moves the facts out, so call it once, after the parse has succeeded. A missing `lines` is
  // caught here because no event reports an absent member.
  std::optional<HeldDraftFacts> facts() {
    if (!done_ || !draft_seen_[kLinesSeen]) return std::nullopt;
    return std::move(facts_);
  }

 private:
  enum class Slot { Other, Date, Source, SourceRef, ReversesId, Lines, Account, Amount, Contact };
  // Positions of "lines" and "amount" in the kMembers tables below, which also index the seen
  // flags. Reordering a table means changing these too.
  static constexpr std::size_t kLinesSeen = 4;
  static constexpr std::size_t kAmountSeen = 1;

  bool close_skipped() {
    if (--skipping_ == 0) slot_ = Slot::Other;
    return true;
  }

  // A name given twice leaves the whole reader to decide which of the two counts.
  static bool first_time(std::array<bool, 5>& seen, std::size_t index) {
    if (seen[index]) return false;
    seen[index] = true;
    return true;
  }

  bool name_draft_member(const std::string& name) {
    static constexpr std::array<std::pair<std::string_view, Slot>, 5> kMembers = {{
        {"date", Slot::Date},
        {"source", Slot::Source},
        {"sourceRef", Slot::SourceRef},
        {"reversesId", Slot::ReversesId},
        {"lines", Slot::Lines},
    }};
    return name_member(name, kMembers, draft_seen_);
  }

  bool name_line_member(const std::string& name) {
    static constexpr std::array<std::pair<std::string_view, Slot>, 3> kMembers = {{
        {"accountId", Slot::Account},
        {"amount", Slot::Amount},
        {"contactId", Slot::Contact},
    }};
    return name_member(name, kMembers, line_seen_);
  }

  template <std::size_t N>
  bool name_member(const std::string& name,
                   const std::array<std::pair<std::string_view, Slot>, N>& members,
                   std::array<bool, 5>& seen) {
    // An unknown name leaves Other selected and is accepted, even when repeated; only the listed
    // names are checked for repeats.
    slot_ = Slot::Other;
    for (std::size_t i = 0; i < N; ++i) {
      if (members[i].first != name) continue;
      slot_ = members[i].second;
      return first_time(seen, i);
    }
    return true;
  }

  bool take(core::Json value) {
    if (skipping_ > 0) return true;
    if (depth_ == 2 || depth_ == 0) return false;  // a line, or the draft, that is no object
    // Null at depth 1, yet the cases that use it are safe to reach: Account, Amount and Contact
    // are selected only by a line's key, at depth 3.
    HeldDraftLine* line = depth_ == 3 ? &facts_.lines.back() : nullptr;
    switch (slot_) {
      case Slot::Date:
        facts_.date = std::move(value);
        break;
      case Slot::Source:
        facts_.source = std::move(value);
        break;
      case Slot::SourceRef:
        facts_.source_ref = std::move(value);
        break;
      case Slot::ReversesId:
        facts_.reverses_id = std::move(value);
        break;
      case Slot::Account:
        line->account_id = std::move(value);
        break;
      case Slot::Contact:
        line->contact_id = std::move(value);
        break;
      case Slot::Amount:
        // The parser reports non-negative integers as unsigned, so the upper bound is tested
        // before the conversion to Amount, which would not report an overflow.
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() >
                static_cast<std::uint64_t>(std::numeric_limits<core::Amount>::max())) {
          return false;
        }
        // True for signed and unsigned integers alike; 12.0 arrives as a float and is refused, as
        // are null and text.
        if (!value.is_number_integer()) return false;
        line->amount = value.get<core::Amount>();
        break;
      case Slot::Lines:
        return false;  // `lines` holds a plain value
      case Slot::Other:
        break;
    }
    slot_ = Slot::Other;
    return true;
  }

  HeldDraftFacts facts_;
  int depth_ = 0;
  // Containers open inside a skipped value; while it is above zero, slot_ remains Other.
  int skipping_ = 0;
  // The member the next value belongs to, set by key().
  Slot slot_ = Slot::Other;
  std::array<bool, 5> draft_seen_{};
  std::array<bool, 5> line_seen_{};
  bool done_ = false;
};

}  // namespace

std::optional<HeldDraftFacts> read_stored_draft_facts(std::string_view draft_text) {
  DraftFactsReader reader;
  // False covers malformed text, text after the closing brace and any shape the reader refused;
  // the caller cannot tell them apart.
  if (!core::Json::sax_parse(draft_text.begin(), draft_text.end(), &reader)) return std::nullopt;
  return reader.facts();
}

core::Result<HeldDraftFacts> read_draft_facts_whole(std::string_view draft_text) {
  const core::Json draft = core::parse_json(draft_text);
  // The order matters: on a const value, operator[] requires the key to exist, so contains() has
  // to come first.
  if (!draft.is_object() || !draft.contains("lines") || !draft["lines"].is_array()) {
    return std::unexpected(core::storage_error());
  }
  // An absent member becomes null, the same as the default-constructed Json the event reader
  // leaves, so both passes give equal facts for it.
  const auto member = [](const core::Json& object, std::string_view key) {
    const auto found = object.find(key);
    return found == object.end() ? core::Json(nullptr) : *found;
  };
  HeldDraftFacts facts;
  for (const core::Json& line : draft["lines"]) {
    if (!line.is_object()) return std::unexpected(core::storage_error());
    const auto amount = line.find("amount");
    if (amount == line.end() || !amount->is_number_integer()) {
      return std::unexpected(core::storage_error());
    }
    facts.lines.push_back(HeldDraftLine{member(line, "accountId"), amount->get<core::Amount>(),
                                        member(line, "contactId")});
  }
  facts.date = member(draft, "date");
  facts.source = member(draft, "source");
  facts.source_ref = member(draft, "sourceRef");
  facts.reverses_id = member(draft, "reversesId");
  return facts;
}

core::Result<HeldDraftFacts> read_draft_facts(std::string_view draft_text) {
  std::optional<HeldDraftFacts> stored = read_stored_draft_facts(draft_text);
  // Only a draft the first pass declined pays for a second parse.
  if (stored) return std::move(*stored);
  return read_draft_facts_whole(draft_text);
}

}  // namespace tavoro::db
