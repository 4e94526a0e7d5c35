// What the recruitment sources share: the text limits, the run of one step in
// its write transaction, the stored score reader and the write steps the
// commands call once their checks have passed.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/result.hpp"
#include "db/base/books_context.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/hr/recruitment/recruitment.hpp"

namespace tavoro::db {

inline constexpr std::size_t kRecruitmentNameBytes = 120;
inline constexpr std::size_t kRecruitmentLongTextBytes = 4000;
inline constexpr std::size_t kRecruitmentNoteBytes = 1000;
inline constexpr std::size_t kCvNameBytes = 200;
inline constexpr std::size_t kMostCvBytes = 1'572'864;

inline std::string recruitment_trimmed(std::string_view text) {
  return std::string(trim_white_space(text));
}

// A score as stored: the object or the two values, the score 0 to 255.
core::Result<CriterionScore> read_stored_criterion_score(const core::Json& value);
// The scores as stored: an array of {criterion, score}.
core::Json serialize_recruitment_scores(const std::vector<CriterionScore>& scores);

// ---- openings --------------------------------------------------------------------

core::Result<JobOpening> save_job_opening(BooksContext& books, const JobOpeningInput& input);
core::Result<JobOpening> submit_job_opening(BooksContext& books, std::string_view id);
core::Result<JobOpening> close_job_opening(BooksContext& books, std::string_view id,
                                           std::string_view note);
// The kind job_opening's describe and decision pair.
void register_job_opening_approval_hook();

// ---- candidates ------------------------------------------------------------------

core::Result<Candidate> save_candidate(BooksContext& books, const CandidateInput& input);
core::Result<Candidate> attach_candidate_cv(BooksContext& books, const CandidateCvInput& input);
core::Result<Candidate> move_candidate(BooksContext& books, const CandidateMove& move);
core::Result<Candidate> save_scorecard(BooksContext& books, const ScorecardInput& input);
core::Result<Candidate> delete_candidate_data(BooksContext& books, std::string_view id);

// ---- settings --------------------------------------------------------------------

core::Result<RecruitmentSettings> save_recruitment_settings(BooksContext& books,
                                                            const RecruitmentSettings& settings);

}  // namespace tavoro::db
