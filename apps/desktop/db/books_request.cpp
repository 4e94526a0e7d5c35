// The intake of db_request.
#include "desktop/db/books_request.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/identifier.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/base/sync/sync_state.hpp"
#include "db/entry/dispatch_head.hpp"
#include "desktop/platform/form_urlencoded.hpp"

namespace tavoro::desktop {
namespace {

constexpr std::string_view kEnvelopeMembers[] = {"businessId", "method", "args"};

bool is_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (!core::next_code_point(text, at)) return false;
  }
  return true;
}

const core::Json* member_of(const core::Json& object, std::string_view name) {
  const auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

// The method name check comes last, after the business id, as the intake's
// third step for both forms.
core::Result<BooksIntake> finish(std::string business_id, std::string_view method,
                                 BooksRequest request) {
  if (!is_method_name(method)) return std::unexpected(core::invalid_request());
  return BooksIntake{std::move(business_id), std::move(request)};
}

core::Result<BooksRequest> read_attachment(const RawBody& raw) {
  if (raw.bytes.size() > kMaxAttachmentBytes) {
    return std::unexpected(core::invalid_input(kAttachmentTooLarge));
  }
  const auto mime = raw.header(kMimeHeader);
  if (!mime || mime->size() > kMaxMimeBytes) return std::unexpected(core::invalid_request());
  AttachmentRequest request{std::string(*mime), std::nullopt, raw.bytes};
  if (const auto entry = raw.header(kEntryHeader)) {
    request.entry_id = TAVORO_TRY(read_entry_header(*entry));
  }
  return request;
}

}  // namespace

bool is_method_name(std::string_view name) {
  return !name.empty() && name.size() <= kMaxMethodNameChars &&
         std::ranges::all_of(name, [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
         });
}

core::Result<BooksIntake> read_envelope(const core::Json& body) {
  if (!body.is_object() || body.size() != std::size(kEnvelopeMembers)) {
    return std::unexpected(core::invalid_request());
  }
  const core::Json* business = member_of(body, "businessId");
  const core::Json* method = member_of(body, "method");
  const core::Json* args = member_of(body, "args");
  if (business == nullptr || !business->is_string() || method == nullptr || !method->is_string() ||
      args == nullptr || !args->is_array() || args->size() > db::kMaxMethodArguments) {
    return std::unexpected(core::invalid_request());
  }
  const auto& business_id = business->get_ref<const std::string&>();
  TAVORO_TRY(db::check_business_id(business_id));
  const auto& method_name = method->get_ref<const std::string&>();
  const auto& values = args->get_ref<const core::Json::array_t&>();
  return finish(
      business_id, method_name,
      CallRequest{method_name, std::span<const core::Json>(values.data(), values.size())});
}

core::Result<BooksIntake> read_raw_request(const RawBody& raw) {
  const auto business = raw.header(kBusinessHeader);
  if (!business) return std::unexpected(core::invalid_request());
  TAVORO_TRY(db::check_business_id(*business));
  const auto method = raw.header(kMethodHeader);
  if (!method) return std::unexpected(core::invalid_request());
  if (*method == kImportDatabaseMethod) {
    if (raw.bytes.size() > kMaxDatabaseFileBytes) {
      return std::unexpected(core::invalid_database());
    }
    return finish(std::string(*business), *method, ImportRequest{raw.bytes});
  }
  if (*method == kAddAttachmentMethod) {
    BooksRequest request = TAVORO_TRY(read_attachment(raw));
    return finish(std::string(*business), *method, std::move(request));
  }
  return std::unexpected(core::invalid_request());
}

core::Result<std::string> read_entry_header(std::string_view header) {
  if (header.size() > kMaxEntryHeaderBytes) return std::unexpected(core::invalid_request());
  const platform::FormFields fields = platform::form_urldecode("id=" + std::string(header));
  if (fields.empty() || !is_utf8(fields.front().second))
    return std::unexpected(core::invalid_request());
  std::string entry_id = fields.front().second;
  TAVORO_TRY(core::check_identifier(entry_id));
  return entry_id;
}

}  // namespace tavoro::desktop
