/*
 * Scores how well one statement line pays one document. Both sides' texts are first reduced to
 * comparable forms, then the pair is refused for over-long text or dropped with nullopt when
 * amounts or dates rule it out. What remains earns a capped text share, an amount share and a date
 * share, added as exact integers and rounded once at the end. The overload taking raw facts
 * prepares both sides and hands over to the prepared one, so the two agree.
 */
#include "db/bank/matching/document_match.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/bank/matching/suggestions.hpp"

namespace tavoro::db {
namespace {

// Bytes, not characters, and counted for each text on its own; exactly this size still passes.
constexpr std::size_t kMostScoredTextBytes = 65'536;
// Nine trailing digits leave out the country code or leading zero: "+254 712 345 678" and
// "0712345678" both end in 712345678.
constexpr std::size_t kPhoneDigitsCompared = 9;

// Scores are kept as whole parts of 1/(100·n), n the count of the contact
// name's words (at least 1), so the name's share and the half-up rounding of
// the sum are exact.
struct ScoreParts {
  std::int64_t per_hundredth = 1;
  // For a three-word name per_hundredth is 3, so 50 hundredths are 150 parts.
  std::int64_t hundredths(std::int64_t value) const { return value * per_hundredth; }
};

bool text_too_long(const LineFacts& line, const DocumentFacts& document) {
  const std::array<std::optional<std::string_view>, 6> texts = {line.description, line.counterparty,
                                                                line.reference,   document.name,
                                                                document.number,  document.phone};
  return std::ranges::any_of(texts, [](const std::optional<std::string_view>& text) {
    return text && text->size() > kMostScoredTextBytes;
  });
}

// Counts words of the name, not of the text, so the result never exceeds name.size().
std::int64_t share_of_words_found(const std::vector<std::string>& name,
                                  const std::vector<std::string>& text) {
  return std::ranges::count_if(name, [&text](const std::string& word) {
    return std::ranges::find(text, word) != text.end();
  });
}

// The date score in hundredths: close to the due date (or the first date when
// there is none) earns 10, within 90 days 5.
core::Result<std::int64_t> date_hundredths(const LineFacts& line, const DocumentFacts& document) {
  // A due date without a first date earns nothing.
  if (!document.first_date) return 0;
  const std::string_view against = document.due_date ? *document.due_date : *document.first_date;
  const std::int64_t gap = TAVORO_TRY(core::days_between(against, line.date));
  if (gap <= 30) return 10;
  if (gap <= 90) return 5;
  return 0;
}

}  // namespace

std::string compact_text(std::string_view text) {
  const std::string lowered = core::to_unicode_lower(text);
  std::string kept;
  std::size_t pos = 0;
  while (pos < lowered.size()) {
    const core::DecodedChar decoded = core::decode_utf8(lowered, pos);
    if (core::is_unicode_alphanumeric(decoded.code_point)) {
      kept.append(lowered, pos, decoded.length_bytes);
    }
    pos += decoded.length_bytes;
  }
  return kept;
}

// Going byte by byte is sound in UTF-8, where no byte of a multi-byte character falls between '0'
// and '9'.
std::string text_digits(std::string_view text) {
  std::string digits;
  for (const char c : text) {
    if (c >= '0' && c <= '9') digits.push_back(c);
  }
  return digits;
}

PreparedLine prepare_line(const LineFacts& line) {
  std::string text(line.description);
  // The spaces keep the last word of one text from running into the first word of the next.
  text.append(" ").append(line.counterparty.value_or("")).append(" ");
  text.append(line.reference.value_or(""));
  return PreparedLine{line, compact_text(text), text_digits(text), name_words(text)};
}

PreparedDocument prepare_document(const DocumentFacts& document) {
  PreparedDocument prepared{document, name_words(document.name), {}, {}};
  if (document.number) prepared.number = compact_text(*document.number);
  if (document.phone) {
    const std::string phone = text_digits(*document.phone);
    if (phone.size() >= kPhoneDigitsCompared) {
      prepared.phone_tail = phone.substr(phone.size() - kPhoneDigitsCompared);
    }
  }
  return prepared;
}

core::Result<std::optional<DocumentScore>> score_document_match(const LineFacts& line,
                                                                const DocumentFacts& document) {
  return score_document_match(prepare_line(line), prepare_document(document));
}

core::Result<std::optional<DocumentScore>> score_document_match(const PreparedLine& prepared_line,
                                                                const PreparedDocument& prepared) {
  const LineFacts& line = prepared_line.facts;
  const DocumentFacts& document = prepared.facts;
  // Checked before amounts and dates, so an over-long text is an error even for a pair that would
  // be dropped.
  if (text_too_long(line, document)) {
    return std::unexpected(
        core::invalid_input("This description is too long. Shorten it and try again."));
  }
  if (line.amount <= 0 || document.amount <= 0 || document.amount < line.amount) {
    return std::nullopt;
  }
  // Text comparison orders YYYY-MM-DD dates correctly; a line on the first date itself passes.
  if (document.first_date && line.date < *document.first_date) {
    return std::nullopt;
  }

  DocumentScore result;
  const std::vector<std::string>& name = prepared.name;
  const ScoreParts parts{std::max<std::int64_t>(1, static_cast<std::int64_t>(name.size()))};
  std::int64_t text = 0;
  // An empty string is found in any text, so without this check a document with no number would
  // match every line.
  if (!prepared.number.empty() &&
      prepared_line.compact.find(prepared.number) != std::string::npos) {
    result.reasons.emplace_back("number");
    text += parts.hundredths(50);
  }
  if (!prepared.phone_tail.empty() &&
      prepared_line.digits.find(prepared.phone_tail) != std::string::npos) {
    result.reasons.emplace_back("phone");
    text += parts.hundredths(35);
  }
  if (!name.empty()) {
    const std::int64_t found = share_of_words_found(name, prepared_line.words);
    // Already in parts: 35 hundredths times found/n is 35 * found. One word of three earns its
    // share here but falls short of the half needed for the reason.
    text += 35 * found;
    if (2 * found >= static_cast<std::int64_t>(name.size()) && found > 0) {
      result.reasons.emplace_back("name");
    }
  }
  // Number, phone and full name together would reach 120 hundredths; text may give at most 50.
  text = std::min(text, parts.hundredths(50));

  std::int64_t amount = 0;
  if (line.amount == document.amount) {
    result.reasons.emplace_back("amount");
    result.exact = true;
    amount = parts.hundredths(40);
  } else if (static_cast<__int128>(line.amount) * 100 >=
             static_cast<__int128>(document.amount) * 99) {
    result.reasons.emplace_back("fee");
    result.fee = true;
    amount = parts.hundredths(30);
  } else {
    // A part payment needs some words of the document behind it: 0.175 of text.
    if (2 * text < parts.hundredths(35)) return std::nullopt;
    result.reasons.emplace_back("part");
    result.partial = true;
    amount = parts.hundredths(10);
  }
  const std::int64_t date = TAVORO_TRY(date_hundredths(line, document));
  if (date == 10) result.reasons.emplace_back("date");
  const std::int64_t total =
      std::min(text + amount + parts.hundredths(date), parts.hundredths(100));
  // Adds half a hundredth before dividing. With n = 3, one name word and an exact amount: 35 + 120
  // = 155 parts, (310 + 3) / 6 = 52, so 0.52.
  const std::int64_t rounded = (2 * total + parts.per_hundredth) / (2 * parts.per_hundredth);
  result.score = static_cast<double>(rounded) / 100.0;
  return result;
}

}  // namespace tavoro::db
