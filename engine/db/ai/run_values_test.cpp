/*
 * Checks how run-dependent values are renamed, by parsing small JSON texts, canonicalising them
 * against a hand-built run and comparing the dumped text. The first test goes through the overload
 * that takes created records alone, the other two through the one that takes RunNames. Since whole
 * dumps are compared, key order and untouched values count as much as the replaced names.
 */
#include "db/ai/run_values.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tavoro::db {
namespace {

changes::AiCreatedRecord created(std::string table, std::string id,
                                 std::optional<std::string> submission = std::nullopt) {
  changes::AiCreatedRecord record;
  record.table = std::move(table);
  record.id = std::move(id);
  record.submission_id = std::move(submission);
  return record;
}

TEST(CanonicalRunValue, CreatedIdsAndSubmissionsBecomeRunRelativeNames) {
  // "sub-1" is on purpose both the submission id of record 1 and the id of record 2, so one text
  // can match in two ways.
  const std::vector<changes::AiCreatedRecord> run = {
      created("entries", "e-1"),
      created("approval_submissions", "row-7", "sub-1"),
      created("invoices", "sub-1"),
  };
  struct Case {
    std::string value;
    std::string canonical;
  };
  // Matching is exact: "E-1" differs from the id "e-1" only in case and stays as it is, as do
  // numbers, booleans and null.
  const std::vector<Case> cases = {
      {R"("e-1")", R"("$created:0")"},
      {R"("row-7")", R"("$created:1")"},
      // An id wins over a submission id of an earlier record.
      {R"("sub-1")", R"("$created:2")"},
      {R"({"z":"e-1","a":["x",{"m":"row-7","b":2}]})",
       R"({"a":["x",{"b":2,"m":"$created:1"}],"z":"$created:0"})"},
      {R"([3,1.5,null,true,"E-1"])", R"([3,1.5,null,true,"E-1"])"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(canonical_run_value(core::parse_json(c.value), run).dump(), c.canonical) << c.value;
  }
  // With no record whose id is "sub-1", the same text falls through to the submission match, and
  // position 0 gives "$submission:0".
  const std::vector<changes::AiCreatedRecord> submitted = {
      created("approval_submissions", "row-7", "sub-1")};
  EXPECT_EQ(canonical_run_value(core::Json("sub-1"), submitted), "$submission:0");
}

TEST(CanonicalRunValue, WhatARunDrawsFromTheHostIsRunRelativeToo) {
  const std::vector<changes::AiCreatedRecord> run = {created("entries", "e-1")};
  // "e-1" was drawn for the created record, so the created name wins, but it still takes up
  // position 0 here. That is why "claim-4" becomes "$id:1".
  const std::vector<std::string> minted = {"e-1", "claim-4"};
  const std::vector<std::string> clock = {"2024-03-01T09:30:00.000Z"};
  // RunNames only views these vectors, so they must outlive it. No seals are given, so the seal of
  // "e-1" has to be learned from an object that shows its id and hash together.
  const RunNames names{run, minted, clock};
  struct Case {
    std::string value;
    std::string canonical;
  };
  // The clock text 09:30 was read by the run and is cut to its day; 09:31 was not, and stays
  // whole.
  const std::vector<Case> cases = {
      {R"({"id":"e-1","hash":"9f2c","claimId":"claim-4","createdAt":"2024-03-01T09:30:00.000Z"})",
       R"({"claimId":"$id:1","createdAt":"2024-03-01","hash":"$created:0:hash","id":"$created:0"})"},
      // Only a created record's seal is run-relative.
      {R"({"id":"e-0","hash":"9f2c"})", R"({"hash":"9f2c","id":"e-0"})"},
      {R"("2024-03-01T09:31:00.000Z")", R"("2024-03-01T09:31:00.000Z")"},
      // The next record of a chain names the created record's seal as well.
      {R"([{"id":"e-1","hash":"9f2c"},{"id":"e-9","prevHash":"9f2c"}])",
       R"([{"hash":"$created:0:hash","id":"$created:0"},{"id":"e-9","prevHash":"$created:0:hash"}])"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(canonical_run_value(core::parse_json(c.value), names).dump(), c.canonical) << c.value;
  }
}

// A reversal and its replacement made in one run: only the replacement is
// shown, chained after the reversal, whose seal the run still knows.
TEST(CanonicalRunValue, ASealNoValueShowsIsKnownFromTheRun) {
  const std::vector<changes::AiCreatedRecord> run = {created("entries", "e-1"),
                                                     created("entries", "e-2")};
  // Seals pair with the created records by index: "9f2c" belongs to "e-1" at position 0, so
  // `prevHash` can be named although "e-1" appears nowhere in the value.
  const std::vector<std::string> seals = {"9f2c", "77ab"};
  const RunNames names{run, {}, {}, seals};
  EXPECT_EQ(canonical_run_value(core::parse_json(R"({"id":"e-2","hash":"77ab","prevHash":"9f2c"})"),
                                names)
                .dump(),
            R"({"hash":"$created:1:hash","id":"$created:1","prevHash":"$created:0:hash"})");
}

}  // namespace
}  // namespace tavoro::db
