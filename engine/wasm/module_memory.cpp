// Buffers shared with the page, the reply of the last request, and the memory the
// allocator grows into.
#include "wasm/module_memory.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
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

// The allocator's source of memory, in place of the C library's, which grows the
// module's memory by exactly what each allocation lacks, a page at a time. The
// browser runs its garbage collector at every growth of a module's memory: a
// request building some hundreds of megabytes of a file's cells grew it thousands
// of times and took a minute and a half, where the same request in memory already
// grown took half a second. Here memory grows by at least a quarter of its size,
// so it reaches a gigabyte in some twenty steps; the pages past the break are
// handed out before memory grows again.
void* sbrk(std::intptr_t increment) {
  constexpr std::uintptr_t kPage = 65'536;
  static std::uintptr_t brk = 0;
  const std::uintptr_t end = __builtin_wasm_memory_size(0) * kPage;
  if (brk == 0) brk = end;
  if (increment == 0) return reinterpret_cast<void*>(brk);
  const auto wanted = static_cast<std::uintptr_t>(increment);
  if (increment < 0 || wanted % kPage != 0 || wanted > UINTPTR_MAX - brk) {
    errno = ENOMEM;
    return reinterpret_cast<void*>(-1);
  }
  if (brk + wanted > end) {
    const std::uintptr_t lacking = (brk + wanted - end) / kPage;
    const std::uintptr_t quarter = end / kPage / 4;
    if (__builtin_wasm_memory_grow(0, std::max(lacking, quarter)) == SIZE_MAX &&
        __builtin_wasm_memory_grow(0, lacking) == SIZE_MAX) {
      errno = ENOMEM;
      return reinterpret_cast<void*>(-1);
    }
  }
  const std::uintptr_t old = brk;
  brk += wanted;
  return reinterpret_cast<void*>(old);
}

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
