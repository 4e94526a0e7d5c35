// The arguments of the recruitment methods, each an object of its keys or the
// array of its values in order, read strictly.
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "db/books/attachments/attachment_commands.hpp"
#include "db/hr/recruitment/recruitment.hpp"
#include "db/hr/recruitment/recruitment_steps.hpp"
#include "db/payroll/employees/employee_input.hpp"

namespace tavoro::db {

// Turns the JSON argument of each recruitment method into its typed input record. A record_fields
// overload, picked by the RecordTag type, pairs each key with the member it fills and the reader
// that converts it; the read_ functions at the end only name the record they want. When the values
// come as an array, the order inside list_fields is what gives each one its place, so reordering
// or inserting a field changes what such callers send. No function here touches the database.
inline constexpr auto as_employment_kind = core::as_word<EmploymentKind, kContractKindWords>;

constexpr auto record_fields(core::RecordTag<RecruitmentQuery>) {
  using R = RecruitmentQuery;
  using core::member;
  // The three filters serve two lists: list_job_openings uses status alone, list_candidates uses
  // openingId and stage. A filter the chosen list does not use has no effect on it.
  return core::list_fields(member<&R::opening_id, core::as_text>("openingId"),
                           member<&R::stage, core::as_text>("stage"),
                           member<&R::status, core::as_text>("status"));
}

constexpr auto record_fields(core::RecordTag<JobOpeningInput>) {
  using R = JobOpeningInput;
  using core::member;
  using core::Presence;
  // Presence::Optional marks description and dims, plain members with no null state of their own.
  // The members that can be empty, id, salaryBudget and closingOn, carry no such mark. Keep the
  // two ideas apart when adding a field.
  return core::list_fields(
      member<&R::id, core::as_text>("id"), member<&R::title, core::as_text>("title"),
      member<&R::description, core::as_text>("description", Presence::Optional),
      member<&R::headcount, core::as_int<std::uint32_t>>("headcount"),
      member<&R::employment_type, as_employment_kind>("employmentType"),
      member<&R::salary_budget, core::as_amount>("salaryBudget"),
      member<&R::closing_on, core::as_date>("closingOn"),
      member<&R::dims, read_dims>("dims", Presence::Optional));
}

constexpr auto record_fields(core::RecordTag<CandidateInput>) {
  using R = CandidateInput;
  using core::member;
  using core::Presence;
  // These are the seven keys serialize_candidate_input writes back, in the same order. A key
  // renamed here must be renamed there too, or a reply's input no longer matches the argument.
  return core::list_fields(
      member<&R::id, core::as_text>("id"), member<&R::opening_id, core::as_text>("openingId"),
      member<&R::name, core::as_text>("name"), member<&R::email, core::as_text>("email"),
      member<&R::phone, core::as_text>("phone"), member<&R::source, core::as_text>("source"),
      member<&R::notes, core::as_text>("notes", Presence::Optional));
}

constexpr auto record_fields(core::RecordTag<CandidateCvInput>) {
  using R = CandidateCvInput;
  using core::member;
  // Nothing in this list refers to kCvNameBytes or kMostCvBytes; here the fields are only
  // converted, the content through as_file_bytes.
  return core::list_fields(member<&R::candidate_id, core::as_text>("candidateId"),
                           member<&R::name, core::as_text>("name"),
                           member<&R::mime, core::as_text>("mime"),
                           member<&R::bytes, as_file_bytes>("bytes"));
}

constexpr auto record_fields(core::RecordTag<CandidateMove>) {
  using R = CandidateMove;
  using core::member;
  // The stage is read as text, not through as_word as an employment kind is, so this list does not
  // itself turn away a word missing from kCandidateStageWords.
  return core::list_fields(member<&R::id, core::as_text>("id"),
                           member<&R::stage, core::as_text>("stage"),
                           member<&R::note, core::as_text>("note", core::Presence::Optional));
}

constexpr auto record_fields(core::RecordTag<CriterionScore>) {
  using R = CriterionScore;
  using core::member;
  // The uint8_t bounds a score to 0 to 255 and the list sets no narrower scale. The same two keys
  // are what serialize_scores writes into storage, so renaming either one makes stored scores
  // unreadable.
  return core::list_fields(member<&R::criterion, core::as_text>("criterion"),
                           member<&R::score, core::as_int<std::uint8_t>>("score"));
}

constexpr auto record_fields(core::RecordTag<ScorecardInput>) {
  using R = ScorecardInput;
  using core::member;
  // Each entry of scores is read through the CriterionScore fields above, so a score sent by a
  // caller and one read back from scores_json follow the same field list.
  return core::list_fields(
      member<&R::id, core::as_text>("id"), member<&R::candidate_id, core::as_text>("candidateId"),
      member<&R::interviewer, core::as_text>("interviewer"),
      member<&R::interview_on, core::as_date>("interviewOn"),
      member<&R::scores, core::as_list<core::as_record<CriterionScore>>>("scores"),
      member<&R::recommendation, core::as_text>("recommendation"),
      member<&R::notes, core::as_text>("notes", core::Presence::Optional));
}

constexpr auto record_fields(core::RecordTag<JobOfferInput>) {
  using R = JobOfferInput;
  using core::member;
  // The contract kind shares its word list with an opening's employmentType. The three dates are
  // converted one by one and not compared, so an endDate before the startDate gets through this
  // list.
  return core::list_fields(
      member<&R::candidate_id, core::as_text>("candidateId"),
      member<&R::start_date, core::as_date>("startDate"),
      member<&R::contract_kind, as_employment_kind>("contractKind"),
      member<&R::end_date, core::as_date>("endDate"),
      member<&R::probation_months, core::as_int<std::uint32_t>>("probationMonths"),
      member<&R::notice_days, core::as_int<std::uint32_t>>("noticeDays"),
      member<&R::salary, core::as_amount>("salary"),
      member<&R::respond_by, core::as_date>("respondBy"),
      member<&R::terms, core::as_text>("terms", core::Presence::Optional));
}

constexpr auto record_fields(core::RecordTag<OfferResponse>) {
  using R = OfferResponse;
  using core::member;
  // The answer is a plain boolean, so accepting and declining arrive through the same method and
  // the note can accompany either.
  return core::list_fields(member<&R::candidate_id, core::as_text>("candidateId"),
                           member<&R::accepted, core::as_bool>("accepted"),
                           member<&R::note, core::as_text>("note", core::Presence::Optional));
}

constexpr auto record_fields(core::RecordTag<HireCandidateInput>) {
  using R = HireCandidateInput;
  using core::member;
  // Only the two ids are taken. The start date, contract kind and salary are fields of the offer,
  // not arguments of the hire.
  return core::list_fields(member<&R::candidate_id, core::as_text>("candidateId"),
                           member<&R::checklist_template_id, core::as_text>("checklistTemplateId"));
}

constexpr auto record_fields(core::RecordTag<RecruitmentSettings>) {
  using R = RecruitmentSettings;
  // The single key is also the one serialize_recruitment_settings replies with, so a reply has the
  // shape of the argument.
  return core::list_fields(
      core::member<&R::retention_months, core::as_int<std::uint32_t>>("retentionMonths"));
}

// Reads one element of a stored scores array. It goes through read_record, where the argument
// readers below use read_checked_record; its caller stored_scores replaces whatever error comes
// back with a storage error.
core::Result<CriterionScore> read_stored_criterion_score(const core::Json& value) {
  return core::read_record<CriterionScore>(value);
}

core::Result<RecruitmentQuery> read_recruitment_query(const core::Json& argument) {
  // A null argument means no filters, so calling a list method without arguments is valid. This
  // test has to come first, as the line below expects a record.
  if (argument.is_null()) return RecruitmentQuery{};
  return core::read_checked_record<RecruitmentQuery>(argument);
}

// Unlike the query reader, this one and those below give null no meaning of their own: it goes to
// read_checked_record like any other value and is not turned into an empty record here.
core::Result<JobOpeningInput> read_job_opening_input(const core::Json& argument) {
  return core::read_checked_record<JobOpeningInput>(argument);
}

core::Result<CandidateInput> read_candidate_input(const core::Json& argument) {
  return core::read_checked_record<CandidateInput>(argument);
}

core::Result<CandidateCvInput> read_candidate_cv_input(const core::Json& argument) {
  return core::read_checked_record<CandidateCvInput>(argument);
}

core::Result<CandidateMove> read_candidate_move(const core::Json& argument) {
  return core::read_checked_record<CandidateMove>(argument);
}

core::Result<ScorecardInput> read_scorecard_input(const core::Json& argument) {
  return core::read_checked_record<ScorecardInput>(argument);
}

core::Result<JobOfferInput> read_job_offer_input(const core::Json& argument) {
  return core::read_checked_record<JobOfferInput>(argument);
}

core::Result<OfferResponse> read_offer_response(const core::Json& argument) {
  return core::read_checked_record<OfferResponse>(argument);
}

core::Result<HireCandidateInput> read_hire_candidate_input(const core::Json& argument) {
  return core::read_checked_record<HireCandidateInput>(argument);
}

core::Result<RecruitmentSettings> read_recruitment_settings(const core::Json& argument) {
  return core::read_checked_record<RecruitmentSettings>(argument);
}

}  // namespace tavoro::db
