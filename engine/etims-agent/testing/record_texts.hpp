// Helpers of the record tests: a reader's refusal as text, a fixture with one
// piece replaced, and the round trip from text to record and back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "etims-agent/records/records.hpp"

namespace tavoro::etims::testing {

// "" when the text reads as R, else the reader's reason.
template <class R>
std::string refusal(std::string_view text) {
  auto read = read_record_text<R>(text);
  return read ? std::string() : read.error().what;
}

// The fixture with its one occurrence of `from` replaced by `to`.
inline std::string replaced(std::string_view text, std::string_view from, std::string_view to) {
  std::string out(text);
  const std::size_t at = out.find(from);
  EXPECT_NE(at, std::string::npos) << "the fixture holds no " << from;
  EXPECT_EQ(out.find(from, at + 1), std::string::npos) << "the fixture holds " << from << " twice";
  if (at != std::string::npos) out.replace(at, from.size(), to);
  return out;
}

// Reads the text as R and writes it back: the bytes must be the same.
template <class R>
R expect_round_trip(std::string_view text) {
  auto read = read_record_text<R>(text);
  EXPECT_TRUE(read) << (read ? "" : read.error().what);
  if (!read) return R{};
  EXPECT_EQ(write_record_text(*read), text);
  return *read;
}

// One refused text of a record family, with a piece of the reason it must give.
struct RefusalCase {
  const char* name;
  std::string (*read)(std::string_view text);
  std::string text;
  std::string reason;
};

inline void expect_refusals(const std::vector<RefusalCase>& cases) {
  for (const RefusalCase& refused : cases) {
    SCOPED_TRACE(refused.name);
    const std::string reason = refused.read(refused.text);
    EXPECT_NE(reason, "") << "read although it breaks the record's rules";
    EXPECT_NE(reason.find(refused.reason), std::string::npos) << reason;
  }
}

}  // namespace tavoro::etims::testing
