// The intake of db_request's raw bodies; the envelope is the engine host's.
#include "desktop/db/books_request.hpp"

#include "core/identifier.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/base/sync/sync_state.hpp"
#include "desktop/platform/form_urlencoded.hpp"

namespace tavoro::desktop {
namespace {

// next_code_point moves `at` forward itself, so the loop has no step of its own; empty text
// passes.
bool is_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (!core::next_code_point(text, at)) return false;
  }
  return true;
}

}  // namespace

core::Result<BooksIntake> read_raw_request(const RawBody& raw) {
  // A missing business header and a malformed id get different refusals, and both are settled
  // before the method header is looked at.
  const auto business = raw.header(kBusinessHeader);
  if (!business) return std::unexpected(core::invalid_request());
  TAVORO_TRY(db::check_business_id(*business));
  const auto method = raw.header(kMethodHeader);
  if (!method) return std::unexpected(core::invalid_request());
  BooksRequest request = TAVORO_TRY(db::read_raw_body(*method, raw.bytes, raw.header(kMimeHeader)));
  if (auto* attachment = std::get_if<AttachmentRequest>(&request)) {
    if (const auto entry = raw.header(kEntryHeader)) {
      attachment->entry_id = TAVORO_TRY(read_entry_header(*entry));
    }
  }
  // The method name is checked last, after the business id, as in the envelope.
  if (!is_method_name(*method)) return std::unexpected(core::invalid_request());
  // The request still refers to the bytes in `raw`, so the caller keeps `raw` alive for as long as
  // it uses the intake.
  return BooksIntake{std::string(*business), std::move(request)};
}

core::Result<std::string> read_entry_header(std::string_view header) {
  // The limit counts the header as sent, before any percent-decoding.
  if (header.size() > kMaxEntryHeaderBytes) return std::unexpected(core::invalid_request());
  // For the header "e%201+x&ignored=1" the first pair's value is "e 1 x"; what follows the `&` is
  // dropped.
  const platform::FormFields fields = platform::form_urldecode("id=" + std::string(header));
  // Decoding can yield bytes the header never held: %FF becomes a lone 0xFF, which is not UTF-8.
  if (fields.empty() || !is_utf8(fields.front().second))
    return std::unexpected(core::invalid_request());
  std::string entry_id = fields.front().second;
  TAVORO_TRY(core::check_identifier(entry_id));
  return entry_id;
}

}  // namespace tavoro::desktop
