// The host's own methods against the registry, and the raw bodies' sizes, which
// a host checks before it reads a body at all.
#include "db/host/host.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/compact_json.hpp"
#include "core/registry.hpp"
#include "db/base/books_file.hpp"
#include "db/hr/testing/hr_fixture.hpp"
#include "db/stock/testing/stock_fixture.hpp"

namespace tavoro::db {
namespace {

// The host's own table of methods and the registry's HostServed column name the
// same methods, so a method the host answers is never left to the command groups.
TEST(HostServedMethods, TheHostServesExactlyTheRegistryRowsMarkedSo) {
  for (const core::MethodEntry& entry : core::method_table()) {
    EXPECT_EQ(host_serves(entry.name), entry.has(core::MethodFact::HostServed)) << entry.name;
  }
  EXPECT_FALSE(host_serves("unknownMethod"));
}

TEST(RawBodies, AreRefusedByTheirSizeAloneBeforeTheyAreRead) {
  const struct {
    std::string_view method;
    std::size_t size;
    std::string_view code;  // empty: read
    std::string_view message;
  } cases[] = {
      {kImportDatabaseMethod, kMaxBookFileBytes, "", ""},
      {kImportDatabaseMethod, kMaxBookFileBytes + 1, "INVALID_DATABASE", ""},
      {kAddAttachmentMethod, kMaxAttachmentBytes, "", ""},
      {kAddAttachmentMethod, kMaxAttachmentBytes + 1, "INVALID_INPUT", kRawAttachmentTooLarge},
      {"exportDatabase", 0, "INVALID_INPUT", "Invalid database request"},
      {"setMeta", 1, "INVALID_INPUT", "Invalid database request"},
  };
  for (const auto& c : cases) {
    const core::Status checked = check_raw_body_size(c.method, c.size);
    if (c.code.empty()) {
      EXPECT_TRUE(checked) << c.method << " " << c.size;
      continue;
    }
    ASSERT_FALSE(checked) << c.method << " " << c.size;
    EXPECT_EQ(checked.error().code, c.code) << c.method << " " << c.size;
    if (!c.message.empty()) {
      EXPECT_EQ(checked.error().message, c.message) << c.method;
    }
  }
}

TEST(RawBodies, AnAttachmentNeedsItsTypeOfAtMost128Bytes) {
  EXPECT_TRUE(read_raw_body(kAddAttachmentMethod, "x", std::string(kMaxMimeBytes, 'a')));
  EXPECT_FALSE(read_raw_body(kAddAttachmentMethod, "x", std::string(kMaxMimeBytes + 1, 'a')));
  EXPECT_FALSE(read_raw_body(kAddAttachmentMethod, "x", std::nullopt));
  const auto import = read_raw_body(kImportDatabaseMethod, "file", std::nullopt);
  ASSERT_TRUE(import);
  EXPECT_EQ(std::get<ImportRequest>(*import).bytes, "file");
}

class PeopleUploads : public test_support::HrTest {};

// A cloud book's HR file comes as a raw body like any attachment, and is kept as
// HR's own: the people records' uploads were refused as an unknown raw method.
TEST_F(PeopleUploads, AreServedAsTheirMethodWithTheBodysTypeAndBytes) {
  set_module("hr", true);
  for (const std::string_view method : kPeopleUploadMethods) {
    EXPECT_TRUE(check_raw_body_size(method, kMaxAttachmentBytes)) << method;
    EXPECT_FALSE(check_raw_body_size(method, kMaxAttachmentBytes + 1)) << method;
  }
  const auto request = read_raw_body("addHrAttachment", "%PDF-1.4", "application/pdf");
  ASSERT_TRUE(request) << request.error().message;
  const auto reply = serve_books_request(*ctx, "b-1", *request);
  ASSERT_TRUE(reply) << reply.error().message;
  const core::Json added = core::parse_json(reply->body);
  ASSERT_TRUE(added.contains("id")) << reply->body;
  EXPECT_EQ(
      rows_text("SELECT mime||' '||length(bytes)||' '||scope AS r FROM attachments WHERE id=?",
                {added["id"].get<std::string>()}),
      "application/pdf 8 hr");
  // The employee's own upload still asks who they are.
  const auto mine = read_raw_body("addMyAttachment", "x", "image/png");
  ASSERT_TRUE(mine);
  const auto refused = serve_books_request(*ctx, "b-1", *mine);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "NOT_LINKED");
}

class HostReplies : public test_support::StockTest {};

// A reply written as text (the item list) and one written from its tree
// (stockTracked) both leave the host as the bytes of dispatch's tree.
TEST_F(HostReplies, AreTheTextOfTheDispatchedReply) {
  item("Unga \"pembe\" \xF0\x9F\x8C\xBD", core::Json{{"trackQuantity", true}});
  for (const std::string_view method : {"stockItems", "stockTracked"}) {
    const std::vector<core::Json> args;
    const core::Result<BooksReply> reply =
        serve_books_request(books(), "biz-1", CallRequest{std::string(method), args});
    ASSERT_TRUE(reply) << method << ": " << reply.error().message;
    EXPECT_EQ(reply->kind, BooksReply::Kind::Json);
    EXPECT_EQ(reply->body, core::compact_json(ok(method, {}))) << method;
  }
}

}  // namespace
}  // namespace tavoro::db
