// The golden tests a block package carries beside its manifest (the package's
// `tests`): worked examples of what the block must do. Read from the parsed
// package and handed to the validator; the program never runs or writes them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ext/manifest_kinds.hpp"

namespace tavoro::ext {

// Each key asserts something of its kind; absent asserts nothing of it.
struct TestExpect {
  std::optional<Json> record;  // objects, their inner form free
  std::optional<Json> documents;
  std::optional<Json> ledger_delta;      // `ledgerDelta`
  std::optional<bool> ledger_unchanged;  // `ledgerUnchanged`
  std::optional<std::uint32_t> notifications;
  std::optional<Json> records;
  std::optional<Json> report;

  bool operator==(const TestExpect&) const = default;
};

struct GoldenTest {
  std::string id;
  std::string book;
  std::optional<std::uint64_t> seed;
  std::optional<std::string> as_of;  // `asOf`, meant as YYYY-MM-DD
  std::map<std::string, Json> bind;
  std::map<std::string, Json> params;
  std::optional<std::string> acting_as;  // `as`
  std::vector<Json> actions;             // `do`, the steps as given
  TestExpect expect;

  bool operator==(const GoldenTest&) const = default;
};

const RecordShape& record_shape(RecordTag<TestExpect>);
const RecordShape& record_shape(RecordTag<GoldenTest>);

// The list from the package's `tests` value (a package without one has none:
// that is the caller's to decide, before calling this).
ReadResult<std::vector<GoldenTest>> read_package_tests(const Json& tests);

}  // namespace tavoro::ext
