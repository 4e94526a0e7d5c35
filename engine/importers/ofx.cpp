// OFX and QFX statements. The SGML form leaves element tags open ("<TRNAMT>-12.50"
// up to the next tag or line end), the XML form closes them; reading each value up
// to the next "<" or line break serves both. Nothing is expanded or fetched.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "importers/importers.hpp"
#include "importers/reading.hpp"

namespace tavoro::importers {
namespace {

struct OfxText {
  std::string_view original;
  std::string upper;
};

std::string upper_copy(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// The value of <TAG> between `from` and `to`, trimmed; empty when absent.
std::string ofx_value(const OfxText& ofx, std::string_view tag, std::size_t from, std::size_t to) {
  const std::string open = "<" + std::string(tag) + ">";
  // Searched within the block only, so a tag a transaction lacks costs no scan of
  // the rest of the file.
  const std::size_t found = std::string_view(ofx.upper).substr(from, to - from).find(open);
  if (found == std::string_view::npos) return {};
  const std::size_t at = from + found;
  const std::size_t start = at + open.size();
  std::size_t end = start;
  while (end < to && ofx.original[end] != '<' && ofx.original[end] != '\n' &&
         ofx.original[end] != '\r') {
    ++end;
  }
  std::string value = squeeze_spaces(ofx.original.substr(start, end - start));
  // Only the entities XML predefines; anything else stays as it stands.
  const std::pair<std::string_view, std::string_view> entities[] = {
      {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}};
  for (const auto& [entity, text] : entities) {
    std::size_t pos = 0;
    while ((pos = value.find(entity, pos)) != std::string::npos) {
      value.replace(pos, entity.size(), text);
      pos += text.size();
    }
  }
  return value;
}

std::optional<std::string> ofx_date(std::string_view value) {
  if (value.size() < 8) return std::nullopt;
  return read_date(value.substr(0, 8), DateOrder::YearMonthDay);
}

}  // namespace

Result<ReaderResult> parse_ofx(std::string_view text, const Currency& currency) {
  const OfxText ofx{text, upper_copy(text)};
  ReaderResult result;
  std::vector<std::size_t> rows;
  std::vector<std::string> raws;
  std::size_t at = ofx.upper.find("<STMTTRN>");
  std::size_t number = 0;
  while (at != std::string::npos) {
    ++number;
    const std::size_t next = ofx.upper.find("<STMTTRN>", at + 1);
    // The block ends at its closing tag, the end of the list, or the next block.
    std::size_t end = next == std::string::npos ? ofx.upper.size() : next;
    const std::string_view block = std::string_view(ofx.upper).substr(at, end - at);
    for (const std::string_view closing : {"</STMTTRN>", "</BANKTRANLIST>"}) {
      const std::size_t found = block.find(closing);
      if (found != std::string_view::npos) end = std::min(end, at + found);
    }
    const std::string raw = squeeze_spaces(text.substr(at, std::min<std::size_t>(end - at, 400)));
    const auto date = ofx_date(ofx_value(ofx, "DTPOSTED", at, end));
    const auto amount = read_amount(ofx_value(ofx, "TRNAMT", at, end), currency.exponent);
    if (!date || !amount) {
      result.issues.push_back(make_issue(
          number, "Transaction " + std::to_string(number) + " has no date or amount we can read.",
          raw));
    } else {
      Line line;
      line.date = *date;
      const std::string name = ofx_value(ofx, "NAME", at, end);
      const std::string memo = ofx_value(ofx, "MEMO", at, end);
      line.description = name.empty()                     ? memo
                         : (memo.empty() || memo == name) ? name
                                                          : name + " " + memo;
      if (line.description.empty()) line.description = ofx_value(ofx, "TRNTYPE", at, end);
      if (!name.empty()) line.counterparty = name;
      line.amount = *amount;
      for (const std::string_view tag : {"CHECKNUM", "REFNUM", "FITID"}) {
        std::string reference = ofx_value(ofx, tag, at, end);
        if (!reference.empty()) {
          line.reference = std::move(reference);
          break;
        }
      }
      line.source = "generic.ofx";
      result.lines.push_back(std::move(line));
      rows.push_back(number);
      raws.push_back(raw);
    }
    at = next;
  }
  const std::size_t list = ofx.upper.find("<BANKTRANLIST>");
  if (list != std::string::npos) {
    const std::size_t first = ofx.upper.find("<STMTTRN>", list);
    const std::size_t head_end = first == std::string::npos ? ofx.upper.size() : first;
    result.period_start = ofx_date(ofx_value(ofx, "DTSTART", list, head_end));
    result.period_end = ofx_date(ofx_value(ofx, "DTEND", list, head_end));
  }
  const std::size_t ledger = ofx.upper.find("<LEDGERBAL>");
  if (ledger != std::string::npos) {
    result.closing_balance =
        read_amount(ofx_value(ofx, "BALAMT", ledger, std::min(ledger + 200, ofx.upper.size())),
                    currency.exponent);
  }
  return result;
}

}  // namespace tavoro::importers
