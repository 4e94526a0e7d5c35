/*
 * Declares two sample records and reads JSON texts into them, checking both the filled record and
 * the exact refusal. Sample holds a list of SampleLine, so one read passes through the object
 * walk, the list walk and the nested reader. Texts are first parsed by record_json, then given to
 * read_record_detail for the fault and member, to read_record for the error shown to callers, or
 * to read_checked_record for the input check that comes before the walk.
 */
#include "core/arg_record.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/strict_json.hpp"

namespace tavoro::core {
namespace {

// Its field table uses list_fields, so a line may be an object or an array in the order item,
// amount, note. Reordering that table changes what an array means.
struct SampleLine {
  std::string item;
  Amount amount = 0;
  std::optional<std::string> note;

  bool operator==(const SampleLine&) const = default;
};

enum class Colour : std::uint8_t { Red, Green };
// The words stand in enumerator order, since the position found in this table becomes the Colour:
// "green" at index 1 gives Green.
constexpr std::array<std::string_view, 2> kColourWords{"red", "green"};

struct Sample {
  std::string code;  // upper-case only, through a setter
  std::optional<std::uint32_t> count;
  std::vector<SampleLine> lines;
  bool active = true;  // optional with a default
  std::vector<std::string> tags;
  std::optional<Colour> colour;
  std::optional<RawJson> extra;
  std::optional<std::string> due;

  bool operator==(const Sample&) const = default;
};

// Checks the whole text before storing it, so a refused code leaves the sample unchanged. The walk
// keeps only the fact of the refusal, so the "upper case" message is dropped and the caller sees
// BadValue for "code". An empty code passes, as the loop has nothing to reject.
Status set_code(Sample& sample, std::string code) {
  for (const char c : code) {
    if (c < 'A' || c > 'Z') return std::unexpected(invalid_input("upper case"));
  }
  sample.code = std::move(code);
  return {};
}

constexpr auto record_fields(RecordTag<SampleLine>) {
  return list_fields(member<&SampleLine::item, as_text>("item"),
                     member<&SampleLine::amount, as_amount>("amount"),
                     member<&SampleLine::note, as_text>("note"));
}

// Found through the RecordTag argument when read_record_detail is instantiated for Sample. A
// setter such as set_code is Required by default, and so is a plain data member; active and tags
// are not std::optional, so they must state Presence::Optional to be left out.
constexpr auto record_fields(RecordTag<Sample>) {
  using R = Sample;
  return fields(member<&set_code, as_text>("code"),
                member<&R::count, as_int<std::uint32_t>>("count"),
                member<&R::lines, as_list<as_record<SampleLine>>>("lines"),
                member<&R::active, as_bool>("active", Presence::Optional),
                member<&R::tags, as_text_list>("tags", Presence::Optional),
                member<&R::colour, as_word<Colour, kColourWords>>("colour"),
                member<&R::extra, as_raw>("extra"), member<&R::due, as_date>("due"));
}

// Uses EXPECT rather than ASSERT because a function that returns a value cannot use ASSERT. Text
// that does not parse marks the test as failed and goes on as a null value.
Json record_json(std::string_view text) {
  const core::Result<Json> value = core::parse_json_refusing_duplicates(text);
  EXPECT_TRUE(value) << text;
  return value ? *value : Json();
}

TEST(ArgRecord, ReadsEveryKindOfMember) {
  // The three lines cover the object form, a full array and an array that stops before the
  // optional note. The count is the largest 32-bit unsigned value, and the date is a leap day.
  const auto sample = read_record<Sample>(record_json(R"({
      "code": "AB", "count": 4294967295,
      "lines": [{"item": "pen", "amount": -5}, ["ink", 7, "blue"], ["cap", 1]],
      "active": false, "tags": ["a", "b"], "colour": {"green": null},
      "extra": {"any": [1, "thing"]}, "due": "2024-02-29"})"));
  ASSERT_TRUE(sample) << sample.error().message;
  EXPECT_EQ(sample->code, "AB");
  EXPECT_EQ(sample->count, 4294967295U);
  EXPECT_EQ(sample->lines,
            (std::vector<SampleLine>{
                {"pen", -5, std::nullopt}, {"ink", 7, "blue"}, {"cap", 1, std::nullopt}}));
  // The default is true, so false here proves that the member was read.
  EXPECT_FALSE(sample->active);
  EXPECT_EQ(sample->tags, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(sample->colour, Colour::Green);
  ASSERT_TRUE(sample->extra);
  EXPECT_EQ(sample->extra->value(), record_json(R"({"any": [1, "thing"]})"));
  EXPECT_EQ(sample->due, "2024-02-29");
}

TEST(ArgRecord, AbsentAndNullOptionalMembersKeepTheirDefaults) {
  // The first text leaves the optional members out and the second gives them as null. Both must
  // equal a default Sample with only the code set, so active stays true instead of turning false
  // on null.
  for (const std::string_view text : {
           R"({"code": "A", "lines": []})",
           R"({"code": "A", "lines": [], "count": null, "active": null, "tags": null,
               "colour": null, "extra": null, "due": null})",
       }) {
    const auto sample = read_record<Sample>(record_json(text));
    ASSERT_TRUE(sample) << text;
    Sample expected;
    expected.code = "A";
    EXPECT_EQ(*sample, expected) << text;
  }
}

struct FailureCase {
  std::string_view json;
  RecordFailure failure;
};

TEST(ArgRecord, RefusalsNameTheirFaultAndMember) {
  using enum RecordFault;
  // Each row holds one fault, so the result does not depend on which member the walk meets first.
  // For count, 4294967296 is one past the 32-bit range, and 1.0 fails because a JSON float is not
  // taken as a whole number even when its fraction is zero.
  const std::vector<FailureCase> cases = {
      {R"(["A", null, []])", {WrongShape, ""}},  // Sample has no list form
      {R"("A")", {WrongShape, ""}},
      {R"({"code": "A", "lines": [], "Code": "B"})", {UnknownMember, "Code"}},
      {R"({"lines": []})", {MissingMember, "code"}},
      {R"({"code": null, "lines": []})", {BadValue, "code"}},
      {R"({"code": "a", "lines": []})", {BadValue, "code"}},  // the setter refuses
      {R"({"code": 1, "lines": []})", {BadValue, "code"}},
      {R"({"code": "A", "lines": [], "count": -1})", {BadValue, "count"}},
      {R"({"code": "A", "lines": [], "count": 4294967296})", {BadValue, "count"}},
      {R"({"code": "A", "lines": [], "count": 1.0})", {BadValue, "count"}},
      {R"({"code": "A", "lines": [], "active": 1})", {BadValue, "active"}},
      {R"({"code": "A", "lines": [], "tags": ["a", 1]})", {BadValue, "tags"}},
      {R"({"code": "A", "lines": [], "colour": "blue"})", {BadValue, "colour"}},
      {R"({"code": "A", "lines": [], "colour": {"red": true}})", {BadValue, "colour"}},
      {R"({"code": "A", "lines": [], "colour": {"red": null, "green": null}})",
       {BadValue, "colour"}},
      {R"({"code": "A", "lines": [], "due": "2024-02-30"})", {BadValue, "due"}},
      // Nested records refuse as the member that holds them.
      {R"({"code": "A", "lines": [{"item": "pen"}]})", {BadValue, "lines"}},
      {R"({"code": "A", "lines": [{"item": "pen", "amount": 1, "x": 0}]})", {BadValue, "lines"}},
      {R"({"code": "A", "lines": [["pen", 1, null, null]]})", {BadValue, "lines"}},
      {R"({"code": "A", "lines": [["pen"]]})", {BadValue, "lines"}},
      {R"({"code": "A", "lines": {"item": "pen", "amount": 1}})", {BadValue, "lines"}},
  };
  for (const FailureCase& c : cases) {
    // The same text goes through both readers: this one must name the fault and the member, while
    // read_record below must reduce every row to the same kCheckFields error.
    const auto detail = read_record_detail<Sample>(record_json(c.json));
    ASSERT_FALSE(detail) << c.json;
    EXPECT_EQ(detail.error(), c.failure) << c.json;
    const auto shown = read_record<Sample>(record_json(c.json));
    ASSERT_FALSE(shown);
    EXPECT_EQ(shown.error(), invalid_input(kCheckFields)) << c.json;
  }
}

// A reader whose record conventions ignore unknown members skips them and only
// them: the members the record has are still checked, and the nested records
// keep their own refusal.
TEST(ArgRecord, IgnoringUnknownMembersStillChecksTheKnownOnes) {
  // "Code" differs from "code" only in case, so it is skipped as unknown and must not overwrite
  // "A". The value of "later" is never examined.
  const auto read = read_record_detail<Sample>(
      record_json(R"({"code": "A", "lines": [], "Code": "B", "later": {"x": 1}})"),
      UnknownMembers::Ignored);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->code, "A");
  // In the first row "Code" does not stand in for the required "code". In the third, the extra "x"
  // is still refused, because as_record reads nested records with the default Refused and does not
  // inherit the outer choice.
  const std::vector<FailureCase> cases = {
      {R"({"lines": [], "Code": "A"})", {RecordFault::MissingMember, "code"}},
      {R"({"code": "a", "lines": [], "x": 1})", {RecordFault::BadValue, "code"}},
      {R"({"code": "A", "lines": [{"item": "pen", "amount": 1, "x": 0}]})",
       {RecordFault::BadValue, "lines"}},
      {R"(["A"])", {RecordFault::WrongShape, ""}},
  };
  for (const FailureCase& c : cases) {
    const auto detail = read_record_detail<Sample>(record_json(c.json), UnknownMembers::Ignored);
    ASSERT_FALSE(detail) << c.json;
    EXPECT_EQ(detail.error(), c.failure) << c.json;
  }
}

TEST(ArgRecord, ListFormTakesValuesInMemberOrder) {
  using enum RecordFault;
  EXPECT_EQ(read_record_detail<SampleLine>(record_json(R"(["pen", 3])")),
            (SampleLine{"pen", 3, std::nullopt}));
  EXPECT_EQ(read_record_detail<SampleLine>(record_json(R"(["pen", 3, null])")),
            (SampleLine{"pen", 3, std::nullopt}));
  EXPECT_EQ(read_record_detail<SampleLine>(record_json(R"(["pen"])")).error(),
            (RecordFailure{MissingMember, "amount"}));
  // Four values for three members are refused on the count alone, before a value is read, so no
  // member is named.
  EXPECT_EQ(read_record_detail<SampleLine>(record_json(R"(["pen", 3, "n", 4])")).error(),
            (RecordFailure{TooManyValues, ""}));
  // Both values have the wrong kind for their position; the walk stops at the first, so "item" is
  // named and "amount" is not reached.
  EXPECT_EQ(read_record_detail<SampleLine>(record_json(R"([3, "pen"])")).error(),
            (RecordFailure{BadValue, "item"}));
}

TEST(ArgRecord, RepeatedMemberIsRefusedWhileParsing) {
  // The refusal comes from the parser, so no record type is involved. The second text shows that a
  // repeat inside a nested object is caught as well.
  const auto parsed = parse_json_refusing_duplicates(R"({"code": "A", "lines": [], "code": "B"})");
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error(), invalid_input(kCheckFields));
  const auto in_line = parse_json_refusing_duplicates(
      R"({"code": "A", "lines": [{"item": "a", "amount": 1, "amount": 2}]})");
  ASSERT_FALSE(in_line);
  EXPECT_EQ(in_line.error(), invalid_input(kCheckFields));
}

TEST(ArgRecord, CheckedReadingRunsTheInputCheckFirst) {
  // The input check's own error comes back unchanged, before the record's.
  const auto bad_amount = read_checked_record<Sample>(
      record_json(R"({"code": "A", "lines": [{"item": "pen", "amount": 1.5}], "x": 1})"));
  // This input also has the unknown member "x" and a line the record would refuse. Getting
  // INVALID_AMOUNT instead of kCheckFields shows that the check ran before the walk.
  ASSERT_FALSE(bad_amount);
  EXPECT_EQ(bad_amount.error().code, "INVALID_AMOUNT");
  // `due` is not a date member by name: the record refuses it instead.
  const auto bad_due = read_checked_record<Sample>(
      record_json(R"({"code": "A", "lines": [], "due": "2024-13-01"})"));
  ASSERT_FALSE(bad_due);
  EXPECT_EQ(bad_due.error(), invalid_input(kCheckFields));
}

}  // namespace
}  // namespace tavoro::core
