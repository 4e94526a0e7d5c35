// Folding the lock claims.
#include "db/books/company/lock_in_force.hpp"

#include <nlohmann/json.hpp>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

// A missing member, a value that is not text and an impossible date all give none, so the caller
// has a single case for a claim without a usable date.
std::optional<std::string> effect_date(const core::Json& effect) {
  const auto date = effect.find("date");
  if (date == effect.end() || !date->is_string()) return std::nullopt;
  const std::string& text = date->get_ref<const std::string&>();
  if (!core::parse_iso_date(text)) return std::nullopt;
  return text;
}

}  // namespace

// For example, locks to 2025-01-31 and 2025-03-31 and then a reopen to 2025-02-28 leave
// 2025-02-28; a later lock to 2025-01-31 changes nothing.
core::Result<std::optional<std::string>> lock_in_force(BooksContext& books) {
  std::optional<std::string> lock;
  const auto fold = [&](RowMap&& row) -> core::Result<RowFlow> {
    const std::string_view effect_json = TAVORO_TRY(row_str(row, "effect_json"));
    const core::Json effect = core::parse_json(effect_json);
    // Text that does not parse is no object either, so a damaged effect is passed over and the
    // remaining claims still count.
    if (!effect.is_object()) return RowFlow::Continue;
    std::optional<std::string> date = effect_date(effect);
    const auto reopen = effect.find("reopen");
    if (reopen != effect.end() && reopen->is_boolean() && reopen->get<bool>()) {
      lock = std::move(date);
    } else if (date && (!lock || *date > *lock)) {
      lock = std::move(date);
    }
    return RowFlow::Continue;
  };
  // Row order matters because a reopen overwrites whatever was folded before it.
  TAVORO_TRY(query_each_row(
      books.connection,
      "SELECT effect_json FROM doc_claims WHERE action='lock' AND standing<>'lost' ORDER BY rowid",
      {}, fold));
  return lock;
}

core::Status check_lock_date(BooksContext& books, std::string_view date) {
  const std::optional<std::string> lock = TAVORO_TRY(lock_in_force(books));
  return check_date_against_lock(lock, date);
}

core::Status check_date_against_lock(const std::optional<std::string>& lock,
                                     std::string_view date) {
  // ISO dates sort as text in calendar order. The lock day itself is closed: with a lock of
  // 2025-03-31, that date is refused and 2025-04-01 passes.
  if (lock && date <= *lock) {
    return std::unexpected(core::period_locked(std::string(kPeriodLockedPrefix) + *lock +
                                               "; this transaction cannot be changed"));
  }
  return {};
}

}  // namespace tavoro::db
