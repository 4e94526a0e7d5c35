// Sealing and opening sync.key. The opened key is kept for the session beside
// the stored text it came from, so a write that derives claim keys does not ask
// the host's store each time, and a value that changed (a new key, a rollback,
// an imported book) is opened again.
#include "db/base/sync/sync_key.hpp"

#include <nlohmann/json.hpp>
#include <utility>

#include "core/json.hpp"
#include "core/result.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

struct SyncKeySealing {
  MetaSealer sealer;
  std::string stored;
  std::optional<std::string> opened;
};

// The sealed text of a stored {"v":1,"sealed":"…"}; none for any other value.
std::optional<std::string> sealed_text(std::string_view stored) {
  const core::Json value = core::parse_json(stored);
  if (!value.is_object() || value.size() != 2) return std::nullopt;
  const auto version = value.find("v");
  const auto sealed = value.find("sealed");
  if (version == value.end() || *version != 1 || sealed == value.end() || !sealed->is_string())
    return std::nullopt;
  return sealed->get<std::string>();
}

}  // namespace

void set_meta_sealer(BooksContext& books, MetaSealer sealer) {
  books.state<SyncKeySealing>() = SyncKeySealing{std::move(sealer), {}, std::nullopt};
}

core::Status store_sync_key(BooksContext& books, std::string_view key) {
  const MetaSealer& sealer = books.state<SyncKeySealing>().sealer;
  if (!sealer.seal) return set_meta_value(books, kSyncKeyMetaKey, key);
  std::string sealed = TAVORO_TRY(sealer.seal(kSyncKeyMetaKey, key));
  const core::Json form = {{"v", 1}, {"sealed", std::move(sealed)}};
  const std::string text = TAVORO_TRY(compact_json_text(form));
  return set_meta_value(books, kSyncKeyMetaKey, text);
}

core::Result<std::optional<std::string>> read_sync_key(BooksContext& books) {
  std::optional<std::string> stored = TAVORO_TRY(get_meta_value(books, kSyncKeyMetaKey));
  if (!stored) return std::nullopt;
  const std::optional<std::string> sealed = sealed_text(*stored);
  if (!sealed) return stored;
  SyncKeySealing& sealing = books.state<SyncKeySealing>();
  if (sealing.stored == *stored && sealing.opened) return sealing.opened;
  if (!sealing.sealer.open) return std::nullopt;
  std::optional<std::string> opened = TAVORO_TRY(sealing.sealer.open(kSyncKeyMetaKey, *sealed));
  if (opened) {
    sealing.stored = std::move(*stored);
    sealing.opened = opened;
  }
  return opened;
}

}  // namespace tavoro::db
