// The pipeline: adding and editing candidates, moving them between stages,
// their CV and interview scorecards. Every change of stage leaves one row of
// history; the row is kept when the details are later erased, so an opening's
// counts stay true.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/attachments/attachment_store.hpp"
#include "db/books/company/books_today.hpp"
#include "db/hr/recruitment/recruitment.hpp"
#include "db/hr/recruitment/recruitment_steps.hpp"
#include "db/hr_links/date_room.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditHrCandidateSaved{"hr.candidate.saved", FieldClass::General};
const AuditAction kAuditHrCandidateCvAttached{"hr.candidate.cv_attached", FieldClass::General};
const AuditAction kAuditHrCandidateMoved{"hr.candidate.moved", FieldClass::General};
const AuditAction kAuditHrCandidateScored{"hr.candidate.scored", FieldClass::General};

// Types are compared as whole strings, so "text/plain; charset=utf-8" would not match.
constexpr std::array<std::string_view, 6> kCvTypes{
    "application/pdf",
    "application/msword",
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
    "image/jpeg",
    "image/png",
    "text/plain"};
// These limits count bytes, not characters: a letter outside ASCII takes two or more.
constexpr std::size_t kEmailBytes = 254;
constexpr std::size_t kPhoneBytes = 32;
constexpr std::size_t kMostScores = 20;

// Decodes whole code points instead of testing bytes, so that white space outside ASCII, such as a
// no-break space, is found too. The position moves by the decoded length to stay on character
// boundaries.
bool has_white_space(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const core::DecodedChar c = core::decode_utf8(text, pos);
    if (core::is_unicode_white_space(c.code_point)) return true;
    pos += c.length_bytes;
  }
  return false;
}

bool is_phone_text(std::string_view phone) {
  return std::ranges::all_of(phone, [](char c) {
    return is_ascii_digit(c) || c == ' ' || c == '+' || c == '-' || c == '(' || c == ')';
  });
}

// An absent value skips its check, as all three are optional. The caller trims first, which
// matters for the email: a trailing space would count as white space inside the address.
core::Status check_candidate_contact(const std::optional<std::string>& email,
                                     const std::optional<std::string>& phone,
                                     const std::optional<std::string>& source) {
  if (email && (email->size() > kEmailBytes || email->find('@') == std::string::npos ||
                has_white_space(*email))) {
    return std::unexpected(core::invalid_input("Check the email address"));
  }
  if (phone && (phone->size() > kPhoneBytes || !is_phone_text(*phone))) {
    return std::unexpected(core::invalid_input("Check the phone number"));
  }
  if (source) TAVORO_TRY(check_text_limit(*source, kRecruitmentNameBytes));
  return {};
}

// Used for each move except a rejection. Clearing the rejection columns matters when someone
// returns from rejected: a leftover retain_until would describe a rejection that no longer stands.
// Like reject, it relies on the caller's transaction to keep the row and its history together.
core::Status set_stage(BooksContext& books, std::string_view id, std::string_view stage,
                       std::string_view today) {
  TAVORO_TRY(sql_execute(
      books.connection,
      "UPDATE candidates SET stage=?,stage_on=?,rejection_reason=NULL,rejected_on=NULL,"
      "retain_until=NULL WHERE id=?",
      {SqlValue(std::string(stage)), SqlValue(std::string(today)), SqlValue(std::string(id))}));
  return record_candidate_stage_move(books, id, stage, today);
}

core::Status reject(BooksContext& books, std::string_view id, std::string_view reason,
                    std::string_view today) {
  // The date is worked out from today's setting and stored with the candidate, so a later change
  // of the setting doesn't move it.
  const std::string keep_until = TAVORO_TRY(rejection_retain_until(books, today));
  TAVORO_TRY(
      sql_execute(books.connection,
                  "UPDATE candidates SET stage='rejected',stage_on=?,rejection_reason=?,"
                  "rejected_on=?,retain_until=? WHERE id=?",
                  {SqlValue(std::string(today)), SqlValue(recruitment_trimmed(reason)),
                   SqlValue(std::string(today)), SqlValue(keep_until), SqlValue(std::string(id))}));
  // A rejected candidate must not keep an offer that is still in play, so drafts, sent offers and
  // accepted ones are withdrawn. Offers with another status keep it.
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE job_offers SET status='withdrawn' WHERE candidate_id=? AND "
                         "status IN ('draft','sent','accepted')",
                         {SqlValue(std::string(id))}));
  return record_candidate_stage_move(books, id, "rejected", today);
}

// The live candidate that may still change: not hired.
core::Result<Candidate> changeable_candidate(BooksContext& books, std::string_view id,
                                             std::string_view hired_message) {
  Candidate candidate = TAVORO_TRY(read_live_candidate(books, id));
  if (candidate.stage == "hired") return std::unexpected(core::invalid_input(hired_message));
  return candidate;
}

// Takes 1 to 20 criteria, each with a name and a score from 1 to 5. The first bad entry ends the
// check, so its message is the one returned.
core::Status check_scores(const std::vector<CriterionScore>& scores) {
  if (scores.empty() || scores.size() > kMostScores) {
    return std::unexpected(core::invalid_input("Score 1 to 20 criteria"));
  }
  for (const CriterionScore& score : scores) {
    TAVORO_TRY(check_required_text(score.criterion, kRecruitmentNameBytes, "Name each criterion"));
    if (score.score < 1 || score.score > 5) {
      return std::unexpected(core::invalid_input("Scores run from 1 to 5"));
    }
  }
  return {};
}

}  // namespace

// The one place that adds stage history, shared with the erasing code. It doesn't check that the
// stage really changed, so callers must call it only for a real move, inside the transaction that
// updates the candidate.
core::Status record_candidate_stage_move(BooksContext& books, std::string_view candidate_id,
                                         std::string_view stage, std::string_view on_date) {
  const core::Actor actor = current_actor(books);
  const std::string id = TAVORO_TRY(new_id(books));
  const std::string now = TAVORO_TRY(clock_now_text(books));
  // Keeps two times: on_date is the day of the move as the caller gives it, created_at the clock's
  // time of writing. The actor's name is stored beside the id, so the history can be read without
  // looking the member up.
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO candidate_stage_moves(id,candidate_id,stage,on_date,actor_id,"
      "actor_name,created_at) VALUES(?,?,?,?,?,?,?)",
      {SqlValue(id), SqlValue(std::string(candidate_id)), SqlValue(std::string(stage)),
       SqlValue(std::string(on_date)), SqlValue(actor.id), SqlValue(actor.name), SqlValue(now)}));
  return {};
}

// Adds a candidate when the input has no id and edits one when it has. The text checks run first,
// so bad input is refused before any row is read.
core::Result<Candidate> save_candidate(BooksContext& books, const CandidateInput& input) {
  return write_transaction_returning<
      Candidate>(books, [&](BooksContext& inner) -> core::Result<Candidate> {
    TAVORO_TRY(
        check_required_text(input.name, kRecruitmentNameBytes, "Enter the candidate's name"));
    TAVORO_TRY(check_text_limit(input.notes, kRecruitmentLongTextBytes));
    const std::optional<std::string> email = trim_optional_text(input.email);
    const std::optional<std::string> phone = trim_optional_text(input.phone);
    const std::optional<std::string> source = trim_optional_text(input.source);
    TAVORO_TRY(check_candidate_contact(email, phone, source));
    // Loaded for edits as well, but only a new candidate needs the opening to be open; those
    // already in it can still be edited after its status changes.
    const JobOpening opening = TAVORO_TRY(load_opening(inner, input.opening_id));
    std::string id;
    if (input.id) {
      const Candidate stored = TAVORO_TRY(read_live_candidate(inner, *input.id));
      // Moving someone to another opening would change the counts of both. The update below leaves
      // opening_id out as well, so this check turns a silent no-change into an error.
      if (stored.input.opening_id != input.opening_id) {
        return std::unexpected(core::invalid_input("A candidate stays with their opening"));
      }
      id = *input.id;
    } else {
      if (opening.status != "open") {
        return std::unexpected(
            core::invalid_input("Add candidates once the opening is approved and open"));
      }
      id = TAVORO_TRY(new_id(inner));
    }
    const std::string today = TAVORO_TRY(books_today(inner));
    const std::string now = TAVORO_TRY(clock_now_text(inner));
    // One statement serves both cases. The insert supplies stage 'applied' and today's date, but
    // on conflict only the five contact and note fields are updated. Editing a candidate at the
    // interview stage therefore leaves the stage, its date, the creator and the creation time as
    // they were.
    TAVORO_TRY(sql_execute(
        inner.connection,
        "INSERT INTO candidates(id,opening_id,name,email,phone,source,notes,stage,stage_on,"
        "created_by,created_at) VALUES(?,?,?,?,?,?,?,'applied',?,?,?) ON CONFLICT(id) DO UPDATE "
        "SET name=excluded.name,email=excluded.email,phone=excluded.phone,"
        "source=excluded.source,notes=excluded.notes",
        {SqlValue(id), SqlValue(input.opening_id), SqlValue(recruitment_trimmed(input.name)),
         sql_optional_text(email), sql_optional_text(phone), sql_optional_text(source),
         SqlValue(recruitment_trimmed(input.notes)), SqlValue(today),
         SqlValue(current_actor(inner).id), SqlValue(now)}));
    // Only a new candidate enters the pipeline here, so an edit adds no history.
    if (!input.id) TAVORO_TRY(record_candidate_stage_move(inner, id, "applied", today));
    TAVORO_TRY(write_audit_log(inner, kAuditHrCandidateSaved,
                               core::Json{{"candidateId", id}, {"openingId", input.opening_id}}));
    return load_candidate_view(inner, id);
  });
}

core::Result<Candidate> attach_candidate_cv(BooksContext& books, const CandidateCvInput& input) {
  return write_transaction_returning<Candidate>(
      books, [&](BooksContext& inner) -> core::Result<Candidate> {
        // Called for its checks alone; the candidate it returns isn't used.
        TAVORO_TRY(changeable_candidate(
            inner, input.candidate_id,
            "This person is an employee now. Add files to their employee record."));
        TAVORO_TRY(check_required_text(input.name, kCvNameBytes, "Name the file"));
        // A file of exactly the limit passes; one byte more is refused.
        if (input.bytes.size() > kMostCvBytes) {
          return std::unexpected(core::invalid_input("A CV can be at most 1.5 MB"));
        }
        if (std::ranges::find(kCvTypes, input.mime) == kCvTypes.end()) {
          return std::unexpected(
              core::invalid_input("Attach a PDF, Word document, photo or text file"));
        }
        const RowMap row = TAVORO_TRY(load_candidate_row(inner, input.candidate_id));
        // Has to be read before the update, which overwrites the only reference to the old file.
        // It is empty for a first CV.
        const std::optional<std::string> previous = TAVORO_TRY(row_text(row, "cv_attachment_id"));
        // The order matters: the new file is stored, the candidate is pointed at it, and only then
        // is the old one deleted. The row thus never names a file that is already gone.
        const std::string attachment = TAVORO_TRY(store_attachment(
            inner,
            NewAttachment{.bytes = input.bytes, .mime = input.mime, .entry_id = std::nullopt},
            AttachmentScope::Hr));
        TAVORO_TRY(sql_execute(inner.connection,
                               "UPDATE candidates SET cv_attachment_id=?,cv_name=? WHERE id=?",
                               {SqlValue(attachment), SqlValue(recruitment_trimmed(input.name)),
                                SqlValue(input.candidate_id)}));
        if (previous) {
          // Unlike the erasing code, this doesn't look for an employee document using the file. It
          // relies on the hired check at the top, because it is a hire that files the CV with the
          // employee.
          TAVORO_TRY(sql_execute(inner.connection, "DELETE FROM attachments WHERE id=?",
                                 {SqlValue(*previous)}));
        }
        TAVORO_TRY(write_audit_log(inner, kAuditHrCandidateCvAttached,
                                   core::Json{{"candidateId", input.candidate_id}}));
        return load_candidate_view(inner, input.candidate_id);
      });
}

// Moves go both ways between the stages allowed here, and a rejected candidate can come back. The
// checks run from the candidate's present stage to the requested one and then to the note, all
// ahead of the first write.
core::Result<Candidate> move_candidate(BooksContext& books, const CandidateMove& move) {
  return write_transaction_returning<Candidate>(
      books, [&](BooksContext& inner) -> core::Result<Candidate> {
        Candidate candidate = TAVORO_TRY(read_live_candidate(inner, move.id));
        TAVORO_TRY(check_text_limit(move.note, kRecruitmentNoteBytes));
        if (candidate.stage == "hired") {
          return std::unexpected(core::invalid_input("This person is already hired"));
        }
        if (move.stage != "applied" && move.stage != "shortlisted" && move.stage != "interview" &&
            move.stage != "rejected") {
          return std::unexpected(core::invalid_input(
              "Move to applied, shortlisted, interview or rejected. Send the offer to reach the "
              "offer stage."));
        }
        // Tested before the same-stage shortcut, so rejecting an already rejected candidate
        // without a reason is an error, not a quiet success.
        if (move.stage == "rejected") {
          TAVORO_TRY(
              check_required_text(move.note, kRecruitmentNoteBytes, "Say why, for the record"));
        }
        // Asking for the present stage changes nothing: no history row, no audit entry. Rejecting
        // someone a second time thus doesn't restart the retention period or replace the reason.
        if (move.stage == candidate.stage) return candidate;
        const std::string today = TAVORO_TRY(books_today(inner));
        // Rejection has its own path because it stores the reason and retention date and withdraws
        // offers, while set_stage clears those columns.
        if (move.stage == "rejected") {
          TAVORO_TRY(reject(inner, move.id, move.note, today));
        } else {
          TAVORO_TRY(set_stage(inner, move.id, move.stage, today));
        }
        TAVORO_TRY(write_audit_log(inner, kAuditHrCandidateMoved,
                                   core::Json{{"candidateId", move.id}, {"stage", move.stage}}));
        return load_candidate_view(inner, move.id);
      });
}

// Stores a new scorecard or replaces one by id, and may move the candidate to the interview stage.
// The card, the move and the audit entry share one transaction.
core::Result<Candidate> save_scorecard(BooksContext& books, const ScorecardInput& input) {
  return write_transaction_returning<
      Candidate>(books, [&](BooksContext& inner) -> core::Result<Candidate> {
    const Candidate candidate = TAVORO_TRY(read_live_candidate(inner, input.candidate_id));
    if (candidate.stage == "hired" || candidate.stage == "rejected") {
      return std::unexpected(
          core::invalid_input("Scorecards are for candidates still in the running"));
    }
    TAVORO_TRY(
        check_required_text(input.interviewer, kRecruitmentNameBytes, "Name the interviewer"));
    TAVORO_TRY(check_text_limit(input.notes, kRecruitmentLongTextBytes));
    if (std::ranges::find(kRecommendationWords, input.recommendation) ==
        kRecommendationWords.end()) {
      return std::unexpected(core::invalid_input("Choose a recommendation"));
    }
    TAVORO_TRY(check_scores(input.scores));
    TAVORO_TRY(check_hr_date_room(input.interview_on));
    const std::string today = TAVORO_TRY(books_today(inner));
    // Dates are compared as text, which works because year, month and day come in that order with
    // fixed widths. An interview held today can be scored; with today 2024-03-05, one dated
    // 2024-03-06 is refused.
    if (input.interview_on > today) {
      return std::unexpected(core::invalid_input("Score an interview once it has happened"));
    }
    std::string id;
    if (input.id) {
      // The owner is checked because the upsert below matches on the scorecard id alone. Without
      // this, an id belonging to another candidate would have its content overwritten while
      // staying on that candidate.
      const SqlValue owner = TAVORO_TRY(
          query_scalar(inner.connection, "SELECT candidate_id FROM interview_scorecards WHERE id=?",
                       {SqlValue(*input.id)}));
      // No text value means no such row, so a caller can't create a scorecard under an id of their
      // own choosing.
      const auto* owner_id = std::get_if<std::string>(&owner);
      if (owner_id == nullptr) return std::unexpected(core::not_found("Scorecard not found"));
      if (*owner_id != input.candidate_id) {
        return std::unexpected(core::invalid_input("This scorecard belongs to someone else"));
      }
      id = *input.id;
    } else {
      id = TAVORO_TRY(new_id(inner));
    }
    const std::string now = TAVORO_TRY(clock_now_text(inner));
    const std::string scores =
        TAVORO_TRY(compact_json_text(serialize_recruitment_scores(input.scores)));
    // On conflict the candidate, the actor and the creation time are left out of the update, so an
    // edited card still shows who first saved it and when.
    TAVORO_TRY(sql_execute(
        inner.connection,
        "INSERT INTO interview_scorecards(id,candidate_id,interviewer,interview_on,scores_json,"
        "recommendation,notes,actor_id,created_at) VALUES(?,?,?,?,?,?,?,?,?) ON CONFLICT(id) DO "
        "UPDATE SET interviewer=excluded.interviewer,interview_on=excluded.interview_on,"
        "scores_json=excluded.scores_json,recommendation=excluded.recommendation,"
        "notes=excluded.notes",
        {SqlValue(id), SqlValue(input.candidate_id),
         SqlValue(recruitment_trimmed(input.interviewer)), SqlValue(input.interview_on),
         SqlValue(scores), SqlValue(input.recommendation),
         SqlValue(recruitment_trimmed(input.notes)), SqlValue(current_actor(inner).id),
         SqlValue(now)}));
    // A first score pulls an early candidate forward. Anyone already at interview or past it stays
    // put, so a late scorecard doesn't take a candidate back from the offer stage.
    if (candidate.stage == "applied" || candidate.stage == "shortlisted") {
      TAVORO_TRY(sql_execute(inner.connection,
                             "UPDATE candidates SET stage='interview',stage_on=? WHERE id=?",
                             {SqlValue(today), SqlValue(input.candidate_id)}));
      // The move is dated today, not on the day of the interview: an interview held on 1 March and
      // scored on 5 March counts as a move on 5 March.
      TAVORO_TRY(record_candidate_stage_move(inner, input.candidate_id, "interview", today));
    }
    TAVORO_TRY(
        write_audit_log(inner, kAuditHrCandidateScored,
                        core::Json{{"candidateId", input.candidate_id}, {"scorecardId", id}}));
    // Loaded again after the writes, because the candidate read at the start still has the old
    // stage.
    return load_candidate_view(inner, input.candidate_id);
  });
}

}  // namespace tavoro::db
