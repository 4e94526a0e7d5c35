/*
 * Asks KRA for its whole notice list, copies the title, body and day of each listed object into
 * KraNotices, and separately writes such a value as JSON for display. A failed request is returned
 * as an error, while a reply without a list is a success with no items.
 */
#include "etims-agent/masterdata/notices.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "etims-agent/json/ordered_writer.hpp"
#include "etims-agent/masterdata/kra_fields.hpp"

namespace tavoro::etims {
namespace {

// The yyyyMMdd that begins KRA's date-time, written yyyy-MM-dd; "" otherwise.
std::string notice_date(const std::string& registered) {
  // "20250301093000" gives "2025-03-01": only the first eight characters are looked at.
  if (registered.size() < 8) return {};
  for (std::size_t i = 0; i < 8; ++i) {
    if (registered[i] < '0' || registered[i] > '9') return {};
  }
  return registered.substr(0, 4) + "-" + registered.substr(4, 2) + "-" + registered.substr(6, 2);
}

}  // namespace

AgentResult<KraNotices> fetch_kra_notices(const KraDeviceRequest& request) {
  const core::RawJson data = TAVORO_TRY(request("selectNoticeList", kKraWholeListsBody));
  KraNotices notices;
  const core::Json& reply = data.value();
  const auto list = reply.find("noticeList");
  if (list == reply.end() || !list->is_array()) return notices;
  for (const core::Json& element : *list) {
    // Without this a stray non-object would show up as a notice with three empty texts, because
    // kra_field_text gives "" for it.
    if (!element.is_object()) continue;
    notices.items.push_back(KraNotice{kra_field_text(element, "title"),
                                      kra_field_text(element, "cont"),
                                      notice_date(kra_field_text(element, "regDt"))});
  }
  return notices;
}

std::string write_kra_notices(const KraNotices& notices) {
  JsonWriter out;
  out.begin_object();
  out.plain_key("items");
  out.begin_array();
  for (const KraNotice& notice : notices.items) {
    out.begin_object();
    out.plain_key("title");
    out.string(notice.title);
    out.plain_key("body");
    out.string(notice.body);
    out.plain_key("date");
    out.string(notice.date);
    out.end_object();
  }
  out.end_array();
  out.end_object();
  return out.take();
}

}  // namespace tavoro::etims
