// How well a statement line pays a document: an invoice for money in, a bill
// for money out. Both directions score the same way, so the reasons a user
// sees mean the same thing on either side.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/money.hpp"

namespace tavoro::db {

struct LineFacts {
  std::string_view date;
  std::string_view description;
  std::optional<std::string_view> counterparty{};
  std::optional<std::string_view> reference{};
  core::Amount amount = 0;  // a money-out line's amount negated
};

struct DocumentFacts {
  std::string_view name;  // the contact's
  std::optional<std::string_view> number{};
  std::optional<std::string_view> phone{};
  std::optional<std::string_view> first_date{};
  std::optional<std::string_view> due_date{};
  core::Amount amount = 0;  // what it still owes
};

struct DocumentScore {
  // "number", "phone", "name", one of "amount", "fee", "part", then "date".
  std::vector<std::string> reasons;
  double score = 0;  // 0 to 1, two decimals
  bool exact = false;
  bool fee = false;
  bool partial = false;
};

// None when the line cannot pay the document. INVALID_INPUT when a text is
// over 65,536 bytes.
core::Result<std::optional<DocumentScore>> score_document_match(const LineFacts& line,
                                                                const DocumentFacts& document);

// A line's and a document's texts reduced once, so that a review scoring every
// waiting line against every open document does not redo them for each pair.
// The facts' views must outlive these.
struct PreparedLine {
  LineFacts facts;
  std::string compact;  // compact_text of the line's three texts
  std::string digits;
  std::vector<std::string> words;
};
struct PreparedDocument {
  DocumentFacts facts;
  std::vector<std::string> name;
  std::string number;      // compact_text of the number; empty when none
  std::string phone_tail;  // the phone's last nine digits; empty when it has fewer
};
PreparedLine prepare_line(const LineFacts& line);
PreparedDocument prepare_document(const DocumentFacts& document);
// The same score as from the facts themselves.
core::Result<std::optional<DocumentScore>> score_document_match(const PreparedLine& line,
                                                                const PreparedDocument& document);

// Lower-cased letters and digits only, so "INV-0012" is found in "mpesa inv0012".
std::string compact_text(std::string_view text);
// The digits 0 to 9 only.
std::string text_digits(std::string_view text);

}  // namespace tavoro::db
