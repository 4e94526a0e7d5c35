// The output buffer and its three exports.
#include "wasm/module_output.hpp"

#include <cstdint>

namespace tavoro::wasm {

core::seal::Bytes& module_output() {
  static core::seal::Bytes output;
  return output;
}

}  // namespace tavoro::wasm

extern "C" {

__attribute__((export_name("tavoro_output_ptr"))) const std::uint8_t* tavoro_output_ptr() {
  return tavoro::wasm::module_output().data();
}

// Linear memory is at most 4 GiB, so the size fits.
__attribute__((export_name("tavoro_output_size"))) std::uint32_t tavoro_output_size() {
  return static_cast<std::uint32_t>(tavoro::wasm::module_output().size());
}

__attribute__((export_name("tavoro_output_release"))) void tavoro_output_release() {
  tavoro::core::seal::wipe(tavoro::wasm::module_output());
  tavoro::core::seal::Bytes().swap(tavoro::wasm::module_output());
}

}  // extern "C"
