/*
 * Pins the request limits at the last input they accept and the first they refuse. The RequestSize
 * tests build JSON values and run the size guard over them; the RequestText tests build JSON text
 * and run parse_request_json, in places followed by the guard. The refusal helpers turn an outcome
 * into an optional sentence, where nullopt means accepted, so a case compares directly with the
 * constants of the header. Tests about totals pass their own RequestTotals, either to read it
 * afterwards or to start it near a limit.
 */
#include "db/base/request_limits.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tavoro::db {
namespace {

using core::Json;

// The totals outlive the call, so a test can inspect them or feed several values into the same
// ones. The error code is checked here once for the tests that compare only the sentence.
std::optional<std::string> refusal(const Json& value, RequestTotals& totals) {
  const core::Status checked = check_request_size(value, 0, totals);
  if (checked) return std::nullopt;
  EXPECT_EQ(checked.error().code, "INVALID_INPUT");
  return checked.error().message;
}

// Starts from fresh totals, so the outcome depends on this value alone.
std::optional<std::string> refusal(const Json& value) {
  RequestTotals totals;
  return refusal(value, totals);
}

// The innermost value ends up at depth `levels`, because the outermost array is depth 0: 64 levels
// put it at depth 64, the last one allowed. Json::array keeps a list of one element an array.
Json nested_arrays(std::size_t levels, Json value = nullptr) {
  for (std::size_t i = 0; i < levels; ++i) value = Json::array({std::move(value)});
  return value;
}

// As nested_arrays, with the number 1 at depth `levels` under members named a.
Json nested_objects(std::size_t levels) {
  Json value = 1;
  for (std::size_t i = 0; i < levels; ++i) value = Json{{"a", std::move(value)}};
  return value;
}

// The names m0, m1 and so on are distinct, so the object really has `members` members.
Json object_of(std::size_t members) {
  Json value = Json::object();
  for (std::size_t i = 0; i < members; ++i) value["m" + std::to_string(i)] = i;
  return value;
}

// Takes finished Json items, so a case can choose how a number is stored (signed, unsigned or
// fraction).
Json attachment(std::vector<Json> items) {
  return Json{{"bytes", Json(std::move(items))}};
}

// `make` builds the value only when its case runs, so the large ones are not all held at once. An
// empty `refused_with` means that the value must pass.
struct LimitCase {
  const char* name;
  std::function<Json()> make;
  std::optional<std::string_view> refused_with;
};

TEST(RequestSize, PerValueLimitsAtTheirEdges) {
  const std::vector<LimitCase> cases = {
      {"depth 64 in arrays", [] { return nested_arrays(64); }, std::nullopt},
      {"depth 65 in arrays", [] { return nested_arrays(65); }, kTooLargeOrDeep},
      {"depth 64 in objects", [] { return nested_objects(64); }, std::nullopt},
      {"depth 65 in objects", [] { return nested_objects(65); }, kTooLargeOrDeep},
      {"256 members", [] { return object_of(256); }, std::nullopt},
      {"257 members", [] { return object_of(257); }, kTooManyFields},
      {"name of 256 bytes",
       [] {
         // A list holding one pair that begins with a text becomes an object with that one member.
         return Json{{std::string(256, 'n'), 1}};
       },
       std::nullopt},
      {"name of 257 bytes",
       [] {
         return Json{{std::string(257, 'n'), 1}};
       },
       kTooMuchText},
      {"100,000 items", [] { return Json(std::vector<Json>(100'000)); }, std::nullopt},
      {"100,001 items", [] { return Json(std::vector<Json>(100'001)); }, kTooManyItems},
      {"text of 1 MiB", [] { return Json(std::string(1'048'576, 't')); }, std::nullopt},
      {"text of 1 MiB + 1", [] { return Json(std::string(1'048'577, 't')); }, kTooMuchText},
      {"numbers and literals",
       [] {
         // None of these kinds has a limit of its own; each only counts as one value.
         return Json::array({1, -1, 2.5, true, false, nullptr});
       },
       std::nullopt},
  };
  for (const LimitCase& c : cases) {
    EXPECT_EQ(refusal(c.make()), c.refused_with) << c.name;
  }
}

// Members are checked in key order, whatever order the request wrote them in.
TEST(RequestSize, TheFirstRefusalInKeyOrderDecides) {
  // Here z is written first and would be refused for depth, its null lying at depth 66, but a
  // sorts before it and its overlong text decides.
  Json written_last_first = Json::object();
  written_last_first["z"] = nested_arrays(kMaxRequestDepth + 1);
  written_last_first["a"] = std::string(kMaxTextBytes + 1, 'x');
  EXPECT_EQ(refusal(written_last_first), kTooMuchText);

  // The same rule one level down: bytes sorts before to, so the item 256 is met first. Under to,
  // the innermost null would lie at depth 3 + 64 = 67 and give the depth sentence instead.
  Json nested = Json::object();
  nested["to"] = Json{{"b", nested_arrays(kMaxRequestDepth)}};
  nested["bytes"] = Json::array({256});
  EXPECT_EQ(refusal(Json::array({nested})), kAttachmentTooLarge);
}

TEST(RequestSize, AttachmentBytes) {
  // Stored unsigned, whereas plain literals such as 255 are stored signed, so the cases reach both
  // integer branches of is_byte_value.
  const Json u0 = Json(std::uint64_t{0});
  const std::vector<LimitCase> cases = {
      {"0 and 255",
       [] {
         return attachment({0, 255, 17});
       },
       std::nullopt},
      {"signed zero", [] { return attachment({Json(std::int64_t{0})}); }, std::nullopt},
      {"256",
       [] {
         return attachment({0, 256});
       },
       kAttachmentTooLarge},
      {"1.5", [] { return attachment({1.5}); }, kAttachmentTooLarge},
      {"1.0 is a fraction", [] { return attachment({1.0}); }, kAttachmentTooLarge},
      {"-1", [] { return attachment({-1}); }, kAttachmentTooLarge},
      {"a text item", [] { return attachment({"1"}); }, kAttachmentTooLarge},
      {"nested array item", [] { return attachment({Json::array()}); }, kAttachmentTooLarge},
      {"1,572,864 items (not values)",
       [u0] { return attachment(std::vector<Json>(1'572'864, u0)); }, std::nullopt},
      {"1,572,865 items", [u0] { return attachment(std::vector<Json>(1'572'865, u0)); },
       kAttachmentTooLarge},
      // Only an array under `bytes` is an attachment; a text there is a text.
      {"bytes as text",
       [] {
         // One byte past the limit of a single text, yet well below the attachment limit, so the
         // sentence shows which rule was applied.
         return Json{{"bytes", std::string(1'048'577, 'b')}};
       },
       kTooMuchText},
      {"bytes as object is walked",
       [] {
         return Json{{"bytes", object_of(257)}};
       },
       kTooManyFields},
      // The bytes of an attachment are not values, so they sit at no depth.
      {"attachment at depth 64", [] { return nested_arrays(64, attachment({1})); }, std::nullopt},
  };
  for (const LimitCase& c : cases) {
    EXPECT_EQ(refusal(c.make()), c.refused_with) << c.name;
  }
}

TEST(RequestSize, CountsValuesNamesTextsAndAttachmentBytes) {
  RequestTotals totals;
  // The braces under bytes and n become arrays because their first elements are not texts; the
  // pair "ab", "xyz" becomes a member.
  ASSERT_EQ(refusal(Json{{"ab", "xyz"}, {"bytes", {1, 2, 3}}, {"n", {nullptr, 1}}}, totals),
            std::nullopt);
  // Values: the object, "xyz", the array under n and its two items.
  EXPECT_EQ(totals.values, 5U);
  // Text bytes: names ab, bytes, n (8), the text (3), the attachment's 3 items.
  EXPECT_EQ(totals.text_bytes, 14U);
}

TEST(RequestSize, TextTotalsAreSharedByTheArgumentsOfOneCall) {
  // Nine texts of 1 MiB per argument: each argument alone is small enough,
  // four together pass 32 MiB.
  const Json argument(std::vector<Json>(9, Json(std::string(1'048'576, 't'))));
  // 3 x 9 texts make 27 MiB.
  const std::vector<Json> three(3, argument);
  // The first five texts of the fourth argument reach 32 MiB exactly, and the sixth is refused.
  const std::vector<Json> four(4, argument);
  EXPECT_TRUE(check_request_arguments(three));
  const core::Status refused = check_request_arguments(four);
  ASSERT_FALSE(refused);
  // Compares the whole error, not just its sentence.
  EXPECT_EQ(refused.error(), core::invalid_input(kTooMuchText));
}

TEST(RequestSize, TextTotalAtItsEdge) {
  const Json mebibyte(std::string(1'048'576, 't'));
  RequestTotals totals;
  // 32 x 1,048,576 = 33,554,432, so the last text lands exactly on the limit and still passes.
  for (int i = 0; i < 32; ++i) ASSERT_EQ(refusal(mebibyte, totals), std::nullopt) << i;
  EXPECT_EQ(totals.text_bytes, kMaxRequestTextBytes);
  // At the limit an empty text adds 0 and passes, while a single byte more does not.
  EXPECT_EQ(refusal(Json(""), totals), std::nullopt);
  EXPECT_EQ(refusal(Json("x"), totals), kTooMuchText);

  // Starts with a full text total and the default limit for one text, so the one-byte name is
  // refused before its value is looked at.
  RequestTotals names{0, kMaxRequestTextBytes};
  EXPECT_EQ(refusal(Json{{"a", 1}}, names), kTooMuchText);
}

TEST(RequestSize, AttachmentPushingTheTextTotalOver) {
  const Json three_bytes = attachment({1, 2, 3});
  // Leaves room for 8 bytes: 5 for the name and 3 for the items, which ends exactly on the limit.
  RequestTotals at_edge{0, kMaxRequestTextBytes - 5 - 3};  // the name, then the bytes
  EXPECT_EQ(refusal(three_bytes, at_edge), std::nullopt);
  // With room for 7 the name still fits and the items do not, hence the sentence about bytes
  // rather than the one about text.
  RequestTotals over{0, kMaxRequestTextBytes - 5 - 2};
  EXPECT_EQ(refusal(three_bytes, over), kTooManyBytes);
}

TEST(RequestSize, ValueTotalAtItsEdgeAcrossArguments) {
  // 1 + 10 arrays + 9 x 100,000 + 99,989 items = 1,000,000 values.
  Json first = Json::array();
  // `first` comes to 1 + 9 + 900,000 = 900,010 values and `last` to 1 + 99,989 = 99,990.
  for (int i = 0; i < 9; ++i) first.push_back(Json(std::vector<Json>(100'000)));
  const Json last(std::vector<Json>(99'989));
  EXPECT_TRUE(check_request_arguments(std::vector<Json>{first, last}));
  // The null is value 1,000,001. It is refused although it is an argument of its own, because the
  // count carries on between arguments.
  const core::Status over = check_request_arguments(std::vector<Json>{first, last, Json()});
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message, kTooLargeOrDeep);
}

TEST(RequestSize, CountersSaturateInsteadOfWrapping) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  // A wrapping counter would go to 0 here and let the value pass.
  RequestTotals values{kMax, 0};
  EXPECT_EQ(refusal(Json(), values), kTooLargeOrDeep);
  EXPECT_EQ(values.values, kMax);
  // Adding 3 to kMax - 1 would wrap to 1, far below the limit.
  RequestTotals texts{0, kMax - 1};
  EXPECT_EQ(refusal(Json("abc"), texts), kTooMuchText);
  EXPECT_EQ(texts.text_bytes, kMax);
}

// Reserves the full length up front, as the tests repeat parts a million times and more.
std::string repeated(std::string_view part, std::size_t times) {
  std::string text;
  text.reserve(part.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += part;
  return text;
}

// A request envelope around one argument written as `argument`.
std::string envelope(std::string_view argument) {
  // The object and its args list are the two levels that kRequestEnvelopeDepth allows for. The
  // argument is inserted as it stands, so it must already be JSON text.
  return R"({"businessId":"b","method":"m","args":[)" + std::string(argument) + "]}";
}

// The counterpart of refusal for reading text: nullopt when the text parses, otherwise the
// sentence.
std::optional<std::string> text_refusal(std::string_view text) {
  const core::Result<Json> parsed = parse_request_json(text);
  if (parsed) return std::nullopt;
  EXPECT_EQ(parsed.error().code, "INVALID_INPUT");
  return parsed.error().message;
}

TEST(RequestText, NestingPastTheLimitIsRefusedWhileReading) {
  constexpr std::size_t kMillion = 1'000'000;
  // This text and the next are never closed, yet the expected refusal is the one for depth:
  // reading has to stop at the bound, not at the missing end.
  EXPECT_EQ(text_refusal(repeated("[", kMillion)), kTooLargeOrDeep);
  EXPECT_EQ(text_refusal(repeated("{\"a\":", kMillion)), kTooLargeOrDeep);
  EXPECT_EQ(text_refusal(envelope(repeated("[", kMillion) + repeated("]", kMillion))),
            kTooLargeOrDeep);
  // The deepest argument the size guard passes still reads inside its envelope.
  const std::size_t deepest = kMaxRequestDepth + 1;
  // 65 arrays and the 2 envelope levels make 67, exactly the reader's max_depth; one array more
  // makes 68 and is refused below.
  const core::Result<Json> read =
      parse_request_json(envelope(repeated("[", deepest) + repeated("]", deepest)));
  ASSERT_TRUE(read) << read.error().message;
  // The innermost array is empty and sits at depth 64, so the guard passes it too.
  EXPECT_TRUE(check_request_arguments((*read)["args"].get_ref<const Json::array_t&>()));
  EXPECT_EQ(text_refusal(envelope(repeated("[", deepest + 1) + repeated("]", deepest + 1))),
            kTooLargeOrDeep);
}

TEST(RequestText, ValuesPastTheLimitAreRefusedWhileReading) {
  // The argument and its items: as many values as one call may carry.
  const std::string most = "[" + repeated("0,", kMaxRequestValues - 2) + "0]";
  // The argument already takes the full 1,000,000 values, so the envelope's own must fit in
  // kRequestEnvelopeValues.
  const core::Result<Json> read = parse_request_json(envelope(most));
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ((*read)["args"][0].size(), kMaxRequestValues - 1);
  // 1,001,025 items, one past the reader's bound of 1,001,024 even before the array itself is
  // counted.
  const std::string too_many =
      "[" + repeated("0,", kMaxRequestValues + kRequestEnvelopeValues) + "0]";
  EXPECT_EQ(text_refusal(too_many), kTooLargeOrDeep);
}

// An attachment's bytes are not values: the largest attachment reads, and the
// size guard passes it.
TEST(RequestText, TheLargestAttachmentReads) {
  // 1,572,863 + 1 = 1,572,864 items, more than the reader's whole bound on values, so this reads
  // only because byte items count apart.
  const std::string bytes = "[" + repeated("0,", kMaxAttachmentBytes - 1) + "0]";
  const core::Result<Json> read =
      parse_request_json(envelope(R"({"mime":"image/png","bytes":)" + bytes + "}"));
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ((*read)["args"][0]["bytes"].size(), kMaxAttachmentBytes);
  EXPECT_TRUE(check_request_arguments((*read)["args"].get_ref<const Json::array_t&>()));
  // One byte over reads, for the guard to name the attachment's limit.
  const std::string one_more = "[" + repeated("0,", kMaxAttachmentBytes) + "0]";
  const core::Result<Json> over = parse_request_json(envelope(R"({"bytes":)" + one_more + "}"));
  ASSERT_TRUE(over) << over.error().message;
  // The refusal now comes from the guard, on a value that the reader let through.
  EXPECT_EQ(refusal((*over)["args"][0]), kAttachmentTooLarge);
  // 1,572,866 items, one past max_byte_items, so the reader itself refuses.
  const std::string two_more = "[" + repeated("0,", kMaxAttachmentBytes + 1) + "0]";
  EXPECT_EQ(text_refusal(envelope(R"({"bytes":)" + two_more + "}")), kTooLargeOrDeep);
  // Only the array that is a `bytes` member's value counts so.
  EXPECT_EQ(text_refusal(envelope(R"({"files":)" + bytes + "}")), kTooLargeOrDeep);
}

TEST(RequestText, TextPastTheByteLimitIsRefusedUnread) {
  // Valid JSON padded with spaces: only its length can refuse it.
  std::string text(kMaxRequestJsonBytes, ' ');
  // The text becomes an empty array exactly kMaxRequestJsonBytes long.
  text.front() = '[';
  text.back() = ']';
  EXPECT_EQ(text_refusal(text), std::nullopt);
  // Moves the closing bracket one place to the right: still an empty array, now one byte too long.
  text.back() = ' ';
  text += ']';
  EXPECT_EQ(text_refusal(text), kTooLargeOrDeep);
}

}  // namespace
}  // namespace tavoro::db
