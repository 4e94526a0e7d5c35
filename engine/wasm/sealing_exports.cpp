// The sealing module's entry: sealing_request(name, arguments, input bytes)
// over the memory handshake of module_memory.hpp; the answer's bytes wait in the
// output buffer of module_output.hpp.
#include "core/seal/seal_bytes.hpp"
#include "wasm/module_memory.hpp"
#include "wasm/module_output.hpp"
#include "wasm/sealing_calls.hpp"
#include "wasm/secure_random.hpp"

extern "C" {

__attribute__((export_name("sealing_request"))) std::uint32_t sealing_request(
    const char* name, std::uint32_t name_length, const char* args, std::uint32_t args_length,
    const std::uint8_t* input, std::uint32_t input_length) {
  const tavoro::wasm::SealingContext context{.random = tavoro::wasm::secure_random_fill()};
  return tavoro::wasm::keep_reply(tavoro::wasm::run_sealing_request(
      std::string_view(name, name_length), std::string_view(args, args_length),
      tavoro::core::seal::ByteView(input, input_length), context, tavoro::wasm::module_output()));
}

}  // extern "C"
