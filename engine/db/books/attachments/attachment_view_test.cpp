/*
 * Feeds declared types and file contents to the view decision and checks the disposition, its
 * header word and the type served. Each case names the type expected inline, or an empty one for a
 * download.
 */
#include "db/books/attachments/attachment_view.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavoro::db {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

TEST(AttachmentView, OnlyImagesAndPdfWhoseBytesMatchAreShownInline) {
  // The length is given because the literal holds zero bytes; without it the string would end
  // after the 8 signature bytes instead of 16.
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  const std::string webp = std::string("RIFF\x10\0\0\0WEBPVP8 ", 16);
  struct Case {
    std::string_view mime;
    std::string bytes;
    std::string_view shown_as;  // empty: offered as a download
  };
  // Near misses matter most here: a PNG signature cut to three bytes, and a RIFF file with WAVE
  // where WEBP should stand at byte 8.
  const Case cases[] = {
      {"image/png", png, "image/png"},
      {"IMAGE/Png", png, "image/png"},
      {"image/jpeg", "\xff\xd8\xff\xe0JFIF", "image/jpeg"},
      {"image/gif", "GIF87a..", "image/gif"},
      {"image/gif", "GIF89a..", "image/gif"},
      {"image/webp", webp, "image/webp"},
      {"application/pdf", "%PDF-1.7\n", "application/pdf"},
      // A declared type the bytes do not bear out.
      {"image/png", "<html><script>alert(1)</script>", ""},
      {"image/png", "\x89PN", ""},
      {"image/webp", std::string("RIFF\x10\0\0\0WAVEfmt ", 16), ""},
      {"application/pdf", png, ""},
      {"image/jpeg", "", ""},
      // Types that can carry script are never shown in place, whatever they hold.
      {"image/svg+xml", "<svg xmlns='http://www.w3.org/2000/svg'/>", ""},
      {"image/svg+xml", png, ""},
      {"text/html", "<html></html>", ""},
      {"application/xhtml+xml", "%PDF-", ""},
      {"application/vnd.ms-excel", "\xd0\xcf\x11\xe0", ""},
  };
  for (const Case& c : cases) {
    const AttachmentView view = attachment_view(c.mime, bytes_of(c.bytes));
    if (c.shown_as.empty()) {
      // A default view is the download, so this compares both fields at once.
      EXPECT_EQ(view, AttachmentView{}) << c.mime << " " << c.bytes;
      EXPECT_EQ(disposition_word(view.disposition), "attachment");
      EXPECT_EQ(view.content_type, "application/octet-stream");
    } else {
      EXPECT_EQ(view, (AttachmentView{AttachmentDisposition::Inline, c.shown_as}))
          << c.mime << " " << c.bytes;
      EXPECT_EQ(disposition_word(view.disposition), "inline");
    }
  }
}

}  // namespace
}  // namespace tavoro::db
