// Backup computations of the core module that need neither secret: a new
// recovery key, the recovery key's form, and a backup file's readable header.
// Sealing and opening live in the backup sealing module, loaded when first used.
#include <array>
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "core/seal/backup.hpp"
#include "wasm/core_calls.hpp"
#include "wasm/module_args.hpp"
#include "wasm/secure_random.hpp"

namespace tavoro::wasm::core_calls {
namespace {

constexpr std::uint64_t kBackupByteMax = 255;
constexpr std::array<std::string_view, 4> kBackupMetaKeys = {"createdAt", "appVersion", "packId",
                                                             "companyName"};

// The page sends bytes as a list of numbers; only a backup's first bytes come.
Result<core::seal::Bytes> read_backup_prefix(const Json& value) {
  const Json* list = TAVORO_TRY(read_list(value));
  core::seal::Bytes bytes;
  bytes.reserve(list->size());
  for (const Json& item : *list) {
    const std::uint64_t byte = TAVORO_TRY(read_count(item));
    if (byte > kBackupByteMax) return std::unexpected(core::fields_error());
    bytes.push_back(static_cast<std::uint8_t>(byte));
  }
  return bytes;
}

}  // namespace

Result<Json> generate_recovery_key(const Json&) {
  return core::seal::generate_recovery_key(secure_random_fill());
}

Result<Json> is_recovery_key_form(const Json& args) {
  const std::string text = TAVORO_TRY(read_text(arg(args, 0)));
  return core::seal::is_recovery_key_form(text);
}

// The four members the restore screen shows, each a text ("" when the file's
// header lacks it), whatever else a header written by a later version holds.
Result<Json> read_backup_meta(const Json& args) {
  const core::seal::Bytes prefix = TAVORO_TRY(read_backup_prefix(arg(args, 0)));
  const Json header = TAVORO_TRY(core::seal::read_backup_meta(prefix));
  Json meta = Json::object();
  for (const std::string_view key : kBackupMetaKeys) {
    const Json& value = member(header, key);
    meta[std::string(key)] = value.is_string() ? value : Json("");
  }
  return meta;
}

}  // namespace tavoro::wasm::core_calls
