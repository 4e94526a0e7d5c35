// The device sync methods: the switch, the key and the status, and reading and
// acknowledging change sets.
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/command_input.hpp"
#include "core/result.hpp"
#include "db/sync/sync.hpp"

namespace tavoro::db {
namespace {

constexpr std::int64_t kMaxSyncBudget = 33'554'432;

core::Result<core::Json> sync_turn_on_body(BooksContext& books, std::string_view,
                                           std::span<const core::Json> args) {
  const SyncInfo info = TAVORO_TRY(sync_turn_on_command(books, argument_at(args, 0)));
  return sync_info_value(info);
}

core::Result<core::Json> sync_turn_off_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json>) {
  const SyncInfo info = TAVORO_TRY(sync_turn_off_command(books));
  return sync_info_value(info);
}

core::Result<core::Json> sync_key_body(BooksContext& books, std::string_view,
                                       std::span<const core::Json>) {
  const std::optional<std::string> key = TAVORO_TRY(sync_key_command(books));
  return key ? core::Json(*key) : core::Json(nullptr);
}

core::Result<core::Json> sync_info_body(BooksContext& books, std::string_view,
                                        std::span<const core::Json>) {
  const SyncInfo info = TAVORO_TRY(sync_info(books));
  return sync_info_value(info);
}

core::Result<core::Json> sync_read_body(BooksContext& books, std::string_view,
                                        std::span<const core::Json> args) {
  const std::optional<SyncBatch> batch = TAVORO_TRY(sync_read_command(books, argument_at(args, 0)));
  return batch ? sync_batch_json(*batch) : core::Json(nullptr);
}

core::Result<core::Json> sync_ack_body(BooksContext& books, std::string_view,
                                       std::span<const core::Json> args) {
  TAVORO_TRY(sync_ack_command(books, argument_at(args, 0)));
  return core::Json(nullptr);
}

}  // namespace

core::Result<std::optional<SyncBatch>> sync_read_command(BooksContext& books,
                                                         const core::Json& argument) {
  TAVORO_TRY(core::check_command_input(argument));
  std::int64_t budget = kDefaultSyncBudget;
  if (!argument.is_null()) {
    const auto read = core::as_int<std::int64_t>(argument);
    if (!read || *read < 0) return std::unexpected(core::fields_error());
    budget = *read;
  }
  if (budget < 1 || budget > kMaxSyncBudget) {
    return std::unexpected(
        core::invalid_input("Choose a sync batch size between 1 byte and 32 MB"));
  }
  return sync_read(books, budget);
}

core::Status sync_ack_command(BooksContext& books, const core::Json& argument) {
  const std::int64_t through =
      TAVORO_TRY(core::read_checked_value<core::as_int<std::int64_t>>(argument));
  if (through < 0) return std::unexpected(core::invalid_input("Invalid sync acknowledgement"));
  return sync_ack(books, through);
}

std::span<const BindingTable> sync_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"syncTurnOn", sync_turn_on_body}, {"syncTurnOff", sync_turn_off_body},
      {"syncKey", sync_key_body},        {"syncInfo", sync_info_body},
      {"syncRead", sync_read_body},      {"syncAck", sync_ack_body},
  };
  static const BindingTable kTables[] = {kBindings};
  return kTables;
}

}  // namespace tavoro::db
