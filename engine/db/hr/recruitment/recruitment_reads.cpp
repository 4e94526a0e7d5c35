// Reading openings and candidates back: every stored value is checked again as
// it is read, pay is hidden from callers without payroll.view, and a list
// entry carries the offer and score average but not the scorecards or history.
#include <nlohmann/json.hpp>

#include <limits>
#include <variant>

#include "core/amount_text.hpp"
#include "core/identifier.hpp"
#include "core/result.hpp"
#include "db/base/audit.hpp"
#include "db/base/write_transaction.hpp"
#include "db/hr/recruitment/recruitment.hpp"
#include "db/hr/recruitment/recruitment_steps.hpp"
#include "db/hr_links/hr_access.hpp"

namespace tavoro::db {
namespace {

// Turns rows of openings, candidates, offers, scorecards and stage moves into records. The row
// readers convert single rows, the load functions fetch one row or fail with not found, and the
// list functions run the same readers over many rows. An error from a TAVORO_TRY ends the whole
// call, so one unreadable row fails a list instead of being skipped. Pay is withheld in two
// places, read_offer_row for the salary and add_opening_pipeline for the budget. Reading a CV is
// the one read here that also writes, leaving this audit entry.
const AuditAction kAuditHrCandidateCvViewed{"hr.candidate.cv_viewed", FieldClass::General};

// Narrows a 64-bit column to 32 bits without wrapping: 4294967295 passes, while -1 and 4294967296
// give a storage error. A bare cast would turn -1 into 4294967295.
core::Result<std::uint32_t> recruitment_count(const RowMap& row, std::string_view column) {
  const std::int64_t value = TAVORO_TRY(row_int(row, column));
  if (value < 0 || value > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(core::storage_error());
  }
  return static_cast<std::uint32_t>(value);
}

// An optional count that holds no integer reads as absent.
core::Result<std::optional<std::uint32_t>> recruitment_optional_count(const RowMap& row,
                                                                      std::string_view column) {
  const auto found = row.find(column);
  // A missing column and a SQL NULL both end here, as neither holds an int64_t. Only the type is
  // tested; the range is left to the call below.
  if (found == row.end() || !std::holds_alternative<std::int64_t>(found->second)) {
    return std::nullopt;
  }
  // An integer out of range stays an error and does not become absent: a stored -1 fails the read,
  // a stored NULL does not.
  return recruitment_count(row, column);
}

// Both limits are themselves allowed. A value beyond them is reported as an invalid amount, not as
// the storage error the counts use.
core::Result<core::Amount> safe_money(std::int64_t value) {
  if (value < -core::kMaxSafeAmount || value > core::kMaxSafeAmount) {
    return std::unexpected(core::invalid_amount(core::kUnsafeAmount));
  }
  return value;
}

// A NULL dimension is normal and comes back empty; only an id that is present has to pass
// check_identifier.
core::Result<std::optional<std::string>> row_dimension(const RowMap& row, std::string_view column) {
  std::optional<std::string> id = TAVORO_TRY(row_text(row, column));
  if (id) TAVORO_TRY(core::check_identifier(*id));
  return id;
}

core::Result<std::vector<CriterionScore>> stored_scores(std::string_view text) {
  // The false turns off exceptions: text that does not parse yields a discarded value, which is
  // not an array, so the next line catches broken JSON and JSON of the wrong kind together.
  const core::Json parsed = core::Json::parse(text, nullptr, false);
  if (!parsed.is_array()) return std::unexpected(core::storage_error());
  std::vector<CriterionScore> scores;
  scores.reserve(parsed.size());
  for (const core::Json& item : parsed) {
    auto score = read_stored_criterion_score(item);
    // The reader's own error describes a bad argument, but this value came from the database, so
    // it is replaced by a storage error. One bad score rejects the whole list; dropping it would
    // quietly shift the average.
    if (!score) return std::unexpected(core::storage_error());
    scores.push_back(std::move(*score));
  }
  return scores;
}

core::Result<JobOffer> read_offer_row(const RowMap& row, bool pay_visible) {
  JobOffer offer;
  offer.candidate_id = TAVORO_TRY(row_string(row, "candidate_id"));
  offer.start_date = TAVORO_TRY(row_date(row, "start_date"));
  offer.contract_kind =
      TAVORO_TRY(row_word<EmploymentKind>(row, "contract_kind", kContractKindWords));
  offer.end_date = TAVORO_TRY(row_optional_date(row, "end_date"));
  offer.probation_months = TAVORO_TRY(recruitment_optional_count(row, "probation_months"));
  offer.notice_days = TAVORO_TRY(recruitment_optional_count(row, "notice_days"));
  // Without the permission the salary column is not even read, so the field stays empty and an
  // out-of-range salary cannot fail the read for such a caller.
  if (pay_visible) {
    const std::int64_t salary = TAVORO_TRY(row_int(row, "salary"));
    offer.salary = TAVORO_TRY(safe_money(salary));
  }
  offer.respond_by = TAVORO_TRY(row_optional_date(row, "respond_by"));
  offer.terms = TAVORO_TRY(row_string(row, "terms"));
  offer.status = TAVORO_TRY(row_string(row, "status"));
  offer.sent_on = TAVORO_TRY(row_optional_date(row, "sent_on"));
  offer.responded_on = TAVORO_TRY(row_optional_date(row, "responded_on"));
  return offer;
}

core::Result<Scorecard> read_scorecard_row(const RowMap& row) {
  Scorecard card;
  const std::string_view scores = TAVORO_TRY(row_str(row, "scores_json"));
  card.input.scores = TAVORO_TRY(stored_scores(scores));
  card.id = TAVORO_TRY(row_string(row, "id"));
  // Worked out from the scores just parsed, not taken from a column, so it always agrees with the
  // scores shown beside it.
  card.average_tenths = average_tenths(card.input.scores);
  card.input.id = card.id;
  card.input.candidate_id = TAVORO_TRY(row_string(row, "candidate_id"));
  card.input.interviewer = TAVORO_TRY(row_string(row, "interviewer"));
  card.input.interview_on = TAVORO_TRY(row_date(row, "interview_on"));
  card.input.recommendation = TAVORO_TRY(row_string(row, "recommendation"));
  card.input.notes = TAVORO_TRY(row_string(row, "notes"));
  card.created_at = TAVORO_TRY(row_string(row, "created_at"));
  return card;
}

core::Result<StageMove> read_stage_move_row(const RowMap& row) {
  StageMove move;
  move.stage = TAVORO_TRY(row_string(row, "stage"));
  move.on_date = TAVORO_TRY(row_date(row, "on_date"));
  move.actor_name = TAVORO_TRY(row_string(row, "actor_name"));
  return move;
}

}  // namespace

// Mean score in tenths, rounded half up using integers only: adding n before dividing by 2n adds
// one half. Scores 3, 4 and 4 have sum 11, and (220 + 3) / 6 gives 37, or 3.7. Scores 4, 4, 4 and
// 3 have sum 15, and (300 + 4) / 8 gives 38, as 3.75 rounds up. No scores give 0, which also
// avoids dividing by zero.
std::uint32_t average_tenths(const std::vector<CriterionScore>& scores) {
  if (scores.empty()) return 0;
  std::uint32_t sum = 0;
  for (const CriterionScore& score : scores) sum += score.score;
  const auto n = static_cast<std::uint32_t>(scores.size());
  return (20 * sum + n) / (2 * n);
}

// The single test for showing pay in this file, used for both offer salaries and opening budgets,
// so the two cannot follow different permissions.
bool recruitment_pay_visible(const BooksContext& books) {
  return hr_permission_held(books, "payroll.view");
}

// Fills the opening from its row alone. The budget is returned as stored whoever asks, and
// pipeline and hired are left for add_opening_pipeline.
core::Result<JobOpening> read_opening_row(const RowMap& row) {
  JobOpening opening;
  opening.id = TAVORO_TRY(row_string(row, "id"));
  JobOpeningInput& input = opening.input;
  input.id = opening.id;
  input.title = TAVORO_TRY(row_string(row, "title"));
  input.description = TAVORO_TRY(row_string(row, "description"));
  input.headcount = TAVORO_TRY(recruitment_count(row, "headcount"));
  input.employment_type =
      TAVORO_TRY(row_word<EmploymentKind>(row, "employment_type", kContractKindWords));
  const auto budget = row.find("salary_budget");
  // A budget that is NULL, or not an integer, leaves the field empty, while an integer outside the
  // safe range fails the read.
  if (budget != row.end() && std::holds_alternative<std::int64_t>(budget->second)) {
    input.salary_budget = TAVORO_TRY(safe_money(std::get<std::int64_t>(budget->second)));
  }
  input.closing_on = TAVORO_TRY(row_optional_date(row, "closing_on"));
  input.dims.branch = TAVORO_TRY(row_dimension(row, "branch_id"));
  input.dims.department = TAVORO_TRY(row_dimension(row, "department_id"));
  input.dims.project = TAVORO_TRY(row_dimension(row, "project_id"));
  opening.status = TAVORO_TRY(row_string(row, "status"));
  opening.requester_id = TAVORO_TRY(row_text(row, "requester_id"));
  opening.close_note = TAVORO_TRY(row_string(row, "close_note"));
  opening.created_at = TAVORO_TRY(row_string(row, "created_at"));
  return opening;
}

// Completes an opening for display: counts its candidates by stage, then withholds the budget if
// needed. The count has no condition on purged_at, so a candidate whose details were deleted still
// counts while the row keeps its opening and stage.
core::Result<JobOpening> add_opening_pipeline(BooksContext& books, JobOpening opening) {
  const std::vector<RowMap> rows = TAVORO_TRY(
      query_all_rows(books.connection,
                     "SELECT stage,COUNT(*) AS n FROM candidates WHERE opening_id=? GROUP BY stage",
                     {SqlValue(opening.id)}));
  // Makes a second pass over an opening that already has its counts replace them instead of
  // appending another set.
  opening.pipeline.clear();
  // The loop runs over the known stages, not the rows, because GROUP BY returns no row for a stage
  // without candidates. Every stage thus gets an entry, in a fixed order. A stored stage outside
  // the word list matches nothing and is left out of the counts.
  for (const std::string_view stage : kCandidateStageWords) {
    StageCount count{.stage = std::string(stage)};
    for (const RowMap& row : rows) {
      const std::optional<std::string> word = TAVORO_TRY(row_text(row, "stage"));
      if (word == stage) count.count = TAVORO_TRY(recruitment_count(row, "n"));
    }
    opening.pipeline.push_back(std::move(count));
  }
  // Uses the enum value as an index, so kCandidateStageWords must list the stages in the order of
  // CandidateStage. Reordering only one of them would report another stage's count as hired.
  opening.hired = opening.pipeline[static_cast<std::size_t>(CandidateStage::Hired)].count;
  // The budget is dropped only here, so an opening that skips this function must not go into a
  // reply unfiltered.
  if (!recruitment_pay_visible(books)) opening.input.salary_budget.reset();
  return opening;
}

// Gives the opening as stored, budget included and without stage counts. load_opening_view is the
// form meant for showing.
core::Result<JobOpening> load_opening(BooksContext& books, std::string_view id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT * FROM job_openings WHERE id=?", {SqlValue(std::string(id))}));
  if (!row) return std::unexpected(core::not_found("Opening not found"));
  return read_opening_row(*row);
}

core::Result<JobOpening> load_opening_view(BooksContext& books, std::string_view id) {
  JobOpening opening = TAVORO_TRY(load_opening(books, id));
  return add_opening_pipeline(books, std::move(opening));
}

core::Result<std::vector<JobOpening>> openings_from_rows(BooksContext& books,
                                                         const std::vector<RowMap>& rows) {
  std::vector<JobOpening> openings;
  openings.reserve(rows.size());
  for (const RowMap& row : rows) {
    JobOpening opening = TAVORO_TRY(read_opening_row(row));
    // Runs one more count query for each opening, so the cost of a list grows with its rows.
    opening = TAVORO_TRY(add_opening_pipeline(books, std::move(opening)));
    openings.push_back(std::move(opening));
  }
  return openings;
}

core::Result<std::vector<JobOpening>> list_job_openings(BooksContext& books,
                                                        const RecruitmentQuery& query) {
  const SqlValue status = sql_optional_text(query.status);
  // The status is bound twice, once for the NULL test that switches the filter off and once for
  // the comparison. Openings come by status, open first, then pending, draft, rejected and
  // whatever else, newest first within each; the id settles equal times so the order is stable. An
  // unknown status gives an empty list, not an error.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT * FROM job_openings WHERE (? IS NULL OR status=?) ORDER BY CASE status WHEN 'open' "
      "THEN 0 WHEN 'pending' THEN 1 WHEN 'draft' THEN 2 WHEN 'rejected' THEN 3 ELSE 4 END,"
      "created_at DESC,id",
      {status, status}));
  return openings_from_rows(books, rows);
}

// Returns the raw row, not a Candidate, because candidate_cv needs cv_attachment_id, which the
// record does not carry.
core::Result<RowMap> load_candidate_row(BooksContext& books, std::string_view id) {
  std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT * FROM candidates WHERE id=?", {SqlValue(std::string(id))}));
  if (!row) return std::unexpected(core::not_found("Candidate not found"));
  return std::move(*row);
}

// Builds a candidate from a row already fetched, adding the offer and scorecards by query. With
// detail it also fills the scorecards and the history; without it both stay empty, while the
// average is still worked out.
core::Result<Candidate> load_candidate(BooksContext& books, const RowMap& row, bool detail) {
  Candidate candidate;
  candidate.id = TAVORO_TRY(row_string(row, "id"));
  const bool pay_visible = recruitment_pay_visible(books);
  const SqlValue key(candidate.id);
  const std::optional<RowMap> offer = TAVORO_TRY(
      query_first_row(books.connection, "SELECT * FROM job_offers WHERE candidate_id=?", {key}));
  if (offer) candidate.offer = TAVORO_TRY(read_offer_row(*offer, pay_visible));
  // A list entry needs only the scores, for the average; the board of a large
  // opening reads thousands of them.
  const std::vector<RowMap> cards = TAVORO_TRY(
      query_all_rows(books.connection,
                     detail ? "SELECT * FROM interview_scorecards WHERE candidate_id=? ORDER BY "
                              "interview_on,created_at,id"
                            : "SELECT scores_json FROM interview_scorecards WHERE candidate_id=?",
                     {key}));
  // Scores of all scorecards are pooled, so each score weighs the same, not each card. A card of
  // 5, 5, 5, 5 and a card of a single 2 have sum 22 over 5 scores, giving 44, or 4.4; averaging
  // the two card averages would give 3.5.
  std::vector<CriterionScore> every_score;
  for (const RowMap& card_row : cards) {
    if (detail) {
      Scorecard card = TAVORO_TRY(read_scorecard_row(card_row));
      every_score.insert(every_score.end(), card.input.scores.begin(), card.input.scores.end());
      candidate.scorecards.push_back(std::move(card));
    } else {
      const std::string_view text = TAVORO_TRY(row_str(card_row, "scores_json"));
      const std::vector<CriterionScore> scores = TAVORO_TRY(stored_scores(text));
      every_score.insert(every_score.end(), scores.begin(), scores.end());
    }
  }
  // Tests for scorecards, not scores: a candidate with no scorecard keeps an empty average,
  // replied as null, while scorecards with empty score lists give 0.
  if (!cards.empty()) candidate.average_tenths = average_tenths(every_score);
  if (detail) {
    // Oldest move first by creation time, not by on_date, with the id settling ties.
    const std::vector<RowMap> moves = TAVORO_TRY(query_all_rows(
        books.connection,
        "SELECT stage,on_date,actor_name FROM candidate_stage_moves WHERE candidate_id=? "
        "ORDER BY created_at,id",
        {key}));
    for (const RowMap& move : moves) {
      StageMove read = TAVORO_TRY(read_stage_move_row(move));
      candidate.history.push_back(std::move(read));
    }
  }
  CandidateInput& input = candidate.input;
  input.id = candidate.id;
  input.opening_id = TAVORO_TRY(row_string(row, "opening_id"));
  input.name = TAVORO_TRY(row_string(row, "name"));
  input.email = TAVORO_TRY(row_text(row, "email"));
  input.phone = TAVORO_TRY(row_text(row, "phone"));
  input.source = TAVORO_TRY(row_text(row, "source"));
  input.notes = TAVORO_TRY(row_string(row, "notes"));
  candidate.stage = TAVORO_TRY(row_string(row, "stage"));
  candidate.stage_on = TAVORO_TRY(row_date(row, "stage_on"));
  candidate.rejection_reason = TAVORO_TRY(row_text(row, "rejection_reason"));
  candidate.rejected_on = TAVORO_TRY(row_optional_date(row, "rejected_on"));
  candidate.retain_until = TAVORO_TRY(row_optional_date(row, "retain_until"));
  candidate.cv_name = TAVORO_TRY(row_text(row, "cv_name"));
  candidate.employee_id = TAVORO_TRY(row_text(row, "employee_id"));
  const std::optional<std::string> purged = TAVORO_TRY(row_text(row, "purged_at"));
  // Keeps the first ten characters, the date part of an ISO timestamp. A shorter text is kept
  // whole, as substr only throws when the start lies past the end. A set value is what
  // read_live_candidate takes as deleted.
  if (purged) candidate.deleted_on = purged->substr(0, 10);
  candidate.created_at = TAVORO_TRY(row_string(row, "created_at"));
  return candidate;
}

core::Result<Candidate> load_candidate_view(BooksContext& books, std::string_view id) {
  const RowMap row = TAVORO_TRY(load_candidate_row(books, id));
  return load_candidate(books, row, true);
}

core::Result<std::vector<Candidate>> candidates_from_rows(BooksContext& books,
                                                          const std::vector<RowMap>& rows) {
  std::vector<Candidate> candidates;
  candidates.reserve(rows.size());
  for (const RowMap& row : rows) {
    // Passing false keeps a list entry light, yet each candidate still costs a query for the offer
    // and one for the scores.
    Candidate candidate = TAVORO_TRY(load_candidate(books, row, false));
    candidates.push_back(std::move(candidate));
  }
  return candidates;
}

core::Result<std::vector<Candidate>> list_candidates(BooksContext& books,
                                                     const RecruitmentQuery& query) {
  const SqlValue opening = sql_optional_text(query.opening_id);
  const SqlValue stage = sql_optional_text(query.stage);
  // Each filter is bound twice, for its NULL test and its comparison. The newest 2000 matches are
  // returned and older ones are left out without any sign in the result, so the length of this
  // list is not a reliable total.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT * FROM candidates WHERE (? IS NULL OR opening_id=?) AND (? IS NULL OR stage=?) "
      "ORDER BY created_at DESC,id LIMIT 2000",
      {opening, opening, stage, stage}));
  return candidates_from_rows(books, rows);
}

// For steps that need a candidate whose details still exist. Viewing goes through
// load_candidate_view instead, which returns a deleted candidate with deleted_on set.
core::Result<Candidate> read_live_candidate(BooksContext& books, std::string_view id) {
  Candidate candidate = TAVORO_TRY(load_candidate_view(books, id));
  if (candidate.deleted_on) {
    return std::unexpected(core::invalid_input("This candidate's details were deleted"));
  }
  return candidate;
}

core::Result<HrFile> candidate_cv(BooksContext& books, std::string_view id) {
  const RowMap row = TAVORO_TRY(load_candidate_row(books, id));
  const std::optional<std::string> attachment = TAVORO_TRY(row_text(row, "cv_attachment_id"));
  const std::optional<std::string> name = TAVORO_TRY(row_text(row, "cv_name"));
  // Both the attachment id and the name are needed to read the file, so a row holding only one of
  // them counts as having no CV.
  if (!attachment || !name) {
    return std::unexpected(core::not_found("No CV attached"));
  }
  TAVORO_TRY(core::check_identifier(*attachment));
  HrFile file = TAVORO_TRY(read_document_file(books, *attachment, *name));
  // The file is read first, so a failed read leaves no entry claiming it was viewed. The entry
  // must then be written before the file is returned: if the transaction fails, the caller gets
  // the error and not the CV. The entry names the candidate by id only.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) {
    return write_audit_log(inner, kAuditHrCandidateCvViewed,
                           core::Json{{"candidateId", std::string(id)}});
  }));
  return file;
}

}  // namespace tavoro::db
