// OFX and QFX statements. The SGML form leaves element tags open ("<TRNAMT>-12.50"
// up to the next tag or line end, or on the line after the tag in some 1.x
// exports), the XML form closes them; reading each value up to the next "<" or
// line break serves both. Aggregates are closed in both forms, so one file's
// statements (a bank account, a card, an investment account's cash) are told apart
// by their response tags. Nothing is expanded or fetched.
#include <algorithm>
#include <array>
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

std::size_t find_in(const OfxText& ofx, std::string_view tag, std::size_t from, std::size_t to) {
  if (from >= to) return std::string::npos;
  const std::size_t found = std::string_view(ofx.upper).substr(from, to - from).find(tag);
  return found == std::string_view::npos ? std::string::npos : from + found;
}

constexpr std::string_view kCdataOpen = "<![CDATA[";

// A value some exports wrap in a CDATA section, often with the bank's own markup
// inside ("<![CDATA[<b>Card payment</b><br/>Java Cafe]]>"): its text, tags
// dropped, as any other value reads.
std::string cdata_text(std::string_view wrapped) {
  std::string_view inner = wrapped.substr(kCdataOpen.size());
  const std::size_t close = inner.find("]]>");
  if (close != std::string_view::npos) inner = inner.substr(0, close);
  std::string text;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    const bool tag = inner[i] == '<' && i + 1 < inner.size() &&
                     (inner[i + 1] == '/' || (inner[i + 1] >= 'a' && inner[i + 1] <= 'z') ||
                      (inner[i + 1] >= 'A' && inner[i + 1] <= 'Z'));
    const std::size_t tag_end = tag ? inner.find('>', i) : std::string_view::npos;
    if (tag_end == std::string_view::npos) {
      text += inner[i];
      continue;
    }
    text += ' ';
    i = tag_end;
  }
  return squeeze_spaces(text);
}

// The value of <TAG> between `from` and `to`, trimmed; empty when absent.
std::string ofx_value(const OfxText& ofx, std::string_view tag, std::size_t from, std::size_t to) {
  const std::string open = "<" + std::string(tag) + ">";
  // Searched within the block only, so a tag a transaction lacks costs no scan of
  // the rest of the file.
  const std::size_t at = find_in(ofx, open, from, to);
  if (at == std::string::npos) return {};
  std::size_t start = at + open.size();
  while (start < to && (ofx.original[start] == ' ' || ofx.original[start] == '\t' ||
                        ofx.original[start] == '\r' || ofx.original[start] == '\n')) {
    ++start;
  }
  if (std::string_view(ofx.upper).substr(start).starts_with(kCdataOpen)) {
    return cdata_text(ofx.original.substr(start, to - start));
  }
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
  // Some exports escape the section as well, so it only shows once read.
  if (value.starts_with(kCdataOpen)) return cdata_text(value);
  return value;
}

std::optional<std::string> ofx_date(std::string_view value) {
  if (value.size() < 8) return std::nullopt;
  return read_date(value.substr(0, 8), DateOrder::YearMonthDay);
}

struct StatementKind {
  std::string_view open;
  std::string_view close;
  std::string_view kind;
  std::string_view account;  // the aggregate naming the account
  std::string_view list;     // the transaction list
};

constexpr std::array<StatementKind, 3> kStatementKinds = {{
    {"<STMTRS>", "</STMTRS>", "bank", "<BANKACCTFROM>", "<BANKTRANLIST>"},
    {"<CCSTMTRS>", "</CCSTMTRS>", "card", "<CCACCTFROM>", "<BANKTRANLIST>"},
    {"<INVSTMTRS>", "</INVSTMTRS>", "investment", "<INVACCTFROM>", "<INVTRANLIST>"},
}};

struct StatementBlock {
  std::size_t from = 0;
  std::size_t to = 0;
  const StatementKind* kind = nullptr;
};

std::vector<StatementBlock> statement_blocks(const OfxText& ofx) {
  std::vector<StatementBlock> blocks;
  for (const StatementKind& kind : kStatementKinds) {
    for (std::size_t at = ofx.upper.find(kind.open); at != std::string::npos;
         at = ofx.upper.find(kind.open, at + 1)) {
      blocks.push_back(StatementBlock{at, ofx.upper.size(), &kind});
    }
  }
  std::ranges::sort(blocks, {}, &StatementBlock::from);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const std::size_t next = i + 1 < blocks.size() ? blocks[i + 1].from : ofx.upper.size();
    const std::size_t close = find_in(ofx, blocks[i].kind->close, blocks[i].from, next);
    blocks[i].to = close == std::string::npos ? next : close;
  }
  return blocks;
}

// The trades of an investment statement, which move securities rather than cash.
struct Trade {
  std::string_view tag;
  std::string_view name;
};

constexpr std::array<Trade, 20> kTrades = {{
    {"BUYSTOCK", "share purchase"},
    {"SELLSTOCK", "share sale"},
    {"BUYMF", "fund purchase"},
    {"SELLMF", "fund sale"},
    {"BUYDEBT", "bond purchase"},
    {"SELLDEBT", "bond sale"},
    {"BUYOPT", "option purchase"},
    {"SELLOPT", "option sale"},
    {"BUYOTHER", "investment purchase"},
    {"SELLOTHER", "investment sale"},
    {"INCOME", "investment income"},
    {"REINVEST", "reinvestment"},
    {"TRANSFER", "transfer of holdings"},
    {"SPLIT", "share split"},
    {"MARGININTEREST", "margin interest"},
    {"RETOFCAP", "return of capital"},
    {"INVEXPENSE", "investment expense"},
    {"JRNLFUND", "cash journal"},
    {"JRNLSEC", "holdings journal"},
    {"CLOSUREOPT", "option closure"},
}};

void skip_trades(const OfxText& ofx, std::size_t from, std::size_t to, ReaderResult& result) {
  struct Found {
    std::size_t at;
    const Trade* trade;
  };
  std::vector<Found> found;
  for (const Trade& trade : kTrades) {
    const std::string open = "<" + std::string(trade.tag) + ">";
    for (std::size_t at = find_in(ofx, open, from, to); at != std::string::npos;
         at = find_in(ofx, open, at + 1, to)) {
      found.push_back(Found{at, &trade});
    }
  }
  std::ranges::sort(found, {}, &Found::at);
  for (std::size_t i = 0; i < found.size(); ++i) {
    const std::size_t end = i + 1 < found.size() ? found[i + 1].at : to;
    const auto date = ofx_date(ofx_value(ofx, "DTTRADE", found[i].at, end));
    std::string message = "Skipped " + std::string(found[i].trade->name);
    if (date) message += " of " + *date;
    message += ": an investment account's trades are not read, only its cash lines.";
    result.issues.push_back(
        make_issue(i + 1, std::move(message),
                   squeeze_spaces(ofx.original.substr(
                       found[i].at, std::min<std::size_t>(end - found[i].at, 400)))));
  }
}

ReaderResult read_statement(const OfxText& ofx, std::size_t from, std::size_t to,
                            const StatementKind* kind, const Currency& currency) {
  ReaderResult result;
  std::vector<std::size_t> rows;
  std::vector<std::string> raws;
  std::size_t number = 0;
  for (std::size_t at = find_in(ofx, "<STMTTRN>", from, to); at != std::string::npos;) {
    ++number;
    const std::size_t next = find_in(ofx, "<STMTTRN>", at + 1, to);
    // The transaction ends at its closing tag, the end of its list, or the next one.
    std::size_t end = next == std::string::npos ? to : next;
    for (const std::string_view closing : {"</STMTTRN>", "</BANKTRANLIST>", "</INVBANKTRAN>"}) {
      const std::size_t found = find_in(ofx, closing, at, end);
      if (found != std::string::npos) end = std::min(end, found);
    }
    const std::string raw =
        squeeze_spaces(ofx.original.substr(at, std::min<std::size_t>(end - at, 400)));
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
  const std::string_view list_tag = kind != nullptr ? kind->list : "<BANKTRANLIST>";
  const std::size_t list = find_in(ofx, list_tag, from, to);
  if (list != std::string::npos) {
    std::size_t head_end = find_in(ofx, "<STMTTRN>", list, to);
    if (head_end == std::string::npos) head_end = to;
    if (kind != nullptr && kind->kind == "investment") {
      for (const Trade& trade : kTrades) {
        head_end = std::min(head_end, find_in(ofx, "<" + std::string(trade.tag) + ">", list, to));
      }
    }
    result.period_start = ofx_date(ofx_value(ofx, "DTSTART", list, head_end));
    result.period_end = ofx_date(ofx_value(ofx, "DTEND", list, head_end));
    if (kind != nullptr && kind->kind == "investment") {
      std::size_t list_end = find_in(ofx, "</INVTRANLIST>", list, to);
      skip_trades(ofx, list, list_end == std::string::npos ? to : list_end, result);
    }
  }
  const std::size_t ledger = find_in(ofx, "<LEDGERBAL>", from, to);
  if (ledger != std::string::npos) {
    result.closing_balance = read_amount(
        ofx_value(ofx, "BALAMT", ledger, std::min(ledger + 200, to)), currency.exponent);
  }
  if (kind != nullptr) {
    StatementAccount account;
    account.kind = std::string(kind->kind);
    const std::size_t named = find_in(ofx, kind->account, from, to);
    if (named != std::string::npos) {
      account.number = ofx_value(ofx, "ACCTID", named, std::min(named + 400, to));
    }
    account.currency = ofx_value(ofx, "CURDEF", from, to);
    result.account = std::move(account);
  }
  check_balances(result, rows, raws);
  return result;
}

}  // namespace

std::vector<ReaderResult> ofx_statements(std::string_view text, const Currency& currency) {
  const OfxText ofx{text, upper_copy(text)};
  std::vector<ReaderResult> statements;
  for (const StatementBlock& block : statement_blocks(ofx)) {
    statements.push_back(read_statement(ofx, block.from, block.to, block.kind, currency));
  }
  // A file without statement responses: its transactions wherever they stand.
  if (statements.empty()) {
    statements.push_back(read_statement(ofx, 0, ofx.upper.size(), nullptr, currency));
  }
  return statements;
}

}  // namespace tavoro::importers
