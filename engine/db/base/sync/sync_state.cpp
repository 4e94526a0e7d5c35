// Reading and checking the stored device sync state.
#include "db/base/sync/sync_state.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "core/damaged_record.hpp"
#include "core/result.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/hlc.hpp"

namespace tavoro::db {
namespace {

// Each of these is also read as required in sync_state_from_json, so an object that passes both
// steps holds exactly these six members.
constexpr std::array<std::string_view, 6> kMembers = {"v",    "spaceId", "businessId",
                                                      "node", "series",  "cursor"};
constexpr std::size_t kMaxSpaceIdBytes = 256;
constexpr std::size_t kMaxSeriesLetters = 3;
constexpr std::uint64_t kCursorLimit = 9'007'199'254'740'992;  // 2^53
constexpr std::uint64_t kMaxStateVersion = 255;

Result<std::string> text_member(const core::Json& object, const char* name) {
  const auto found = object.find(name);
  if (found == object.end() || !found->is_string()) return std::unexpected(core::fields_error());
  return found->get_ref<const std::string&>();
}

Result<std::uint64_t> unsigned_member(const core::Json& object, const char* name) {
  const auto found = object.find(name);
  // A parsed -1 or 1.0 is not an unsigned number and is refused here, so get cannot wrap or round
  // it.
  if (found == object.end() || !found->is_number_unsigned())
    return std::unexpected(core::fields_error());
  return found->get<std::uint64_t>();
}

bool has_only_known_members(const core::Json& object) {
  for (const auto& [key, value] : object.items()) {
    if (std::find(kMembers.begin(), kMembers.end(), key) == kMembers.end()) return false;
  }
  return true;
}

// An empty series passes, because the loop then has nothing to reject.
bool is_series(std::string_view series) {
  if (series.size() > kMaxSeriesLetters) return false;
  for (char c : series) {
    if (c < 'A' || c > 'Z') return false;
  }
  return true;
}

}  // namespace

Status check_business_id(std::string_view text) {
  if (!is_business_id(text)) return std::unexpected(core::invalid_input(kInvalidBusinessId));
  return {};
}

Result<SyncState> sync_state_from_json(const core::Json& value) {
  if (!value.is_object() || !has_only_known_members(value))
    return std::unexpected(core::fields_error());
  SyncState state;
  const std::uint64_t version = TAVORO_TRY(unsigned_member(value, "v"));
  // Checked before the narrowing below: 257 cast to eight bits would become 1 and pass for the
  // current version.
  if (version > kMaxStateVersion) return std::unexpected(core::fields_error());
  state.v = static_cast<std::uint8_t>(version);
  state.space_id = TAVORO_TRY(text_member(value, "spaceId"));
  state.business_id = TAVORO_TRY(text_member(value, "businessId"));
  if (!is_business_id(state.business_id)) return std::unexpected(core::fields_error());
  state.node = TAVORO_TRY(text_member(value, "node"));
  state.series = TAVORO_TRY(text_member(value, "series"));
  state.cursor = TAVORO_TRY(unsigned_member(value, "cursor"));
  return state;
}

Result<SyncState> parse_sync_state(std::string_view text) {
  const core::Json value = core::parse_json(text);
  // Text that is not JSON arrives as a discarded value and takes the same error path as a wrong
  // shape.
  auto state = value.is_discarded() ? Result<SyncState>(std::unexpected(core::fields_error()))
                                    : sync_state_from_json(value);
  // Whatever the cause, the caller gets the one damaged-record error; the field error is dropped.
  if (!state) return std::unexpected(core::damaged_record(kSyncStateRecordName));
  return state;
}

Status validate_sync_state(const SyncState& state) {
  // The space id is measured in bytes, so 256 pass and 257 do not. The cursor limit itself is
  // refused; the largest cursor accepted is 9007199254740991.
  if (state.v != 1 || state.space_id.empty() || state.space_id.size() > kMaxSpaceIdBytes ||
      state.cursor >= kCursorLimit || !is_series(state.series)) {
    return std::unexpected(core::invalid_input("Invalid device sync settings"));
  }
  // The clock is built only for its check of the node and then thrown away.
  TAVORO_TRY(new_sync_clock(state.node));
  return {};
}

namespace {

// Every write that records a claim reads the state, and it seldom changes: the
// text last read on this book and its state stand in for the parse.
struct LastSyncStateRead {
  // Empty until the first successful read.
  std::string text;
  SyncState state;
};

}  // namespace

// Parses but does not validate: a stored v of 2 is returned as it is, and enable_sync_clock is
// where validate_sync_state refuses it.
Result<std::optional<SyncState>> read_sync_state(BooksContext& ctx) {
  const std::optional<std::string> stored = TAVORO_TRY(get_meta_value(ctx, kSyncStateKey));
  if (!stored) return std::nullopt;
  LastSyncStateRead& last = ctx.state<LastSyncStateRead>();
  // Comparing the whole text means a writer need not clear this cache. The empty test keeps a
  // stored empty string from matching a fresh cache and returning a default state.
  if (last.text.empty() || last.text != *stored) {
    // A failed parse returns before the assignment below, so text and state stay a matching pair.
    SyncState state = TAVORO_TRY(parse_sync_state(*stored));
    last = LastSyncStateRead{*stored, std::move(state)};
  }
  return last.state;
}

}  // namespace tavoro::db
