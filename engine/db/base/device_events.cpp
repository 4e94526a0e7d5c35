// Appending to and reading back the device event chain. The chain's head is read
// and the next row inserted within the caller's write, which is the one writer
// of this books context, so no further locking is needed.
#include "db/base/device_events.hpp"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <variant>

#include "core/result.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

// The place the next event takes in the chain: its own seq, and in hash the hash of the event
// before it, which becomes its prev_hash.
struct ChainHead {
  std::int64_t seq = 0;
  std::string hash;
};

// Reads the value without converting it: a missing column and a value held as text, real or null
// both end in STORAGE_ERROR.
core::Result<std::int64_t> row_integer(const RowMap& row, std::string_view column) {
  const auto found = row.find(column);
  if (found == row.end()) return std::unexpected(core::storage_error());
  const auto* number = std::get_if<std::int64_t>(&found->second);
  if (number == nullptr) return std::unexpected(core::storage_error());
  return *number;
}

// Works the link out from the device's row with the highest seq alone; earlier rows are not
// checked here. If that row has seq 7, the new event gets seq 8 and that row's hash as its
// prev_hash.
core::Result<ChainHead> next_link(BooksContext& ctx, const std::string& device_id) {
  const std::optional<RowMap> last = TAVORO_TRY(query_first_row(
      ctx.connection,
      "SELECT seq,hash FROM recon_events WHERE device_id=? ORDER BY seq DESC LIMIT 1",
      {device_id}));
  // An empty chain starts at seq 1, with the genesis hash standing where a predecessor's hash
  // would.
  if (!last) return ChainHead{1, std::string(core::kReconGenesisHash)};
  const std::int64_t seq = TAVORO_TRY(row_integer(*last, "seq"));
  const std::string_view hash = TAVORO_TRY(row_str(*last, "hash"));
  // The next seq would pass the largest the chain allows.
  if (seq >= core::kMaxReconSeq) return std::unexpected(core::storage_error());
  return ChainHead{seq + 1, std::string(hash)};
}

}  // namespace

// The caller's SELECT must return all eight columns; they are found by name, so their order is
// free.
core::Result<core::ReconEvent> read_recon_event_row(const RowMap& row) {
  core::ReconEvent event;
  event.id = TAVORO_TRY(row_str(row, "id"));
  event.device_id = TAVORO_TRY(row_str(row, "device_id"));
  event.seq = TAVORO_TRY(row_integer(row, "seq"));
  event.at = TAVORO_TRY(row_str(row, "at"));
  event.action = TAVORO_TRY(row_str(row, "action"));
  event.detail = TAVORO_TRY(row_str(row, "detail"));
  event.prev_hash = TAVORO_TRY(row_str(row, "prev_hash"));
  event.hash = TAVORO_TRY(row_str(row, "hash"));
  return event;
}

// The first call writes to meta, later ones only read. An id stored within a write that rolls back
// goes with it, and the next call makes another.
core::Result<std::string> recon_device_id(BooksContext& ctx) {
  std::optional<std::string> stored = TAVORO_TRY(get_meta_value(ctx, kReconDeviceKey));
  if (stored) return std::move(*stored);
  std::string device_id = TAVORO_TRY(new_id(ctx));
  TAVORO_TRY(set_meta_value(ctx, kReconDeviceKey, device_id));
  return device_id;
}

core::Status append_recon_event(BooksContext& ctx, std::string_view action,
                                const core::Json& detail) {
  core::ReconEvent event;
  // An oversized detail is refused here, before recon_device_id may store a new id.
  event.detail = TAVORO_TRY(core::recon_detail_text(detail));
  event.device_id = TAVORO_TRY(recon_device_id(ctx));
  // Needs the device id first, since each device has a chain and a seq of its own.
  const ChainHead link = TAVORO_TRY(next_link(ctx, event.device_id));
  event.seq = link.seq;
  event.prev_hash = link.hash;
  event.id = TAVORO_TRY(new_id(ctx));
  event.at = TAVORO_TRY(clock_now_text(ctx));
  event.action = std::string(action);
  // Hashed last, when the other fields hold the values the insert stores. A covered field such as
  // detail, changed after this, would be reported as a break by check_device_chain.
  event.hash = TAVORO_TRY(core::recon_event_hash(event));
  TAVORO_TRY(
      sql_execute(ctx.connection,
                  "INSERT INTO recon_events(id,device_id,seq,at,action,detail,prev_hash,hash) "
                  "VALUES(?,?,?,?,?,?,?,?)",
                  {event.id, event.device_id, event.seq, event.at, event.action, event.detail,
                   event.prev_hash, event.hash}));
  return {};
}

// Holds the device's whole chain in memory. A device without events gives an empty list, and a row
// that cannot be decoded gives an error rather than a partial list.
core::Result<std::vector<core::ReconEvent>> read_device_recon_events(BooksContext& ctx,
                                                                     std::string_view device_id) {
  std::vector<core::ReconEvent> events;
  const RowHandler collect = [&events](RowMap&& row) -> core::Result<RowFlow> {
    core::ReconEvent event = TAVORO_TRY(read_recon_event_row(row));
    events.push_back(std::move(event));
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_row(ctx.connection,
                            "SELECT id,device_id,seq,at,action,detail,prev_hash,hash FROM "
                            "recon_events WHERE device_id=? ORDER BY seq",
                            {std::string(device_id)}, collect));
  return events;
}

// Reads the full chain again on each call, so the cost grows with the number of events.
core::Result<std::optional<core::ReconChainBreak>> check_device_chain(BooksContext& ctx,
                                                                      std::string_view device_id) {
  const std::vector<core::ReconEvent> events = TAVORO_TRY(read_device_recon_events(ctx, device_id));
  return core::find_recon_chain_break(events);
}

}  // namespace tavoro::db
