// getMeta and setMeta. setMeta reads its arguments inside its write, so even a
// refused call has opened (and rolled back) one write level.
#include "db/base/meta_commands.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/book_today.hpp"
#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/method_binding.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {
namespace {

// Settings the engine itself parses back as records, each written only by the
// methods that own it: a stray text under one of them would stop the book's
// opens or writes. A rule ending "." covers every key it begins.
struct OwnedMetaKey {
  std::string_view key;
  std::string_view refusal;
};

constexpr OwnedMetaKey kOwnedMetaKeys[] = {
    {"company", "The company record is changed through company set-up."},
    {"business.profile", "The business profile is changed through its own settings."},
    {"accounts.defaultRoles", "Default account roles are set by company set-up."},
    {"recon.device", "This device's reconciliation identity cannot be changed."},
    {"sync.", "Device sync settings are changed by turning sync on or off."},
};

// Any instant does: only the zone is being proven.
constexpr std::string_view kZoneProbeInstant = "2024-01-01T00:00:00Z";

core::Status check_meta_command_value(std::string_view key, std::string_view value) {
  const auto owned = std::ranges::find_if(kOwnedMetaKeys, [key](const OwnedMetaKey& rule) {
    return rule.key.ends_with('.') ? key.starts_with(rule.key) : key == rule.key;
  });
  if (owned != std::end(kOwnedMetaKeys)) {
    return std::unexpected(core::invalid_input(owned->refusal));
  }
  // An empty zone falls back to the pack's; any other must be one the books can use.
  if (key == "business.timezone" && !value.empty()) {
    TAVORO_TRY(core::books_today(kZoneProbeInstant, value));
  }
  return {};
}

}  // namespace

static core::Result<core::Json> get_meta_command(BooksContext& books, std::string_view,
                                                 std::span<const core::Json> args) {
  const std::string key = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  const std::optional<std::string> value = TAVORO_TRY(get_meta_value(books, key));
  return value ? core::Json(*value) : core::Json(nullptr);
}

static core::Result<core::Json> set_meta_command(BooksContext& books, std::string_view,
                                                 std::span<const core::Json> args) {
  const WriteBody body = [args](BooksContext& inner) -> core::Status {
    const std::string key = TAVORO_TRY(require_text_value(argument_at(args, 0)));
    const std::string value = TAVORO_TRY(require_text_value(argument_at(args, 1)));
    TAVORO_TRY(check_meta_command_value(key, value));
    return set_meta_value(inner, key, value);
  };
  TAVORO_TRY(write_transaction(books, body));
  return core::Json(nullptr);
}

BindingTable meta_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"getMeta", get_meta_command},
      {"setMeta", set_meta_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
