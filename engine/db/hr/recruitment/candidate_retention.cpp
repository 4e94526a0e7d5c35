// How long a rejected candidate's personal details are kept, the purge that
// erases them once that day has passed, and erasing them at once on request.
// The row and its history stay, reduced to stage and dates, so the opening's
// pipeline counts are the same before and after.
#include <nlohmann/json.hpp>

#include <limits>

#include "core/result.hpp"
#include "core/schedule.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/books_today.hpp"
#include "db/hr/recruitment/recruitment.hpp"
#include "db/hr/recruitment/recruitment_steps.hpp"

namespace tavoro::db {

namespace {

const AuditAction kAuditHrCandidateDeleted{"hr.candidate.deleted", FieldClass::General};
const AuditAction kAuditHrRecruitmentSettingsSaved{"hr.recruitment.settings_saved", kAuditOpen};

}  // namespace

// Reads the single settings row. When the row is missing or its value is null, the scalar holds no
// integer and the default applies, so a company that never saved settings still has a retention
// period.
core::Result<std::uint32_t> recruitment_retention_months(BooksContext& books) {
  const SqlValue stored = TAVORO_TRY(query_scalar(
      books.connection, "SELECT retention_months FROM recruitment_settings WHERE id=1"));
  const auto* months = std::get_if<std::int64_t>(&stored);
  if (months == nullptr) return kDefaultRetentionMonths;
  // The range is checked before the cast below, which would otherwise turn -1 into 4294967295
  // months.
  if (*months < 0 || *months > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(core::storage_error());
  }
  return static_cast<std::uint32_t>(*months);
}

core::Result<std::string> rejection_retain_until(BooksContext& books, std::string_view date) {
  const std::uint32_t months = TAVORO_TRY(recruitment_retention_months(books));
  // The reader accepts any unsigned 32-bit value, so this second limit is needed: 3000000000
  // passes there but stops here, before the date is computed.
  if (months > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
    return std::unexpected(core::storage_error());
  }
  return core::add_schedule_months(date, months);
}

// Opens no transaction of its own. Both callers run it inside theirs, so the erased row, the
// deleted files and the audit entry belong to one unit of work.
core::Status anonymise_candidate(BooksContext& books, std::string_view candidate_id,
                                 bool automatic) {
  const SqlValue id(std::string{candidate_id});
  // Has to be read before the update below, which sets cv_attachment_id to null; afterwards the
  // file could no longer be found.
  const SqlValue cv = TAVORO_TRY(
      query_scalar(books.connection, "SELECT cv_attachment_id FROM candidates WHERE id=?", {id}));
  const std::string now = TAVORO_TRY(clock_now_text(books));
  // Setting purged_at marks the row as erased and keeps the purge from picking it again. Stage,
  // dates and opening are left alone.
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE candidates SET name=?,email=NULL,phone=NULL,source=NULL,notes='',"
                         "rejection_reason=NULL,cv_attachment_id=NULL,cv_name=NULL,purged_at=? "
                         "WHERE id=?",
                         {SqlValue(std::string(kDeletedCandidateName)), SqlValue(now), id}));
  // A hire files the CV among the employee's documents; that copy is the
  // employee's, not the candidate's, and stays.
  if (const auto* attachment = std::get_if<std::string>(&cv)) {
    // An empty result means no employee document uses this file, and only then is it deleted.
    const SqlValue used = TAVORO_TRY(
        query_scalar(books.connection, "SELECT 1 FROM employee_documents WHERE attachment_id=?",
                     {SqlValue(*attachment)}));
    if (std::holds_alternative<std::monostate>(used)) {
      TAVORO_TRY(sql_execute(books.connection, "DELETE FROM attachments WHERE id=?",
                             {SqlValue(*attachment)}));
    }
  }
  // Scorecards and offers go entirely instead of being blanked. The stage history is not touched,
  // since the counts rest on it.
  TAVORO_TRY(
      sql_execute(books.connection, "DELETE FROM interview_scorecards WHERE candidate_id=?", {id}));
  TAVORO_TRY(sql_execute(books.connection, "DELETE FROM job_offers WHERE candidate_id=?", {id}));
  // The entry names the candidate by id only, so the log doesn't bring back what was just erased.
  // The flag tells a purge from a deletion on request.
  return write_audit_log(
      books, kAuditHrCandidateDeleted,
      core::Json{{"candidateId", std::string(candidate_id)}, {"automatic", automatic}});
}

core::Result<std::size_t> purge_expired_candidates(BooksContext& books) {
  const std::string today = TAVORO_TRY(books_today(books));
  // The comparison is strict, so details are kept through the whole of the last day: with
  // retain_until 2024-09-01 they go on 2024-09-02. One call takes at most 500 rows; 1200 expired
  // candidates need three calls.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT id FROM candidates WHERE stage='rejected' AND purged_at IS NULL AND retain_until "
      "IS NOT NULL AND retain_until<? ORDER BY id LIMIT 500",
      {SqlValue(today)}));
  if (rows.empty()) return 0;
  // The batch shares one transaction, and an error on one candidate ends the call with that error
  // instead of a partial count.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    for (const RowMap& row : rows) {
      const std::string_view id = TAVORO_TRY(row_str(row, "id"));
      TAVORO_TRY(anonymise_candidate(inner, id, true));
    }
    return {};
  }));
  return rows.size();
}

core::Result<Candidate> delete_candidate_data(BooksContext& books, std::string_view id) {
  return write_transaction_returning<
      Candidate>(books, [&](BooksContext& inner) -> core::Result<Candidate> {
    Candidate candidate = TAVORO_TRY(load_candidate_view(inner, id));
    // A second request is answered with the row as it stands, adding no audit entry and no
    // history.
    if (candidate.deleted_on) return candidate;
    if (candidate.stage == "hired") {
      return std::unexpected(core::invalid_input(
          "This person is an employee now; their record follows the employee retention rules."));
    }
    const std::string today = TAVORO_TRY(books_today(inner));
    const SqlValue key(std::string{id});
    // Someone still in the pipeline is first moved to rejected, with a history row. A candidate
    // already rejected skips this, so the move isn't recorded twice and the original rejection
    // date stays.
    if (candidate.stage != "rejected") {
      TAVORO_TRY(sql_execute(inner.connection,
                             "UPDATE candidates SET stage='rejected',stage_on=?,rejected_on=? "
                             "WHERE id=?",
                             {SqlValue(today), SqlValue(today), key}));
      TAVORO_TRY(record_candidate_stage_move(inner, id, "rejected", today));
    }
    // Also replaces a later date set by an earlier rejection, so the row shows the retention
    // ending today.
    TAVORO_TRY(sql_execute(inner.connection, "UPDATE candidates SET retain_until=? WHERE id=?",
                           {SqlValue(today), key}));
    TAVORO_TRY(anonymise_candidate(inner, id, false));
    return load_candidate_view(inner, id);
  });
}

core::Result<RecruitmentSettings> save_recruitment_settings(BooksContext& books,
                                                            const RecruitmentSettings& settings) {
  return write_transaction_returning<RecruitmentSettings>(
      books, [&](BooksContext& inner) -> core::Result<RecruitmentSettings> {
        // Checked before the first write: 0 and 37 are refused. The new period counts for later
        // rejections only, since each candidate's own date was stored when they were rejected.
        if (settings.retention_months < 1 || settings.retention_months > 36) {
          return std::unexpected(
              core::invalid_input("Keep rejected candidates' details for 1 to 36 months"));
        }
        // The fixed id keeps this table to one row for the settings: the first save inserts it and
        // later ones overwrite it.
        TAVORO_TRY(sql_execute(inner.connection,
                               "INSERT INTO recruitment_settings(id,retention_months) VALUES(1,?) "
                               "ON CONFLICT(id) DO UPDATE SET "
                               "retention_months=excluded.retention_months",
                               {SqlValue(static_cast<std::int64_t>(settings.retention_months))}));
        TAVORO_TRY(write_audit_log(inner, kAuditHrRecruitmentSettingsSaved,
                                   core::Json{{"retentionMonths", settings.retention_months}}));
        RecruitmentSettings stored;
        // Read back from the table, so the reply shows what rejections will use.
        stored.retention_months = TAVORO_TRY(recruitment_retention_months(inner));
        return stored;
      });
}

}  // namespace tavoro::db
