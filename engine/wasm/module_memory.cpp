// Buffers shared with the page and the reply of the last request.
#include "wasm/module_memory.hpp"

#include <cstdlib>
#include <string>

namespace tavoro::wasm {
namespace {

std::string& last_reply() {
  static std::string reply;
  return reply;
}

}  // namespace

std::uint32_t keep_reply(std::string reply) {
  last_reply() = std::move(reply);
  // Linear memory is at most 4 GiB, so the length fits.
  return static_cast<std::uint32_t>(last_reply().size());
}

std::uint32_t answer_request(std::span<const ModuleFunction> functions, const char* name,
                             std::uint32_t name_length, const char* args,
                             std::uint32_t args_length) {
  return keep_reply(run_module_request(functions, std::string_view(name, name_length),
                                       std::string_view(args, args_length)));
}

}  // namespace tavoro::wasm

extern "C" {

// Zero when memory cannot grow; the page then fails the call.
__attribute__((export_name("tavoro_alloc"))) void* tavoro_alloc(std::uint32_t size) {
  return std::malloc(size == 0 ? 1 : size);
}

__attribute__((export_name("tavoro_free"))) void tavoro_free(void* buffer) {
  std::free(buffer);
}

__attribute__((export_name("tavoro_reply_ptr"))) const char* tavoro_reply_ptr() {
  return tavoro::wasm::last_reply().data();
}

}  // extern "C"
