// Regular expressions on user-given patterns: compile once under a compiled-size
// limit, then test "matches somewhere in the text". The engine behind it is
// linear-time RE2 on every target, the browser included; never std::regex.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

namespace tavoro::core {

enum class PatternCase { Sensitive, Insensitive };

class CompiledPattern {
 public:
  struct Impl;  // defined by each target's implementation

  explicit CompiledPattern(std::unique_ptr<Impl> impl);
  CompiledPattern(CompiledPattern&&) noexcept;
  CompiledPattern& operator=(CompiledPattern&&) noexcept;
  CompiledPattern(const CompiledPattern&) = delete;
  CompiledPattern& operator=(const CompiledPattern&) = delete;
  ~CompiledPattern();

  // True when the pattern matches anywhere in `text` (UTF-8).
  bool search(std::string_view text) const;

 private:
  std::unique_ptr<Impl> impl_;
};

// None when the pattern does not compile: bad syntax, invalid UTF-8, or a
// compiled program over `max_program_bytes`. Never an error or a log line, since
// a bad user pattern is an expected outcome. Insensitive prefixes "(?i)".
std::optional<CompiledPattern> compile_pattern(std::string_view pattern,
                                               std::size_t max_program_bytes,
                                               PatternCase letter_case);

}  // namespace tavoro::core
