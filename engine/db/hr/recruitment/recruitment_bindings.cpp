#include "db/hr/recruitment/recruitment_bindings.hpp"

#include <nlohmann/json.hpp>

#include <vector>

#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/hr/leave_requests/leave_requests.hpp"
#include "db/hr/recruitment/recruitment.hpp"
#include "db/hr/recruitment/recruitment_steps.hpp"
#include "db/sales/recurring/recurring_invoices.hpp"

namespace tavoro::db {
namespace {

// The opening's id and the closing note, both required.
core::Result<HrAction> read_close_action(const core::Json& argument) {
  HrAction action = TAVORO_TRY(read_hr_action(argument));
  if (!action.note) return std::unexpected(core::fields_error());
  return action;
}

core::Result<JobOpening> close_opening_of(BooksContext& books, const HrAction& action) {
  return close_job_opening(books, action.id, *action.note);
}

// Reads run with no purge: a look at the pipeline never changes it.
template <auto Read, auto Act, auto Reply>
core::Result<core::Json> read_body(BooksContext& books, std::string_view,
                                   std::span<const core::Json> args) {
  const auto input = TAVORO_TRY(Read(argument_at(args, 0)));
  const auto record = TAVORO_TRY(Act(books, input));
  return Reply(record);
}

// Every write first erases the details whose keep-until day has passed, in a
// write of its own that stays even when the method's own checks then refuse.
template <auto Read, auto Act, auto Reply>
core::Result<core::Json> write_body(BooksContext& books, std::string_view,
                                    std::span<const core::Json> args) {
  const auto input = TAVORO_TRY(Read(argument_at(args, 0)));
  TAVORO_TRY(purge_expired_candidates(books));
  const auto record = TAVORO_TRY(Act(books, input));
  return Reply(record);
}

core::Result<core::Json> recruitment_settings_body(BooksContext& books, std::string_view,
                                                   std::span<const core::Json>) {
  RecruitmentSettings settings;
  settings.retention_months = TAVORO_TRY(recruitment_retention_months(books));
  return serialize_recruitment_settings(settings);
}

// The settings are saved without a purge: the new period is for rejections
// from now on.
core::Result<core::Json> save_settings_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  const RecruitmentSettings input = TAVORO_TRY(read_recruitment_settings(argument_at(args, 0)));
  const RecruitmentSettings stored = TAVORO_TRY(save_recruitment_settings(books, input));
  return serialize_recruitment_settings(stored);
}

// The day's scheduled work starts with the purge; a purge that fails waits for
// the next write or the next day rather than stopping the day's invoices.
core::Status purge_candidates_daily(BooksContext& books, std::string_view) {
  (void)purge_expired_candidates(books);
  return {};
}

}  // namespace

BindingTable hr_recruitment_bindings() {
  register_job_opening_approval_hook();
  install_daily_job(purge_candidates_daily);
  static constexpr MethodBinding kBindings[] = {
      {"jobOpenings", read_body<read_recruitment_query, list_job_openings, serialize_job_openings>},
      {"getJobOpening", read_body<require_text_value, load_opening_view, serialize_job_opening>},
      {"candidates", read_body<read_recruitment_query, list_candidates, serialize_candidates>},
      {"getCandidate", read_body<require_text_value, load_candidate_view, serialize_candidate>},
      {"candidateCv", read_body<require_text_value, candidate_cv, serialize_hr_file>},
      {"recruitmentSettings", recruitment_settings_body},
      {"saveJobOpening",
       write_body<read_job_opening_input, save_job_opening, serialize_job_opening>},
      {"submitJobOpening",
       write_body<require_text_value, submit_job_opening, serialize_job_opening>},
      {"closeJobOpening", write_body<read_close_action, close_opening_of, serialize_job_opening>},
      {"saveCandidate", write_body<read_candidate_input, save_candidate, serialize_candidate>},
      {"attachCandidateCv",
       write_body<read_candidate_cv_input, attach_candidate_cv, serialize_candidate>},
      {"moveCandidate", write_body<read_candidate_move, move_candidate, serialize_candidate>},
      {"deleteCandidateData",
       write_body<require_text_value, delete_candidate_data, serialize_candidate>},
      {"saveScorecard", write_body<read_scorecard_input, save_scorecard, serialize_candidate>},
      {"saveRecruitmentSettings", save_settings_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
