// Statement lines from the text of a PDF: a line that starts with a date is a
// transaction whose last amounts are its amount and the running balance; a line
// without a date or amounts continues the description above it. Printed amounts
// rarely carry a sign, so the sign comes from the balance moving, in whichever
// order the statement runs.
#include <cstdlib>

#include "importers/reading.hpp"
#include "importers/statement_text.hpp"

namespace tavoro::importers {
namespace {

// One dated line with its amounts, held until the whole text is read, because its sign may depend
// on the balance of the entry above or below it. An entry that reaches the list has at least one
// amount; balance, sign and reference may be missing.
struct TextEntry {
  std::size_t line = 0;
  std::string date;
  std::string description;
  std::vector<std::int64_t> amounts;  // as printed, before the balance
  std::optional<bool> printed_sign;   // true for money in
  std::optional<std::int64_t> balance;
  std::optional<std::string> reference;
  std::string status;  // a status word printed before the amounts, lower case
  std::string raw;
};

// Words of success count too, so that they are taken out of the description; the last four are the
// ones that later drop the entry.
bool text_status_word(std::string_view word) {
  const std::string lower = lower_text(word);
  return lower == "completed" || lower == "success" || lower == "successful" || lower == "failed" ||
         lower == "reversed" || lower == "cancelled" || lower == "declined";
}

// Needs a digit as well as the colon, so "10:32" is passed over after the date while "Ref:" stays
// in the description.
bool is_time_word(std::string_view word) {
  return word.find(':') != std::string_view::npos && word.size() <= 12 &&
         word.find_first_of("0123456789") != std::string_view::npos;
}

// An amount as statements print money: a decimal part of two digits, maybe a
// sign, brackets, or Dr / Cr after it.
bool money_word(std::string_view word) {
  std::string_view core = word;
  // Trailing marks come off a copy so that the decimal part can be found by counting from the end:
  // "(1,250.00)" becomes "(1,250.00" and "50.00Dr" becomes "50.00". The word itself is still read
  // whole below.
  while (!core.empty() && (core.back() == ')' || core.back() == '-' || core.back() == '+')) {
    core.remove_suffix(1);
  }
  const std::string lower = lower_text(core);
  if (lower.ends_with("cr") || lower.ends_with("dr")) core.remove_suffix(2);
  // The shortest amount is like "0.50"; the check also keeps the index three from the end within
  // the word.
  if (core.size() < 4) return false;
  const char sep = core[core.size() - 3];
  const bool digits = core[core.size() - 1] >= '0' && core[core.size() - 1] <= '9' &&
                      core[core.size() - 2] >= '0' && core[core.size() - 2] <= '9';
  // Asking for a separator before two final digits keeps plain numbers such as "2026" or "123456"
  // from being taken as money.
  return digits && (sep == '.' || sep == ',') && read_amount(word, 2).has_value();
}

// Marks of money out are tested first, so they win over a plus or "Cr" on the same word. No value
// means nothing was printed, which leaves the sign to the balance.
std::optional<bool> sign_of_word(std::string_view word) {
  const std::string lower = lower_text(word);
  if (word.starts_with('-') || word.ends_with('-') || word.starts_with('(') ||
      lower.ends_with("dr")) {
    return false;
  }
  if (word.starts_with('+') || lower.ends_with("cr")) return true;
  return std::nullopt;
}

// The last resort for a sign, used when neither a printed mark nor the balance settles it. The
// words are matched anywhere in the description.
bool money_in_words(std::string_view description) {
  const std::string lower = lower_text(description);
  for (const std::string_view word :
       {"deposit", "credit", "received", "receive", "salary", "refund", "interest earned",
        "transfer from", "reversal", "funds received", "paid in", "cash in"}) {
    if (lower.find(word) != std::string::npos) return true;
  }
  return false;
}

std::string join_words(const std::vector<std::string_view>& words, std::size_t from,
                       std::size_t to) {
  std::string text;
  for (std::size_t i = from; i < to; ++i) {
    if (!text.empty()) text += ' ';
    text += words[i];
  }
  return text;
}

// The date at the start of the words and how many words it took.
std::optional<std::pair<std::string, std::size_t>> leading_date(
    const std::vector<std::string_view>& words, std::size_t from, DateOrder order) {
  // A date may be spread over up to three words, as in "5 May 2026". The shortest run that reads
  // as a date wins, and its count tells the caller where the rest of the line begins.
  for (std::size_t count = 1; count <= 3 && from + count <= words.size(); ++count) {
    if (auto date = read_date_in(join_words(words, from, from + count), order)) {
      return std::make_pair(std::move(*date), count);
    }
  }
  return std::nullopt;
}

std::optional<std::int64_t> last_money(const std::vector<std::string_view>& words, int exponent) {
  // Searched from the right, so figures printed earlier on a balance line do not hide the balance
  // at its end.
  for (std::size_t i = words.size(); i > 0; --i) {
    if (money_word(words[i - 1])) return read_amount(words[i - 1], exponent);
  }
  return std::nullopt;
}

}  // namespace

ReaderResult read_statement_text(const std::vector<std::string_view>& lines, std::size_t from,
                                 const TextLayout& layout, const Currency& currency) {
  ReaderResult result;
  std::vector<TextEntry> entries;
  std::optional<std::int64_t> opening;
  DateOrderVote vote;
  // A pass of its own, since the day and month order must be settled from all the lines before any
  // date is read. With ids first, the date may be the second word, so two words are offered.
  for (std::size_t index = from; index < lines.size(); ++index) {
    const auto words = split_words(lines[index]);
    for (std::size_t i = 0; i < words.size() && i < (layout.id_first ? 2U : 1U); ++i) {
      vote.add(words[i]);
    }
  }
  const DateOrder order = vote.order(layout.order);
  vote.note(result, order);
  for (std::size_t index = from; index < lines.size(); ++index) {
    const std::string_view line = trim_text(lines[index]);
    if (line.empty()) continue;
    const std::string lower = lower_text(line);
    std::vector<std::string_view> words = split_words(line);
    // Tested before the date, so that a dated balance line does not become a transaction.
    if (lower.find("opening balance") != std::string::npos ||
        lower.find("balance b/f") != std::string::npos ||
        lower.find("brought forward") != std::string::npos) {
      // The first figure found is kept, so a "brought forward" on a later page does not replace
      // it; a line without a figure leaves it open.
      if (!opening) opening = last_money(words, currency.exponent);
      continue;
    }
    if (lower.find("closing balance") != std::string::npos ||
        lower.find("balance c/f") != std::string::npos ||
        lower.find("carried forward") != std::string::npos) {
      if (!result.closing_balance) result.closing_balance = last_money(words, currency.exponent);
      continue;
    }
    if (layout.header && line.size() <= kMaxHeadingBytes && layout.header->search(line)) continue;
    auto date = leading_date(words, 0, order);
    std::size_t first = 0;
    // The second word is tried after the first has failed, so lines without an id still read in
    // such a layout.
    if (!date && layout.id_first && words.size() > 1) {
      date = leading_date(words, 1, order);
      first = 1;
    }
    if (!date) {
      // A wrapped description; page furniture is left out.
      const bool furniture =
          lower.starts_with("page ") || lower.find(" page ") != std::string::npos;
      // An undated line that holds money is dropped, not joined. The length is tested before
      // joining, so a description can pass 200 by one more line.
      if (!entries.empty() && !furniture && !last_money(words, currency.exponent) &&
          entries.back().description.size() < 200) {
        entries.back().description += " " + squeeze_spaces(line);
      }
      continue;
    }
    // Steps over the date, any times and a second date: in "05/05/2026 10:32 06/05/2026 Shop
    // 50.00" the rest starts at "Shop".
    std::size_t at = first + date->second;
    while (at < words.size() && is_time_word(words[at])) ++at;
    if (const auto value_date = leading_date(words, at, order)) at += value_date->second;
    // "Dr" / "Cr" standing alone belong to the amount before them.
    std::vector<std::string> tail_words(words.begin() + static_cast<std::ptrdiff_t>(at),
                                        words.end());
    std::vector<std::string> merged;
    for (std::string& word : tail_words) {
      const std::string lw = lower_text(word);
      // The word before must be money, so "Dr Smith" stays in the description while "50.00 Dr"
      // becomes "50.00Dr", which is then read as one amount with its sign.
      if ((lw == "dr" || lw == "cr") && !merged.empty() && money_word(merged.back())) {
        merged.back() += word;
      } else {
        merged.push_back(std::move(word));
      }
    }
    std::size_t end = merged.size();
    std::vector<std::string> money;
    // Takes at most two money columns and a balance from the right. A "-" fills an empty column
    // and counts towards the three: "50.00 - 1,200.00" gives three cells, then 50.00 and 1,200.00
    // once the dash is erased.
    while (end > 0 && money.size() < 3 && (money_word(merged[end - 1]) || merged[end - 1] == "-")) {
      money.insert(money.begin(), merged[end - 1]);
      --end;
    }
    std::erase(money, std::string("-"));
    // A dated line without money is no transaction.
    if (money.empty()) continue;
    TextEntry entry;
    // Counted from 1 over all the lines, including those before the starting index.
    entry.line = index + 1;
    entry.date = date->first;
    entry.raw = squeeze_spaces(line);
    if (first == 1) entry.reference = std::string(words[0]);
    if (layout.statuses && end > 0 && text_status_word(merged[end - 1])) {
      entry.status = lower_text(merged[end - 1]);
      --end;
    }
    for (std::size_t i = 0; i < end; ++i) {
      if (!entry.description.empty()) entry.description += ' ';
      entry.description += merged[i];
    }
    // A lone figure is the amount and leaves the entry without a balance; with two or more, the
    // last is the balance.
    if (money.size() >= 2) {
      entry.balance = read_amount(money.back(), currency.exponent);
      money.pop_back();
    }
    for (const std::string& word : money) {
      const auto value = read_amount(word, currency.exponent);
      if (value) entry.amounts.push_back(*value);
      if (const auto sign = sign_of_word(word)) entry.printed_sign = sign;
    }
    if (entry.amounts.empty()) continue;
    entries.push_back(std::move(entry));
  }

  // Transactions that did not go through leave the balance as it was: out first.
  std::erase_if(entries, [&](const TextEntry& entry) {
    // An entry with no status, or with a word of success, is kept. Removal must come before
    // neighbours are compared, as both steps below rely on adjacent entries.
    const bool failed = entry.status == "failed" || entry.status == "reversed" ||
                        entry.status == "cancelled" || entry.status == "declined";
    if (failed) {
      result.issues.push_back(
          make_issue(entry.line,
                     "Skipped " + entry.status + " transaction" +
                         (entry.reference ? " " + *entry.reference : std::string()) + ".",
                     entry.raw));
    }
    return failed;
  });
  // Which way the statement runs: count the steps the balance explains each way.
  const auto size_of = [](const TextEntry& e) {
    std::int64_t total = 0;
    // Both columns are added, so "0.00" beside "50.00" still gives a size of 50.00.
    for (const std::int64_t a : e.amounts) total += std::llabs(a);
    return total;
  };
  std::size_t forward = 0;
  std::size_t backward = 0;
  for (std::size_t i = 1; i < entries.size(); ++i) {
    if (!entries[i].balance || !entries[i - 1].balance) continue;
    // Balances 1,000.00 then 950.00 differ by 50.00. If the lower entry's amount is 50.00 the
    // statement runs forward; if the upper one's is, it runs backward. Equal amounts count both
    // ways, and a tie means oldest first.
    const std::int64_t step = std::llabs(*entries[i].balance - *entries[i - 1].balance);
    if (step == size_of(entries[i])) ++forward;
    if (step == size_of(entries[i - 1])) ++backward;
  }
  const bool newest_first = backward > forward;
  std::vector<std::size_t> rows;
  std::vector<std::string> raws;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TextEntry& entry = entries[i];
    std::int64_t amount = 0;
    if (entry.amounts.size() >= 2) {
      // Both money columns printed: the layout says which comes first.
      const std::int64_t first = std::llabs(entry.amounts[0]);
      const std::int64_t second = std::llabs(entry.amounts[1]);
      // With money out first, "50.00 0.00" gives -50.00 and "0.00 50.00" gives 50.00; printed
      // signs and balances are not consulted here.
      amount = layout.money_out_first ? second - first : first - second;
    } else {
      const std::int64_t size = std::llabs(entry.amounts[0]);
      std::optional<std::int64_t> before;
      if (newest_first) {
        // Newest first, the balance before this transaction is printed on the entry below.
        if (i + 1 < entries.size()) before = entries[i + 1].balance;
      } else if (i > 0) {
        before = entries[i - 1].balance;
      } else {
        before = opening;
      }
      // A printed sign outranks the balance. Without one, an earlier balance of 1,000.00 and an
      // amount of 50.00 mean money in if the balance is now 1,050.00 and money out if it is
      // 950.00.
      if (entry.printed_sign) {
        amount = *entry.printed_sign ? size : -size;
      } else if (before && entry.balance && *before + size == *entry.balance) {
        amount = size;
      } else if (before && entry.balance && *before - size == *entry.balance) {
        amount = -size;
      } else {
        // Where no word speaks for money in, the amount is taken as money out.
        amount = money_in_words(entry.description) ? size : -size;
      }
    }
    Line line;
    line.date = entry.date;
    line.description = entry.description;
    line.amount = amount;
    line.balance = entry.balance;
    line.reference = entry.reference;
    line.source = layout.source;
    result.lines.push_back(std::move(line));
    // Rows and raw texts must stay in step with the result's lines, index for index, for the
    // balance check.
    rows.push_back(entry.line);
    raws.push_back(entry.raw);
  }
  result.opening_balance = opening;
  check_balances(result, rows, raws);
  return result;
}

}  // namespace tavoro::importers
