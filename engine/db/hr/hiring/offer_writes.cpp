// The writes of an offer, inside the command's write transaction.
#include <cstdint>
#include <string>

#include "core/result.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/text_util.hpp"
#include "db/hr/hiring/hiring.hpp"

namespace tavoro::db {
namespace {

// The audit details hold the candidate id and, for an answer, whether it was accepted. Pay, terms
// and the note are not written there.
const AuditAction kAuditHrOfferSaved{"hr.offer.saved", FieldClass::General};
const AuditAction kAuditHrOfferSent{"hr.offer.sent", FieldClass::General};
const AuditAction kAuditHrOfferAnswered{"hr.offer.answered", FieldClass::General};

// Keeps one offer per candidate: a second save overwrites the row, which needs candidate_id to be
// unique in job_offers. A sent offer saved again becomes a draft with no sent or answer date.
// created_at is missing from the update list, so it keeps the time of the first save. The eleven
// placeholders must stay in the order of the bindings in write_job_offer.
constexpr std::string_view kUpsertOffer =
    "INSERT INTO job_offers(candidate_id,start_date,contract_kind,end_date,probation_months,"
    "notice_days,salary,respond_by,terms,status,created_at,updated_at) "
    "VALUES(?,?,?,?,?,?,?,?,?,'draft',?,?) ON CONFLICT(candidate_id) DO UPDATE SET "
    "start_date=excluded.start_date,contract_kind=excluded.contract_kind,"
    "end_date=excluded.end_date,probation_months=excluded.probation_months,"
    "notice_days=excluded.notice_days,salary=excluded.salary,respond_by=excluded.respond_by,"
    "terms=excluded.terms,status='draft',sent_on=NULL,responded_on=NULL,"
    "updated_at=excluded.updated_at";

// Stands alone when no note is given. With the note " too far " the stored reason is "Declined the
// offer: too far".
constexpr std::string_view kDeclinedReason = "Declined the offer";

// Keeps a missing count apart from a count of 0, which is stored as a number. The widening to 64
// bits holds every 32-bit value.
SqlValue sql_optional_count(const std::optional<std::uint32_t>& count) {
  if (!count) return SqlValue{};
  return SqlValue(std::int64_t{*count});
}

core::Status audit_offer(BooksContext& books, const AuditAction& action,
                         std::string_view candidate_id) {
  return write_audit_log(books, action, core::Json{{"candidateId", std::string(candidate_id)}});
}

}  // namespace

// Expects save_job_offer to have checked the terms and the state of the candidate. The time is
// bound twice, for created_at and updated_at; on a change only the second takes effect.
core::Result<Candidate> write_job_offer(BooksContext& books, const JobOfferInput& input,
                                        std::string_view now) {
  TAVORO_TRY(sql_execute(
      books.connection, kUpsertOffer,
      {SqlValue(input.candidate_id), SqlValue(input.start_date),
       SqlValue(std::string(contract_kind_name(input.contract_kind))),
       sql_optional_text(input.end_date), sql_optional_count(input.probation_months),
       sql_optional_count(input.notice_days), SqlValue(std::int64_t{input.salary}),
       sql_optional_text(input.respond_by), SqlValue(std::string(trim_white_space(input.terms))),
       SqlValue(std::string(now)), SqlValue(std::string(now))}));
  TAVORO_TRY(audit_offer(books, kAuditHrOfferSaved, input.candidate_id));
  // Loaded after the write, so the caller gets the candidate with the offer as stored, including
  // the trimmed terms and the draft status.
  return load_candidate_view(books, input.candidate_id);
}

// The update does not test the old status; it relies on send_job_offer having found a draft in the
// same transaction. The stage must be the one read before this write.
core::Result<Candidate> write_offer_sent(BooksContext& books, std::string_view today,
                                         std::string_view candidate_id, std::string_view stage) {
  const SqlValue id{std::string(candidate_id)};
  const SqlValue day{std::string(today)};
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE job_offers SET status='sent',sent_on=? WHERE candidate_id=?",
                         {day, id}));
  // A resend after a change finds the candidate at the offer stage already.
  if (stage != "offer") {
    TAVORO_TRY(sql_execute(books.connection,
                           "UPDATE candidates SET stage='offer',stage_on=? WHERE id=?", {day, id}));
    // The stage on the candidate and the record of the move are written together with the same
    // day; changing one without the other would make them disagree.
    TAVORO_TRY(record_candidate_stage_move(books, candidate_id, "offer", today));
  }
  TAVORO_TRY(audit_offer(books, kAuditHrOfferSent, candidate_id));
  return load_candidate_view(books, candidate_id);
}

// An acceptance changes only the offer and leaves the candidate's stage as it is, since hiring is
// a step of its own. A refusal also rejects the candidate, which then stops further offers through
// the stage check in save_job_offer.
core::Result<Candidate> write_offer_response(BooksContext& books, const OfferResponse& response,
                                             std::string_view today) {
  const SqlValue id{response.candidate_id};
  const SqlValue day{std::string(today)};
  TAVORO_TRY(sql_execute(
      books.connection, "UPDATE job_offers SET status=?,responded_on=? WHERE candidate_id=?",
      {SqlValue(std::string(response.accepted ? "accepted" : "declined")), day, id}));
  TAVORO_TRY(write_audit_log(
      books, kAuditHrOfferAnswered,
      core::Json{{"candidateId", response.candidate_id}, {"accepted", response.accepted}}));
  if (!response.accepted) {
    // The offer stays declined, not withdrawn: it is the record of what was refused.
    const std::string_view note = trim_white_space(response.note);
    std::string reason(kDeclinedReason);
    // The note is trimmed first, so one of only white space adds no colon and no empty text.
    if (!note.empty()) reason += ": " + std::string(note);
    // Worked out from the day of the answer, the same day that goes into responded_on, stage_on
    // and rejected_on. If it fails, the error goes back to the transaction before the candidate is
    // touched.
    const std::string keep_until = TAVORO_TRY(rejection_retain_until(books, today));
    TAVORO_TRY(sql_execute(books.connection,
                           "UPDATE candidates SET stage='rejected',stage_on=?,rejection_reason=?,"
                           "rejected_on=?,retain_until=? WHERE id=?",
                           {day, SqlValue(std::move(reason)), day, SqlValue(keep_until), id}));
    TAVORO_TRY(record_candidate_stage_move(books, response.candidate_id, "rejected", today));
  }
  return load_candidate_view(books, response.candidate_id);
}

}  // namespace tavoro::db
