// The pattern interface in the browser: the page that loads the engine supplies
// a linear-time regular-expression service as imports of module "tavoro_host".
// Pointers and lengths refer to this module's linear memory; texts are UTF-8.
//
//   pattern_compile(pattern_ptr: i32, pattern_len: i32, max_program_bytes: i32,
//                   case_insensitive: i32) -> i32
//       A handle above zero for the compiled pattern, or 0 when it does not
//       compile (bad syntax, invalid UTF-8, program over max_program_bytes).
//       case_insensitive = 1 compiles "(?i)" followed by the pattern.
//   pattern_search(handle: i32, text_ptr: i32, text_len: i32) -> i32
//       1 when the pattern matches anywhere in the text, else 0.
//   pattern_free(handle: i32)
//       Releases the handle; it is never used again.
//
// The dialect must be RE2's (Perl-like classes, anchors, repetition,
// alternation, groups, inline flags; no back-references), as natively.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "core/pattern.hpp"

extern "C" {
__attribute__((import_module("tavoro_host"), import_name("pattern_compile"))) std::int32_t
tavoro_host_pattern_compile(const char* pattern, std::uint32_t pattern_len,
                            std::uint32_t max_program_bytes, std::int32_t case_insensitive);

__attribute__((import_module("tavoro_host"), import_name("pattern_search"))) std::int32_t
tavoro_host_pattern_search(std::int32_t handle, const char* text, std::uint32_t text_len);

__attribute__((import_module("tavoro_host"), import_name("pattern_free"))) void
tavoro_host_pattern_free(std::int32_t handle);
}

namespace tavoro::core {

struct CompiledPattern::Impl {
  std::int32_t handle;

  explicit Impl(std::int32_t h) : handle(h) {}
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() { tavoro_host_pattern_free(handle); }
};

CompiledPattern::CompiledPattern(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
CompiledPattern::CompiledPattern(CompiledPattern&&) noexcept = default;
CompiledPattern& CompiledPattern::operator=(CompiledPattern&&) noexcept = default;
CompiledPattern::~CompiledPattern() = default;

bool CompiledPattern::search(std::string_view text) const {
  // Linear memory is at most 4 GiB, so every length fits 32 bits.
  return tavoro_host_pattern_search(impl_->handle, text.data(),
                                    static_cast<std::uint32_t>(text.size())) == 1;
}

std::optional<CompiledPattern> compile_pattern(std::string_view pattern,
                                               std::size_t max_program_bytes,
                                               PatternCase letter_case) {
  constexpr std::size_t max_u32 = std::numeric_limits<std::uint32_t>::max();
  const std::int32_t handle =
      tavoro_host_pattern_compile(pattern.data(), static_cast<std::uint32_t>(pattern.size()),
                                  static_cast<std::uint32_t>(std::min(max_program_bytes, max_u32)),
                                  letter_case == PatternCase::Insensitive ? 1 : 0);
  if (handle <= 0) return std::nullopt;
  return CompiledPattern(std::make_unique<CompiledPattern::Impl>(handle));
}

}  // namespace tavoro::core
