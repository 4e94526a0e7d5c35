// The backup sealing module: backup files and their key slots, over the engine
// core's sealing code. Its inputs and answers are bytes, up to a whole book, which
// JSON would multiply several times over, so they cross beside the request: the
// page writes the input bytes into the module's memory and passes them with the
// arguments, and the answer's bytes stay in the module until the page has copied
// them out. The JSON reply only says whether the call succeeded.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/seal/backup.hpp"

namespace tavoro::wasm {

// Larger than any book a device keeps, well inside the module's 4 GiB of memory
// with the sealed copy and Argon2id's 64 MiB beside it.
inline constexpr std::size_t kMaxSealingInputBytes = 1024UL * 1024 * 1024;

struct SealingContext {
  core::seal::RandomFill random;
  core::seal::BackupCost cost = core::seal::kBackupCost;
};

using SealingHandler = core::Result<core::seal::Bytes> (*)(const core::Json& args,
                                                           core::seal::ByteView input,
                                                           const SealingContext& context);

struct SealingFunction {
  std::string_view name;
  SealingHandler run;
};

// Every function of the sealing module, by the name the page calls it.
std::span<const SealingFunction> sealing_functions();

// Runs one request; answers the reply text ({"value": null} or the error) and
// leaves the answer's bytes in `output` (emptied on failure).
std::string run_sealing_request(std::string_view name, std::string_view args_text,
                                core::seal::ByteView input, const SealingContext& context,
                                core::seal::Bytes& output);

}  // namespace tavoro::wasm
