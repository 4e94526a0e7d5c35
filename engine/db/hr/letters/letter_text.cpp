// The letter's wording, fixed once at issue, and its print made from that
// stored wording alone.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/base/text_util.hpp"
#include "db/hr/letters/employment_letters.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kLetterTitle = "Confirmation of employment";

std::string_view without_closing_stops(std::string_view text) {
  while (!text.empty() && text.back() == '.') text.remove_suffix(1);
  return text;
}

}  // namespace

std::vector<std::string> compose_letter_lines(const LetterFacts& facts) {
  const std::string_view addressee = trim_white_space(facts.addressee);
  const std::string_view purpose = trim_white_space(facts.purpose);
  std::string confirmation = "This confirms that " + facts.employee_name +
                             " has been employed by " + facts.company_name + " since " +
                             facts.service_from;
  if (facts.job_title) confirmation += " and works as " + *facts.job_title;
  confirmation += ".";
  std::vector<std::string> lines{
      "Date: " + facts.today,
      "",
      addressee.empty() ? std::string("To whom it may concern") : "To: " + std::string(addressee),
      "",
      std::move(confirmation),
  };
  if (facts.place_of_work) {
    lines.push_back("Their usual place of work is " + *facts.place_of_work + ".");
  }
  if (!purpose.empty()) {
    lines.push_back(
        "This letter was requested for: " + std::string(without_closing_stops(purpose)) + ".");
  }
  lines.insert(lines.end(),
               {"", "For " + facts.company_name, "", "Signature: " + std::string(20, '_')});
  return lines;
}

core::Result<HrFile> employment_letter_pdf(BooksContext& books, std::string_view id) {
  const SqlValue stored = TAVORO_TRY(query_scalar(
      books.connection, "SELECT lines_json FROM employment_letters WHERE id=? AND status='issued'",
      {SqlValue(std::string(id))}));
  const auto* text = std::get_if<std::string>(&stored);
  if (text == nullptr)
    return std::unexpected(core::invalid_input("This letter has not been issued"));
  const core::Json parsed = core::parse_json(*text);
  if (!parsed.is_array()) return std::unexpected(core::storage_error());
  std::vector<std::string> lines;
  lines.reserve(parsed.size());
  for (const core::Json& line : parsed) {
    if (!line.is_string()) return std::unexpected(core::storage_error());
    lines.push_back(line.get<std::string>());
  }
  return hr_pdf_file("employment-letter-" + std::string(id), kLetterTitle, lines);
}

}  // namespace tavoro::db
