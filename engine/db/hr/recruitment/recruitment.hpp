// Recruitment: job openings that pass through approval before anyone may apply,
// the candidates of each opening moving through the pipeline with their stage
// history and interview scorecards, at most one job offer per candidate, and
// how long a rejected candidate's personal details are kept. Erasing those
// details keeps the candidate's row and history, so an opening's pipeline
// counts stay true after the purge.
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dims.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"
#include "db/hr/documents/hr_file.hpp"
#include "db/hr/events/employee_events.hpp"

namespace tavoro::db {

// The seven kinds of employment an opening and an offer name are the contract
// kinds of the employee record.
using EmploymentKind = ContractKind;

enum class OpeningStatus : std::uint8_t { Draft, Pending, Open, Rejected, Closed, Filled };
inline constexpr std::array<std::string_view, 6> kOpeningStatusWords{
    "draft", "pending", "open", "rejected", "closed", "filled"};

// The pipeline, in the order it is always listed.
enum class CandidateStage : std::uint8_t {
  Applied,
  Shortlisted,
  Interview,
  Offer,
  Hired,
  Rejected
};
inline constexpr std::array<std::string_view, 6> kCandidateStageWords{
    "applied", "shortlisted", "interview", "offer", "hired", "rejected"};

inline constexpr std::array<std::string_view, 4> kRecommendationWords{"strong_yes", "yes", "no",
                                                                      "strong_no"};
inline constexpr std::array<std::string_view, 5> kOfferStatusWords{"draft", "sent", "accepted",
                                                                   "declined", "withdrawn"};

inline constexpr std::uint32_t kDefaultRetentionMonths = 6;
inline constexpr std::size_t kMostCandidatesListed = 2000;
inline constexpr std::size_t kMostCandidatesPurged = 500;
inline constexpr std::string_view kDeletedCandidateName = "Deleted candidate";

// ---- records -----------------------------------------------------------------------

struct JobOpeningInput {
  std::optional<std::string> id{};
  std::string title{};
  std::string description{};
  std::uint32_t headcount = 0;
  EmploymentKind employment_type = EmploymentKind::Permanent;
  std::optional<core::Amount> salary_budget{};  // monthly, for each place
  std::optional<std::string> closing_on{};
  core::Dims dims{};

  bool operator==(const JobOpeningInput&) const = default;
};

struct StageCount {
  std::string stage{};
  std::uint32_t count = 0;

  bool operator==(const StageCount&) const = default;
};

struct JobOpening {
  std::string id{};
  JobOpeningInput input{};
  std::string status{};
  std::optional<std::string> requester_id{};
  std::string close_note{};
  std::vector<StageCount> pipeline{};  // six entries once read with its pipeline
  std::uint32_t hired = 0;
  std::string created_at{};

  bool operator==(const JobOpening&) const = default;
};

struct CandidateInput {
  std::optional<std::string> id{};
  std::string opening_id{};
  std::string name{};
  std::optional<std::string> email{};
  std::optional<std::string> phone{};
  std::optional<std::string> source{};
  std::string notes{};

  bool operator==(const CandidateInput&) const = default;
};

struct CriterionScore {
  std::string criterion{};
  std::uint32_t score = 0;  // 1 to 5 once saved

  bool operator==(const CriterionScore&) const = default;
};

struct ScorecardInput {
  std::optional<std::string> id{};
  std::string candidate_id{};
  std::string interviewer{};
  std::string interview_on{};
  std::vector<CriterionScore> scores{};
  std::string recommendation{};
  std::string notes{};

  bool operator==(const ScorecardInput&) const = default;
};

struct Scorecard {
  std::string id{};
  ScorecardInput input{};
  std::uint32_t average_tenths = 0;  // of its own scores; 0 with none
  std::string created_at{};

  bool operator==(const Scorecard&) const = default;
};

struct StageMove {
  std::string stage{};
  std::string on_date{};
  std::string actor_name{};

  bool operator==(const StageMove&) const = default;
};

struct JobOffer {
  std::string candidate_id{};
  std::string start_date{};
  EmploymentKind contract_kind = EmploymentKind::Permanent;
  std::optional<std::string> end_date{};
  std::optional<std::uint32_t> probation_months{};
  std::optional<std::uint32_t> notice_days{};
  std::optional<core::Amount> salary{};  // absent only for a caller without payroll.view
  std::optional<std::string> respond_by{};
  std::string terms{};
  std::string status{};
  std::optional<std::string> sent_on{};
  std::optional<std::string> responded_on{};

  bool operator==(const JobOffer&) const = default;
};

struct Candidate {
  std::string id{};
  CandidateInput input{};
  std::string stage{};
  std::string stage_on{};
  std::optional<std::string> rejection_reason{};
  std::optional<std::string> rejected_on{};
  std::optional<std::string> retain_until{};
  std::optional<std::string> cv_name{};
  std::optional<std::string> employee_id{};
  std::optional<std::string> deleted_on{};  // the day the details were erased
  std::optional<std::uint32_t> average_tenths{};
  std::optional<JobOffer> offer{};
  std::vector<Scorecard> scorecards{};  // empty in lists
  std::vector<StageMove> history{};     // empty in lists
  std::string created_at{};

  bool operator==(const Candidate&) const = default;
};

// ---- inputs ------------------------------------------------------------------------

struct RecruitmentQuery {
  std::optional<std::string> opening_id{};
  std::optional<std::string> stage{};
  std::optional<std::string> status{};

  bool operator==(const RecruitmentQuery&) const = default;
};

struct CandidateCvInput {
  std::string candidate_id{};
  std::string name{};
  std::string mime{};
  std::vector<std::uint8_t> bytes{};
};

struct CandidateMove {
  std::string id{};
  std::string stage{};
  std::string note{};
};

struct JobOfferInput {
  std::string candidate_id{};
  std::string start_date{};
  EmploymentKind contract_kind = EmploymentKind::Permanent;
  std::optional<std::string> end_date{};
  std::optional<std::uint32_t> probation_months{};
  std::optional<std::uint32_t> notice_days{};
  core::Amount salary = 0;
  std::optional<std::string> respond_by{};
  std::string terms{};
};

struct OfferResponse {
  std::string candidate_id{};
  bool accepted = false;
  std::string note{};
};

struct HireCandidateInput {
  std::string candidate_id{};
  std::optional<std::string> checklist_template_id{};
};

struct RecruitmentSettings {
  std::uint32_t retention_months = kDefaultRetentionMonths;

  bool operator==(const RecruitmentSettings&) const = default;
};

// Each reader takes the object of the record's keys or the array of its values
// in order, after the shared input check (whose error comes back unchanged);
// every other refusal is the standard fields error.
// Null is the query with no filter.
core::Result<RecruitmentQuery> read_recruitment_query(const core::Json& argument);
core::Result<JobOpeningInput> read_job_opening_input(const core::Json& argument);
core::Result<CandidateInput> read_candidate_input(const core::Json& argument);
core::Result<CandidateCvInput> read_candidate_cv_input(const core::Json& argument);
core::Result<CandidateMove> read_candidate_move(const core::Json& argument);
core::Result<ScorecardInput> read_scorecard_input(const core::Json& argument);
core::Result<JobOfferInput> read_job_offer_input(const core::Json& argument);
core::Result<OfferResponse> read_offer_response(const core::Json& argument);
core::Result<HireCandidateInput> read_hire_candidate_input(const core::Json& argument);
core::Result<RecruitmentSettings> read_recruitment_settings(const core::Json& argument);

// ---- reads -------------------------------------------------------------------------

// Ten times the mean, rounded half up; 0 for no scores.
std::uint32_t average_tenths(const std::vector<CriterionScore>& scores);

// Whether the caller sees pay (the budget, the offer's salary).
bool recruitment_pay_visible(const BooksContext& books);

// The opening of one row, with an empty pipeline; every stored value checked.
core::Result<JobOpening> read_opening_row(const RowMap& row);
// The six stage counts, the hired count and the budget hidden without pay rights.
core::Result<JobOpening> add_opening_pipeline(BooksContext& books, JobOpening opening);
// NOT_FOUND "Opening not found"; without its pipeline.
core::Result<JobOpening> load_opening(BooksContext& books, std::string_view id);
core::Result<JobOpening> load_opening_view(BooksContext& books, std::string_view id);
core::Result<std::vector<JobOpening>> openings_from_rows(BooksContext& books,
                                                         const std::vector<RowMap>& rows);
// Open ones first, then pending, draft, rejected, the rest; newest first within.
core::Result<std::vector<JobOpening>> list_job_openings(BooksContext& books,
                                                        const RecruitmentQuery& query);

// NOT_FOUND "Candidate not found".
core::Result<RowMap> load_candidate_row(BooksContext& books, std::string_view id);
// With detail the scorecards and history too; a list entry has neither.
core::Result<Candidate> load_candidate(BooksContext& books, const RowMap& row, bool detail);
core::Result<Candidate> load_candidate_view(BooksContext& books, std::string_view id);
core::Result<std::vector<Candidate>> candidates_from_rows(BooksContext& books,
                                                          const std::vector<RowMap>& rows);
// Of the query's opening and stage, newest first, at most 2,000.
core::Result<std::vector<Candidate>> list_candidates(BooksContext& books,
                                                     const RecruitmentQuery& query);
// The full candidate; INVALID_INPUT "This candidate's details were deleted" once erased.
core::Result<Candidate> read_live_candidate(BooksContext& books, std::string_view id);

// The CV as a file, the viewing audited; "No CV attached", "File not found".
core::Result<HrFile> candidate_cv(BooksContext& books, std::string_view id);

// ---- writes shared with offers and hiring ------------------------------------------

// One row of the stage history by the current actor.
core::Status record_candidate_stage_move(BooksContext& books, std::string_view candidate_id,
                                         std::string_view stage, std::string_view on_date);

// 6 without a settings row.
core::Result<std::uint32_t> recruitment_retention_months(BooksContext& books);
// The day a candidate rejected on `date` keeps their details until.
core::Result<std::string> rejection_retain_until(BooksContext& books, std::string_view date);

// Erases the details of up to 500 rejected candidates whose keep-until day has
// passed, in one write; how many. Every write of recruitment runs it first.
core::Result<std::size_t> purge_expired_candidates(BooksContext& books);
// The erasure itself, inside the caller's write.
core::Status anonymise_candidate(BooksContext& books, std::string_view candidate_id,
                                 bool automatic);

// ---- serialization -----------------------------------------------------------------

core::Json serialize_job_opening(const JobOpening& opening);
core::Json serialize_job_openings(const std::vector<JobOpening>& openings);
core::Json serialize_job_offer(const JobOffer& offer);
core::Json serialize_candidate(const Candidate& candidate);
core::Json serialize_candidates(const std::vector<Candidate>& candidates);
core::Json serialize_recruitment_settings(const RecruitmentSettings& settings);

}  // namespace tavoro::db
