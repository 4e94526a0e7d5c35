#include "db/hr/notices/notice_delivery.hpp"

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "core/optional_json.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/hr_links/hr_access.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditHrNoticeSent{"hr.notice.sent", kOfRecord | FieldClass::General};

// The list stays a screenful however many notices wait: the oldest first, so
// none is starved by newer ones.
constexpr int kMostNoticesListed = 200;

constexpr std::string_view kNoticeColumns =
    "id,kind,employee_id,channel,recipient,text,created_at,sent_at";

// A notice to a phone or an address is HR's to send, with the contact it
// names; a members notice reaches only the holders of the permission it names,
// who need no HR grant for it (payroll's people are told of the owner's own pay).
bool deliverable_by(const BooksContext& books, const RowMap& row) {
  const auto channel = row_str(row, "channel");
  if (!channel) return false;
  if (*channel != "members") return hr_permission_held(books, "hr.edit");
  const auto recipient = row_str(row, "recipient");
  return recipient && hr_permission_held(books, *recipient);
}

core::Result<core::Json> notice_json(const RowMap& row) {
  core::Json out = core::Json::object();
  for (const auto& [key, column] :
       {std::pair{"id", "id"}, std::pair{"kind", "kind"}, std::pair{"employeeId", "employee_id"},
        std::pair{"channel", "channel"}, std::pair{"recipient", "recipient"},
        std::pair{"text", "text"}, std::pair{"createdAt", "created_at"},
        std::pair{"sentAt", "sent_at"}}) {
    // Only the employee and the time sent may be empty; the table holds the rest.
    const std::optional<std::string> value = TAVORO_TRY(row_text(row, column));
    out[key] = core::optional_json(value);
  }
  return out;
}

core::Result<core::Json> hr_notices_body(BooksContext& books, std::string_view,
                                         std::span<const core::Json>) {
  return unsent_hr_notices(books);
}

core::Result<core::Json> mark_hr_notice_sent_body(BooksContext& books, std::string_view,
                                                  std::span<const core::Json> args) {
  return mark_hr_notice_sent(books, argument_at(args, 0));
}

}  // namespace

core::Result<core::Json> unsent_hr_notices(BooksContext& books) {
  core::Json out = core::Json::array();
  TAVORO_TRY(query_each_row(books.connection,
                            "SELECT " + std::string(kNoticeColumns) +
                                " FROM hr_notices WHERE sent_at IS NULL ORDER BY created_at,id",
                            {}, [&](RowMap&& row) -> core::Result<RowFlow> {
                              if (!deliverable_by(books, row)) return RowFlow::Continue;
                              core::Json notice = TAVORO_TRY(notice_json(row));
                              out.push_back(std::move(notice));
                              return out.size() < kMostNoticesListed ? RowFlow::Continue
                                                                     : RowFlow::Stop;
                            }));
  return out;
}

core::Result<core::Json> mark_hr_notice_sent(BooksContext& books, const core::Json& argument) {
  const std::string id = TAVORO_TRY(require_text_value(argument));
  core::Json marked;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
        ctx.connection, "SELECT " + std::string(kNoticeColumns) + " FROM hr_notices WHERE id=?",
        {SqlValue(id)}));
    if (!row || !deliverable_by(ctx, *row)) {
      return std::unexpected(core::not_found("Notice not found"));
    }
    // Marked once: a second mark, from this window or another, keeps the first time.
    const std::optional<std::string> sent = TAVORO_TRY(row_text(*row, "sent_at"));
    if (!sent) {
      const std::string now = TAVORO_TRY(clock_now_text(ctx));
      TAVORO_TRY(sql_execute(ctx.connection,
                             "UPDATE hr_notices SET sent_at=? WHERE id=? AND sent_at IS NULL",
                             {SqlValue(now), SqlValue(id)}));
      TAVORO_TRY(write_audit_log(ctx, kAuditHrNoticeSent, core::Json{{"noticeId", id}},
                                 FieldClass::General));
    }
    const std::optional<RowMap> after = TAVORO_TRY(query_first_row(
        ctx.connection, "SELECT " + std::string(kNoticeColumns) + " FROM hr_notices WHERE id=?",
        {SqlValue(id)}));
    marked = TAVORO_TRY(notice_json(*after));
    return {};
  }));
  return marked;
}

BindingTable hr_notice_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"hrNotices", hr_notices_body},
      {"markHrNoticeSent", mark_hr_notice_sent_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
