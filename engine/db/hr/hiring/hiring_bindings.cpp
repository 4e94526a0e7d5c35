/*
 * Connects the method names callers use to the offer and hiring commands. Each body reads its
 * input from the first argument, runs one command on the books and turns the result into JSON. A
 * bad argument returns its error before the command starts, so it changes nothing, not even
 * through the purge that the commands begin with. The bodies hold no hiring rules and check no
 * rights themselves; they pass on the command's own refusal.
 */
#include "db/hr/hiring/hiring_bindings.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/hr/hiring/hiring.hpp"

namespace tavoro::db {
namespace {

core::Result<core::Json> save_job_offer_body(BooksContext& books, std::string_view,
                                             std::span<const core::Json> args) {
  const JobOfferInput input = TAVORO_TRY(read_job_offer_input(argument_at(args, 0)));
  const Candidate candidate = TAVORO_TRY(save_job_offer(books, input));
  return serialize_candidate(candidate);
}

core::Result<core::Json> send_job_offer_body(BooksContext& books, std::string_view,
                                             std::span<const core::Json> args) {
  // The argument is a bare id, not an object, and a value that is not text, such as 7, is refused
  // here.
  const std::string id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  const Candidate candidate = TAVORO_TRY(send_job_offer(books, id));
  return serialize_candidate(candidate);
}

core::Result<core::Json> record_offer_response_body(BooksContext& books, std::string_view,
                                                    std::span<const core::Json> args) {
  const OfferResponse response = TAVORO_TRY(read_offer_response(argument_at(args, 0)));
  const Candidate candidate = TAVORO_TRY(record_offer_response(books, response));
  return serialize_candidate(candidate);
}

core::Result<core::Json> hire_candidate_body(BooksContext& books, std::string_view,
                                             std::span<const core::Json> args) {
  const HireCandidateInput input = TAVORO_TRY(read_hire_candidate_input(argument_at(args, 0)));
  const HireCandidateResult result = TAVORO_TRY(hire_candidate(books, input));
  return serialize_hire_candidate_result(result);
}

core::Result<core::Json> offer_letter_pdf_body(BooksContext& books, std::string_view,
                                               std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  const HrFile file = TAVORO_TRY(offer_letter_file(books, id));
  return serialize_hr_file(file);
}

}  // namespace

BindingTable hr_hiring_bindings() {
  // The array is static, so a table that refers to it stays valid after this function returns. A
  // new body can be reached by name only once it is listed here.
  static constexpr MethodBinding kBindings[] = {
      {"hireCandidate", hire_candidate_body},
      {"offerLetterPdf", offer_letter_pdf_body},
      {"recordOfferResponse", record_offer_response_body},
      {"saveJobOffer", save_job_offer_body},
      {"sendJobOffer", send_job_offer_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
