// The sealing module's entries: sealing_request(name, arguments, input bytes)
// over the memory handshake of module_memory.hpp, and the answer's bytes, which
// the page copies out (tavoro_output_ptr, tavoro_output_size) and then lets go
// (tavoro_output_release, which wipes them: an unwrapped key may be among them).
#include "core/seal/seal_bytes.hpp"
#include "wasm/module_memory.hpp"
#include "wasm/sealing_calls.hpp"
#include "wasm/secure_random.hpp"

namespace {

tavoro::core::seal::Bytes& sealing_output() {
  static tavoro::core::seal::Bytes output;
  return output;
}

}  // namespace

extern "C" {

__attribute__((export_name("sealing_request"))) std::uint32_t sealing_request(
    const char* name, std::uint32_t name_length, const char* args, std::uint32_t args_length,
    const std::uint8_t* input, std::uint32_t input_length) {
  const tavoro::wasm::SealingContext context{.random = tavoro::wasm::secure_random_fill()};
  return tavoro::wasm::keep_reply(tavoro::wasm::run_sealing_request(
      std::string_view(name, name_length), std::string_view(args, args_length),
      tavoro::core::seal::ByteView(input, input_length), context, sealing_output()));
}

__attribute__((export_name("tavoro_output_ptr"))) const std::uint8_t* tavoro_output_ptr() {
  return sealing_output().data();
}

__attribute__((export_name("tavoro_output_size"))) std::uint32_t tavoro_output_size() {
  return static_cast<std::uint32_t>(sealing_output().size());
}

__attribute__((export_name("tavoro_output_release"))) void tavoro_output_release() {
  tavoro::core::seal::wipe(sealing_output());
  tavoro::core::seal::Bytes().swap(sealing_output());
}

}  // extern "C"
