// The cutting of the schema text into batches, so each module's statements run
// as one multi-statement text.
#include <algorithm>

#include "db/base/books_schema.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kWhiteSpace = " \t\r\n\f\v";
constexpr std::string_view kBlockMark = "-- block:";

// Returns a view into the given text, empty when there is only white space.
std::string_view trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(kWhiteSpace);
  return text.substr(first, last - first + 1);
}

std::string_view code_part(std::string_view line) {
  return trim(line.substr(0, line.find("--")));
}

bool starts_create_trigger(std::string_view code) {
  constexpr std::string_view kCreateTrigger = "CREATE TRIGGER";
  if (code.size() < kCreateTrigger.size()) return false;
  // Upper-cases the code's letters only, so "create trigger" matches. The size test above keeps
  // std::equal inside `code`.
  return std::equal(kCreateTrigger.begin(), kCreateTrigger.end(), code.begin(), [](char a, char c) {
    return a == (c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  });
}

// The leading space keeps a word such as BACKEND; from closing a body.
bool ends_trigger(std::string_view code) {
  return code == "END;" || code.ends_with(" END;");
}

std::string without_carriage_returns(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Drops a carriage return only right before a line feed; a lone one stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

// Takes the lines in order through add_line, then one finish, which moves the batches out.
class BatchCutter {
 public:
  void add_line(std::string_view line) {
    // Decided before the line is appended, so the block line opens the new batch and the flags
    // describe the lines before it.
    if (trim(line).starts_with(kBlockMark) && !trim(current_).empty() && !statement_open_ &&
        !trigger_open_) {
      finish_batch();
    }
    current_.append(line);
    current_.push_back('\n');
    track_code(code_part(line));
  }

  std::vector<std::string> finish() {
    finish_batch();
    return std::move(batches_);
  }

 private:
  void track_code(std::string_view code) {
    // Blank and comment lines leave both flags as they were.
    if (code.empty()) return;
    if (!trigger_open_ && starts_create_trigger(code)) trigger_open_ = true;
    if (trigger_open_) {
      if (ends_trigger(code)) trigger_open_ = false;
      // Inside a body the statement stays open whatever semicolons it holds. A trigger that opens
      // and ends on one line leaves both flags false.
      statement_open_ = trigger_open_;
      return;
    }
    statement_open_ = !code.ends_with(';');
  }

  void finish_batch() {
    if (!trim(current_).empty()) batches_.push_back(std::move(current_));
    // A moved-from string has no specified content, so it is cleared before reuse.
    current_.clear();
  }

  std::vector<std::string> batches_;
  std::string current_;
  bool statement_open_ = false;
  bool trigger_open_ = false;
};

}  // namespace

std::vector<std::string> split_schema_batches(std::string_view schema_text) {
  // Must outlive `rest`, which views it.
  const std::string text = without_carriage_returns(schema_text);
  BatchCutter cutter;
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    cutter.add_line(rest.substr(0, end));
    // A last line without a line feed ends the loop here; add_line still gives it one.
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return cutter.finish();
}

}  // namespace tavoro::db
