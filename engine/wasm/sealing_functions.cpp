// The sealing module's functions and their table. Arguments are the secrets and
// the header; the bytes to seal or open are the call's input.
#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "wasm/module_args.hpp"
#include "wasm/module_request.hpp"
#include "wasm/sealing_calls.hpp"

namespace tavoro::wasm {
namespace {

namespace seal = core::seal;

constexpr std::array<std::string_view, 4> kSealedHeaderKeys = {"createdAt", "appVersion", "packId",
                                                               "companyName"};

// The header a backup carries: exactly the four texts, in a fixed order.
Result<Json> read_sealed_header(const Json& value) {
  if (!value.is_object()) return std::unexpected(core::fields_error());
  Json header = Json::object();
  for (const std::string_view key : kSealedHeaderKeys) {
    header[std::string(key)] = TAVORO_TRY(read_text(member(value, key)));
  }
  return header;
}

Result<seal::Bytes> encrypt_backup_call(const Json& args, seal::ByteView book,
                                        const SealingContext& context) {
  const Json header = TAVORO_TRY(read_sealed_header(arg(args, 0)));
  const std::string passphrase = TAVORO_TRY(read_text(arg(args, 1)));
  const std::string recovery_key = TAVORO_TRY(read_text(arg(args, 2)));
  return seal::encrypt_backup(book, header, passphrase, recovery_key, context.random, context.cost);
}

Result<seal::Bytes> decrypt_backup_call(const Json& args, seal::ByteView file,
                                        const SealingContext&) {
  const std::string secret = TAVORO_TRY(read_text(arg(args, 0)));
  return seal::decrypt_backup(file, secret);
}

Result<seal::Bytes> wrap_key_call(const Json& args, seal::ByteView data_key,
                                  const SealingContext& context) {
  const std::string secret = TAVORO_TRY(read_text(arg(args, 0)));
  if (data_key.size() != seal::kBackupDataKeySize || secret.empty()) {
    return std::unexpected(core::fields_error());
  }
  return seal::wrap_key(data_key, secret, context.random, context.cost);
}

Result<seal::Bytes> unwrap_key_call(const Json& args, seal::ByteView wrapped,
                                    const SealingContext&) {
  const std::string secret = TAVORO_TRY(read_text(arg(args, 0)));
  const seal::SecretBytes key = TAVORO_TRY(seal::unwrap_key(wrapped, secret));
  return seal::Bytes(key.view().begin(), key.view().end());
}

// Runs the sealing code's hot loops briefly (a small Argon2id and a short
// cipher) right after the module starts, so that the page's engine has compiled
// them at its faster tier before the first real backup, instead of spending most
// of that first backup in its quick baseline code.
Result<seal::Bytes> warm_up_call(const Json&, seal::ByteView, const SealingContext& context) {
  constexpr seal::BackupCost kWarmUpCost{.memory_kib = 4 * 1024, .passes = 1};
  const seal::Bytes data_key(seal::kBackupDataKeySize, 0);
  const seal::Bytes slot = seal::wrap_key(data_key, "warm", context.random, kWarmUpCost);
  const seal::Bytes sealed =
      seal::encrypt_backup(seal::Bytes(256 * 1024), Json::object(), "warm",
                           "AAAA-AAAA-AAAA-AAAA-AAAA-AAAA-AAAA-AAAA", context.random, kWarmUpCost)
          .value_or(seal::Bytes());
  if (slot.empty() || sealed.empty()) return std::unexpected(core::internal_error("warm-up"));
  return seal::Bytes();
}

Result<seal::Bytes> run_sealing(std::string_view name, std::string_view args_text,
                                seal::ByteView input, const SealingContext& context) {
  const auto functions = sealing_functions();
  const auto found = std::ranges::find(functions, name, &SealingFunction::name);
  if (found == functions.end()) return std::unexpected(core::invalid_input(kUnknownFunction));
  if (input.size() > kMaxSealingInputBytes) {
    return std::unexpected(core::invalid_input(core::kInputTooLarge));
  }
  const Json args = TAVORO_TRY(read_module_arguments(args_text));
  return found->run(args, input, context);
}

}  // namespace

std::span<const SealingFunction> sealing_functions() {
  static constexpr SealingFunction functions[] = {
      {"encryptBackup", encrypt_backup_call},
      {"decryptBackup", decrypt_backup_call},
      {"wrapKey", wrap_key_call},
      {"unwrapKey", unwrap_key_call},
      {"warmUp", warm_up_call},
  };
  return functions;
}

std::string run_sealing_request(std::string_view name, std::string_view args_text,
                                seal::ByteView input, const SealingContext& context,
                                seal::Bytes& output) {
  seal::wipe(output);
  output.clear();
  auto answer = run_sealing(name, args_text, input, context);
  if (!answer) return module_reply(std::unexpected(answer.error()));
  output = std::move(*answer);
  return module_reply(Json());
}

}  // namespace tavoro::wasm
