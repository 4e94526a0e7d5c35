/*
 * Checks how both forms of a books request, the JSON envelope and the raw body with headers, are
 * turned into a business id and a request, or refused. The tests build inputs with small helpers,
 * pass them to read_envelope or read_raw_request, and compare the exact error code and message of
 * each refusal. Accepted requests point into the body they were read from instead of owning a
 * copy, so a test that looks inside one keeps that body in a variable. Limits are tried on both
 * sides: the largest size that passes and the first that does not.
 */
#include "desktop/db/books_request.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <nlohmann/json.hpp>

namespace tavoro::desktop {
namespace {

using core::Json;

constexpr std::string_view kInvalidRequest = "Invalid database request";
constexpr std::string_view kInvalidBusiness = "Choose a valid business and try again.";

// The values are taken as Json, not as strings, so a case can put a number or an object where text
// or an array belongs.
Json envelope(Json business, Json method, Json args) {
  return Json{{"businessId", std::move(business)},
              {"method", std::move(method)},
              {"args", std::move(args)}};
}

// ASSERT_FALSE returns from this helper only, so one wrongly accepted input does not stop the
// cases after it; the label tells which one it was.
void expect_refused(const core::Result<BooksIntake>& intake, std::string_view code,
                    std::string_view message, std::string_view label) {
  ASSERT_FALSE(intake) << label;
  EXPECT_EQ(intake.error().code, code) << label;
  EXPECT_EQ(intake.error().message, message) << label;
}

RawBody raw(std::string bytes, platform::HeaderList headers) {
  return RawBody{std::move(bytes), std::move(headers)};
}

platform::HeaderList attachment_headers(std::string mime = "image/png") {
  return {{"tavoro-business", "shop2024"},
          {"tavoro-method", "addAttachment"},
          {"tavoro-mime", std::move(mime)}};
}

TEST(BooksIntake, AnEnvelopeNamesTheBusinessTheMethodAndUpToFourArguments) {
  const Json body = envelope("shop2024", "listModules", Json::array({1, "two", nullptr, true}));
  const auto intake = read_envelope(body);
  ASSERT_TRUE(intake) << intake.error().message;
  EXPECT_EQ(intake->business_id, "shop2024");
  const auto& call = std::get<CallRequest>(intake->request);
  EXPECT_EQ(call.method, "listModules");
  ASSERT_EQ(call.args.size(), 4U);
  EXPECT_EQ(call.args[1], "two");
  // Equal addresses prove that the span covers the array inside `body`; equal values would also
  // hold for a copy.
  EXPECT_EQ(call.args.data(), body["args"].get_ref<const Json::array_t&>().data())
      << "the arguments are read in place, not copied";
}

TEST(BooksIntake, EnvelopeRefusals) {
  const struct {
    Json body;
    std::string_view message;
    std::string_view label;
  } cases[] = {
      {Json::array(), kInvalidRequest, "not an object"},
      {Json{{"businessId", "shop2024"}, {"method", "status"}}, kInvalidRequest, "args missing"},
      {[] {
         // Starts from a valid envelope and adds one member, so the extra member is the only
         // reason left to refuse it.
         Json body = envelope("shop2024", "status", Json::array());
         body["extra"] = 1;
         return body;
       }(),
       kInvalidRequest, "a fourth member"},
      {envelope(12345678, "status", Json::array()), kInvalidRequest, "business not text"},
      {envelope("shop2024", "status", Json::object()), kInvalidRequest, "args not an array"},
      {envelope("shop2024", "status", Json::array({1, 2, 3, 4, 5})), kInvalidRequest,
       "five arguments"},
      {envelope("shop202", "status", Json::array()), kInvalidBusiness, "7 characters"},
      {envelope(std::string(33, 'a'), "status", Json::array()), kInvalidBusiness, "33 characters"},
      {envelope("Shop2024", "status", Json::array()), kInvalidBusiness, "upper case"},
      {envelope("shop-2024", "status", Json::array()), kInvalidBusiness, "hyphen"},
      {envelope("../../etc", "status", Json::array()), kInvalidBusiness, "a path"},
      {envelope("shop-2024", "bad_name", Json::array()), kInvalidBusiness,
       "the business is checked before the method"},
      {envelope("shop2024", std::string(65, 'a'), Json::array()), kInvalidRequest, "65 characters"},
      {envelope("shop2024", "list_modules", Json::array()), kInvalidRequest, "an underscore"},
      {envelope("shop2024", "", Json::array()), kInvalidRequest, "empty method"},
  };
  for (const auto& c : cases) {
    expect_refused(read_envelope(c.body), "INVALID_INPUT", c.message, c.label);
  }
  // The accepted ends of the ranges: business ids of 8 and 32 characters with a method of 64,
  // against the refused 7, 33 and 65 above.
  for (const std::string& business : {std::string(8, '0'), std::string(32, 'z')}) {
    EXPECT_TRUE(read_envelope(envelope(business, std::string(64, 'M'), Json::array()))) << business;
  }
}

TEST(BooksIntake, RawBodiesNameTheirBusinessAndMethodInHeaders) {
  // The business header is spelled with capitals here and in lower case elsewhere, so the lookup
  // has to ignore case.
  const RawBody body =
      raw("SQLite", {{"Tavoro-Business", "shop2024"}, {"tavoro-method", "importDatabase"}});
  const auto import = read_raw_request(body);
  ASSERT_TRUE(import);
  EXPECT_EQ(std::get<ImportRequest>(import->request).bytes.data(), body.bytes.data())
      << "the body is read in place, not copied";
  EXPECT_EQ(std::get<ImportRequest>(import->request).bytes, "SQLite");

  expect_refused(read_raw_request(raw("", {{"tavoro-method", "importDatabase"}})), "INVALID_INPUT",
                 kInvalidRequest, "no business");
  // The method header is missing as well, so getting the business message shows which check runs
  // first.
  expect_refused(read_raw_request(raw("", {{"tavoro-business", "SHOP2024"}})), "INVALID_INPUT",
                 kInvalidBusiness, "bad business before the method");
  expect_refused(read_raw_request(raw("", {{"tavoro-business", "shop2024"}})), "INVALID_INPUT",
                 kInvalidRequest, "no method");
  // "status" is a well-formed method name that the envelope accepts, but only the import and
  // attachment methods take a raw body.
  expect_refused(
      read_raw_request(raw("", {{"tavoro-business", "shop2024"}, {"tavoro-method", "status"}})),
      "INVALID_INPUT", kInvalidRequest, "a method not served raw");
}

TEST(BooksIntake, SizeLimitsOfRawBodies) {
  const platform::HeaderList import_headers{{"tavoro-business", "shop2024"},
                                            {"tavoro-method", "importDatabase"}};
  // The intake judges an import by size alone at this point: a body of nothing but 'x' passes,
  // though it is no database.
  EXPECT_TRUE(read_raw_request(raw(std::string(kMaxDatabaseFileBytes, 'x'), import_headers)));
  // One byte more is refused with the code for a bad database file, not with INVALID_INPUT as for
  // the attachment below.
  expect_refused(read_raw_request(raw(std::string(kMaxDatabaseFileBytes + 1, 'x'), import_headers)),
                 "INVALID_DATABASE", "This file does not hold Tavoro books", "import too large");

  EXPECT_TRUE(read_raw_request(raw(std::string(kMaxAttachmentBytes, 'x'), attachment_headers())));
  expect_refused(
      read_raw_request(raw(std::string(kMaxAttachmentBytes + 1, 'x'), attachment_headers())),
      "INVALID_INPUT", "Attachments can be at most 1.5 MB", "attachment too large");

  // 128 letters without a slash pass, so the intake limits the length of the type and leaves its
  // form to a later check.
  EXPECT_TRUE(read_raw_request(raw("x", attachment_headers(std::string(128, 'm')))));
  expect_refused(read_raw_request(raw("x", attachment_headers(std::string(129, 'm')))),
                 "INVALID_INPUT", kInvalidRequest, "mime of 129 bytes");
  platform::HeaderList no_mime = attachment_headers();
  // Drops tavoro-mime, which works because attachment_headers lists it last.
  no_mime.pop_back();
  expect_refused(read_raw_request(raw("x", no_mime)), "INVALID_INPUT", kInvalidRequest, "no mime");
}

TEST(BooksIntake, TheEntryHeaderIsFormDecodedAndChecked) {
  // A deque keeps references to its elements valid while it grows at the end; a vector could move
  // the bodies and leave earlier requests pointing at freed memory.
  std::deque<RawBody> bodies;  // the requests refer to them
  const auto entry_of = [&bodies](std::string header) {
    platform::HeaderList headers = attachment_headers();
    headers.emplace_back("tavoro-entry", std::move(header));
    // emplace_back returns the stored body, so the request refers to the element in the deque and
    // not to a temporary.
    return read_raw_request(bodies.emplace_back(raw("x", std::move(headers))));
  };
  // "%20" and "+" both decode to a space, and "&" starts a second pair that is not read.
  const auto decoded = entry_of("e%201+x&ignored=1");
  ASSERT_TRUE(decoded);
  const auto& attachment = std::get<AttachmentRequest>(decoded->request);
  EXPECT_EQ(attachment.entry_id, "e 1 x");
  EXPECT_EQ(attachment.mime, "image/png");
  EXPECT_EQ(attachment.bytes, "x");

  const auto unprintable = entry_of("caf\xC3\xA9");
  ASSERT_TRUE(unprintable) << "a header with a byte above 0x7E counts as absent";
  EXPECT_FALSE(std::get<AttachmentRequest>(unprintable->request).entry_id);

  // One byte over the header limit. The general message shows that the size check answered; the
  // 257 characters below get as far as the identifier check.
  expect_refused(entry_of(std::string(1025, 'e')), "INVALID_INPUT", kInvalidRequest,
                 "over 1,024 bytes");
  EXPECT_TRUE(entry_of(std::string(256, 'e')));
  expect_refused(entry_of("%FF"), "INVALID_INPUT", kInvalidRequest, "not UTF-8 once decoded");
  const std::string_view identifier = "Identifier must contain 1 to 256 printable characters";
  expect_refused(entry_of(std::string(257, 'e')), "INVALID_INPUT", identifier, "257 characters");
  // With the prefix this reads "id=&e-1": the first pair has an empty value, and "e-1" belongs to
  // the next pair.
  expect_refused(entry_of("&e-1"), "INVALID_INPUT", identifier, "empty id");
  // "%0A" decodes to a line feed, which is valid UTF-8, so only the identifier check can refuse
  // it.
  expect_refused(entry_of("a%0Ab"), "INVALID_INPUT", identifier, "a control character");
}

}  // namespace
}  // namespace tavoro::desktop
