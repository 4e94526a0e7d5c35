// The records as the methods reply them: every key always present, null where
// there is no value, in the order the interface reads them.
#include <nlohmann/json.hpp>

#include "db/hr/recruitment/recruitment.hpp"

namespace tavoro::db {
namespace {

// Builds the JSON replies for openings, candidates, offers and settings. The small serializers
// write the nested parts, and the public ones below put them together into an object with a fixed
// set of keys. An empty optional becomes null instead of dropping its key, so a pay figure hidden
// by the read code looks the same as one that was never set. Scores use one shape both in replies
// and in storage.
template <class T>
core::Json or_null(const std::optional<T>& value) {
  if (!value) return nullptr;
  // The parentheses matter: with braces, the nlohmann constructor may take the value as an
  // initializer list and wrap it in a one-element array.
  return core::Json(*value);
}

// The keys and their order match the JobOpeningInput field list, so the two must change together.
// A null salaryBudget can mean no budget or a caller who may not see pay.
core::Json serialize_opening_input(const JobOpeningInput& input) {
  core::Json out = core::Json::object();
  out["id"] = or_null(input.id);
  out["title"] = input.title;
  out["description"] = input.description;
  out["headcount"] = input.headcount;
  out["employmentType"] = contract_kind_name(input.employment_type);
  out["salaryBudget"] = or_null(input.salary_budget);
  out["closingOn"] = or_null(input.closing_on);
  out["dims"] = core::serialize_dims(input.dims);
  return out;
}

core::Json serialize_candidate_input(const CandidateInput& input) {
  core::Json out = core::Json::object();
  out["id"] = or_null(input.id);
  out["openingId"] = input.opening_id;
  out["name"] = input.name;
  out["email"] = or_null(input.email);
  out["phone"] = or_null(input.phone);
  out["source"] = or_null(input.source);
  out["notes"] = input.notes;
  return out;
}

// Starting from Json::array() makes an empty list come out as [] and not null. That matters beyond
// replies: stored_scores refuses stored text that is not an array. The uint8_t score is written as
// a number, not as a character.
core::Json serialize_scores(const std::vector<CriterionScore>& scores) {
  core::Json out = core::Json::array();
  for (const CriterionScore& score : scores) {
    core::Json one = core::Json::object();
    one["criterion"] = score.criterion;
    one["score"] = score.score;
    out.push_back(std::move(one));
  }
  return out;
}

// The id appears twice, at the top and inside input, and read_scorecard_row sets both from the
// same column. averageTenths is an integer in tenths, so 37 stands for an average of 3.7.
core::Json serialize_scorecard(const Scorecard& card) {
  core::Json input = core::Json::object();
  input["id"] = or_null(card.input.id);
  input["candidateId"] = card.input.candidate_id;
  input["interviewer"] = card.input.interviewer;
  input["interviewOn"] = card.input.interview_on;
  input["scores"] = serialize_scores(card.input.scores);
  input["recommendation"] = card.input.recommendation;
  input["notes"] = card.input.notes;
  core::Json out = core::Json::object();
  out["id"] = card.id;
  out["input"] = std::move(input);
  out["averageTenths"] = card.average_tenths;
  out["createdAt"] = card.created_at;
  return out;
}

core::Json serialize_stage_move(const StageMove& move) {
  core::Json out = core::Json::object();
  out["stage"] = move.stage;
  out["onDate"] = move.on_date;
  out["actorName"] = move.actor_name;
  return out;
}

// Applies write to each record and keeps their order; no records give [] and not null. It takes
// lambdas and named serializers alike, which is how lists nest inside objects.
template <class Record, class Write>
core::Json array_of(const std::vector<Record>& records, Write write) {
  core::Json out = core::Json::array();
  for (const Record& record : records) out.push_back(write(record));
  return out;
}

}  // namespace

// Gives the sources that include recruitment_steps.hpp access to the file-local serializer, so the
// stored and the replied form of scores cannot drift apart.
core::Json serialize_recruitment_scores(const std::vector<CriterionScore>& scores) {
  return serialize_scores(scores);
}

// Expects an opening that has passed through add_opening_pipeline. One straight from load_opening
// has no stage counts filled in and still holds its salary budget whoever the caller is.
core::Json serialize_job_opening(const JobOpening& opening) {
  core::Json out = core::Json::object();
  out["id"] = opening.id;
  out["input"] = serialize_opening_input(opening.input);
  out["status"] = opening.status;
  out["requesterId"] = or_null(opening.requester_id);
  out["closeNote"] = opening.close_note;
  out["pipeline"] = array_of(opening.pipeline, [](const StageCount& count) {
    core::Json one = core::Json::object();
    one["stage"] = count.stage;
    one["count"] = count.count;
    return one;
  });
  out["hired"] = opening.hired;
  out["createdAt"] = opening.created_at;
  return out;
}

core::Json serialize_job_openings(const std::vector<JobOpening>& openings) {
  return array_of(openings, serialize_job_opening);
}

// No permission is checked here: salary is null only because read_offer_row left it empty, so an
// offer must be read with the right pay_visible before it gets this far.
core::Json serialize_job_offer(const JobOffer& offer) {
  core::Json out = core::Json::object();
  out["candidateId"] = offer.candidate_id;
  out["startDate"] = offer.start_date;
  out["contractKind"] = contract_kind_name(offer.contract_kind);
  out["endDate"] = or_null(offer.end_date);
  out["probationMonths"] = or_null(offer.probation_months);
  out["noticeDays"] = or_null(offer.notice_days);
  out["salary"] = or_null(offer.salary);
  out["respondBy"] = or_null(offer.respond_by);
  out["terms"] = offer.terms;
  out["status"] = offer.status;
  out["sentOn"] = or_null(offer.sent_on);
  out["respondedOn"] = or_null(offer.responded_on);
  return out;
}

core::Json serialize_candidate(const Candidate& candidate) {
  core::Json out = core::Json::object();
  out["id"] = candidate.id;
  out["input"] = serialize_candidate_input(candidate.input);
  out["stage"] = candidate.stage;
  out["stageOn"] = candidate.stage_on;
  out["rejectionReason"] = or_null(candidate.rejection_reason);
  out["rejectedOn"] = or_null(candidate.rejected_on);
  out["retainUntil"] = or_null(candidate.retain_until);
  out["cvName"] = or_null(candidate.cv_name);
  out["employeeId"] = or_null(candidate.employee_id);
  out["deletedOn"] = or_null(candidate.deleted_on);
  out["averageTenths"] = or_null(candidate.average_tenths);
  // Both arms of the conditional need one type, hence the explicit Json around nullptr. An absent
  // offer is a null, not an object of nulls.
  out["offer"] = candidate.offer ? serialize_job_offer(*candidate.offer) : core::Json(nullptr);
  // Candidates loaded for a list come with no scorecards or history, so [] here does not prove
  // there are none. A non-null averageTenths shows that scorecards exist.
  out["scorecards"] = array_of(candidate.scorecards, serialize_scorecard);
  out["history"] = array_of(candidate.history, serialize_stage_move);
  out["createdAt"] = candidate.created_at;
  return out;
}

core::Json serialize_candidates(const std::vector<Candidate>& candidates) {
  return array_of(candidates, serialize_candidate);
}

core::Json serialize_recruitment_settings(const RecruitmentSettings& settings) {
  // The inner braces hold a string and a value, which nlohmann reads as one key and its value; the
  // result is an object, not an array.
  return core::Json{{"retentionMonths", settings.retention_months}};
}

}  // namespace tavoro::db
