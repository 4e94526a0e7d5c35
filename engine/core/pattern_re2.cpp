// The pattern interface on RE2. RE2's memory budget (max_mem) bounds the
// compiled program: about two thirds of it go to the forward program and its
// DFA cache, the rest to the reverse program, so a pattern whose program does
// not fit the budget fails to compile, which is the compiled-size limit we want.
#include <re2/re2.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "core/pattern.hpp"

namespace tavoro::core {

struct CompiledPattern::Impl {
  std::unique_ptr<re2::RE2> re;
};

CompiledPattern::CompiledPattern(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
CompiledPattern::CompiledPattern(CompiledPattern&&) noexcept = default;
CompiledPattern& CompiledPattern::operator=(CompiledPattern&&) noexcept = default;
CompiledPattern::~CompiledPattern() = default;

bool CompiledPattern::search(std::string_view text) const {
  return re2::RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), *impl_->re);
}

std::optional<CompiledPattern> compile_pattern(std::string_view pattern,
                                               std::size_t max_program_bytes,
                                               PatternCase letter_case) {
  std::string full;
  if (letter_case == PatternCase::Insensitive) full = "(?i)";
  full.append(pattern);

  constexpr auto max_budget = static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max());
  re2::RE2::Options options;
  options.set_encoding(re2::RE2::Options::EncodingUTF8);
  options.set_log_errors(false);
  options.set_max_mem(static_cast<std::int64_t>(std::min(max_program_bytes, max_budget)));

  auto re = std::make_unique<re2::RE2>(re2::StringPiece(full.data(), full.size()), options);
  if (!re->ok()) return std::nullopt;
  return CompiledPattern(std::make_unique<CompiledPattern::Impl>(std::move(re)));
}

}  // namespace tavoro::core
