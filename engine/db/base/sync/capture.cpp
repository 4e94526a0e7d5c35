// The capture triggers, generated from the synced-table catalogue. The catalogue
// is device sync's; until it lands the generated text is empty.
#include "db/base/sync/capture.hpp"

#include <string>

#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

std::string capture_trigger_text() {
  return {};
}

}  // namespace

core::Status sync_trigger_sql(Connection& connection) {
  const std::string text = capture_trigger_text();
  if (text.empty()) return {};
  return sql_execute_batch(connection, text);
}

}  // namespace tavoro::db
