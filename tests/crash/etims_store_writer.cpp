// The agent store's crash-test writer: opens the store under FOLDER as the
// agent does, then for the numbered rows FIRST, FIRST+1, ... sets one kv key
// and logs one KRA exchange, acknowledging each row once its kv write has
// committed by writing its number and a newline to standard output.
//   tavoro_etims_store_writer FOLDER FIRST COUNT
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "acknowledged_writes.hpp"
#include "crash_rows.hpp"
#include "etims-agent/store/agent_store.hpp"

namespace {

using tavoro::crash::acknowledge;
using tavoro::crash::read_number;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int fail(const tavoro::etims::EtimsAgentError& error) {
  const auto payload = tavoro::etims::agent_error_payload(error);
  std::fprintf(stderr, "%s: %s\n", payload.code.c_str(), payload.message.c_str());
  return kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<std::uint64_t> first = argc == 4 ? read_number(argv[2]) : std::nullopt;
  const std::optional<std::uint64_t> count = argc == 4 ? read_number(argv[3]) : std::nullopt;
  if (!first || !count) {
    std::fputs("usage: tavoro_etims_store_writer FOLDER FIRST COUNT\n", stderr);
    return kExitUsage;
  }
  auto store = tavoro::etims::AgentStore::open(argv[1]);
  if (!store) return fail(store.error());
  for (std::uint64_t index = *first; index - *first < *count; ++index) {
    const auto key = tavoro::crash::crash_key(index);
    if (auto set = (*store)->agent_kv_set(key, tavoro::crash::crash_value(index)); !set) {
      return fail(set.error());
    }
    if (!acknowledge(index)) return kExitFailure;
    const tavoro::etims::RequestLogEntry exchange{
        "saveTrnsSales", key, std::nullopt, 200, "000", static_cast<std::int64_t>(index % 97)};
    if (auto logged = (*store)->log_kra_request(exchange, static_cast<std::int64_t>(index));
        !logged) {
      return fail(logged.error());
    }
  }
  return 0;
}
