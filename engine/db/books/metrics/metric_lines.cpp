// One statement over entry_lines with the entry, its account and the entry it
// reverses. On the net basis it selects the lines the metric counts, in
// whatever order SQLite reads them fastest. On the gross basis it reads every
// line of the period's entries in the lines' key order (entry, then line),
// with whether the metric counts it: a line's VAT share comes from its
// entry's lines by type, which are worked out once per entry as the walk
// passes it, rather than by three sums over the entry's lines for every line,
// which made a read of a large journal take seconds. Rows are read in place and folded at once, so
// memory grows with the groups and one entry's lines, never with the journal.
#include "db/books/metrics/metric_lines.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/compact_json.hpp"
#include "core/error.hpp"
#include "core/money.hpp"
#include "core/result.hpp"
#include "core/text_hash.hpp"
#include "db/base/read_snapshot.hpp"
#include "db/books/metrics/entry_days.hpp"
#include "db/books/metrics/entry_places.hpp"
#include "db/books/metrics/metric_accounts.hpp"
#include "db/books/metrics/metric_vat.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kFrom =
    " FROM entry_lines l JOIN entries e ON e.id=l.entry_id JOIN accounts a ON a.id=l.account_id "
    "LEFT JOIN entries original ON original.id=e.reverses_id";
constexpr std::string_view kLineOrder = " ORDER BY l.entry_id,l.line_no";

// Columns before the grouping columns: amount, type, role, entry id, date.
constexpr int kFirstGroupColumn = 5;
// The shares read's columns: entry id, account, amount, then the three tags
// when the metric reads them (shares_read_tags).
constexpr int kShareFirstTagColumn = 3;

// A family its entries select holds those and the reversals of them (a
// reversal belongs to the family of the entry it undoes); the others say what
// their lines are.
std::string family_condition(const MetricFamily& family) {
  if (family_entries(family).empty()) return std::string(family.condition);
  return "COALESCE(original.id,e.id) IN family";
}

// The family's entries, read once ahead of the statement, when its entries
// select it: its lines are then read entry by entry from those and the
// entries undoing them, where a test of every line's entry walked the whole
// journal however few entries the family had.
std::string family_entries_clause(const MetricFamily& family) {
  const std::string_view entries = family_entries(family);
  if (entries.empty()) return {};
  return "WITH family(id) AS MATERIALIZED (" + std::string(entries) + ") ";
}

constexpr std::string_view kFamilyOrUndoingIt =
    "e.id IN (SELECT id FROM family UNION ALL SELECT r.id FROM family f JOIN entries r ON "
    "r.reverses_id=f.id)";

std::string select_list(const MetricQuery& query) {
  std::string out = "SELECT l.amount,a.type,COALESCE(a.role,'') AS role,e.id,e.date";
  for (std::size_t i = 0; i < query.group_by.size(); ++i) {
    out += ",";
    out += posted_group_expression(query.group_by[i]);
    out += " AS g" + std::to_string(i);
  }
  return out;
}

// What makes a line of the period's entries one the metric counts.
SqlWhere counted_conditions(const MetricSelection& selection) {
  const ListQuery& filter = selection.query.filter;
  SqlWhere where;
  where.add(family_condition(selection.family));
  where.add(selection.measure.condition);
  if (filter.branch_id) where.add("l.branch_id=?", *filter.branch_id);
  if (filter.department_id) where.add("l.department_id=?", *filter.department_id);
  if (filter.project_id) where.add("l.project_id=?", *filter.project_id);
  where.add_in("l.account_id", filter.account_ids);
  where.add_in("l.contact_id", filter.contact_ids);
  where.add_bounds("l.amount", selection);
  // Without a split or filter by contact, payroll lines stay in the sums: only
  // who was paid is private, not what payroll cost.
  const bool by_contact =
      groups_by(selection.query, MetricDimension::Contact) || !filter.contact_ids.empty();
  if (!selection.payroll_visible && by_contact) {
    where.add("COALESCE(a.role,'') NOT IN " + std::string(kPayrollRolesSql) +
              " AND COALESCE(original.source,e.source)<>'payroll'");
  }
  return where;
}

// The side of the VAT a line of an account is on: an expense or income line
// takes a share of its entry's VAT on its own side, and a line of a VAT input
// or output account holds the VAT shared over the expense or the income lines.
// Told once per account or row, so an entry's fold compares bytes, not texts.
enum class VatSide : std::uint8_t { None, Expense, Income };

VatSide share_side_of(std::string_view type) {
  if (type == "expense") return VatSide::Expense;
  if (type == "income") return VatSide::Income;
  return VatSide::None;
}

VatSide held_side_of(std::string_view role) {
  if (role == "vatInput") return VatSide::Expense;
  if (role == "vatOutput") return VatSide::Income;
  return VatSide::None;
}

// The row's key, its grouping columns' texts joined, into `joined`.
core::Status read_key(const ColumnRow& row, std::size_t groupings, std::string& joined) {
  joined.clear();
  for (std::size_t i = 0; i < groupings; ++i) {
    const std::string_view part = TAVORO_TRY(row.text(kFirstGroupColumn + static_cast<int>(i)));
    MetricFold::append_part(joined, part);
  }
  return {};
}

// One line of an entry on the gross walk; its key only when it is counted.
struct EntryLine {
  core::Amount amount = 0;
  VatSide takes = VatSide::None;  // the side whose VAT it takes a share of, by its type
  VatSide holds = VatSide::None;  // the side whose VAT it holds, by its role
  bool counted = false;
  std::string key;          // joined, on the gross walk
  std::uint32_t group = 0;  // its place among ShareGroups, on the shares read
};

// What a walk of the period's entries folds of each counted line: its amount
// with its VAT share, or the share alone.
enum class GrossFold : std::uint8_t { Gross, SharesOnly };

// A sum of an entry's lines as a share takes it: STORAGE_ERROR past 64 bits,
// as the store's own sum was.
core::Result<std::int64_t> entry_sum(core::Wide sum) {
  if (sum < std::numeric_limits<std::int64_t>::min() ||
      sum > std::numeric_limits<std::int64_t>::max()) {
    return std::unexpected(core::storage_error());
  }
  return static_cast<std::int64_t>(sum);
}

// Each counted line of one entry with its VAT share, the entry's lines taken
// in line order, given to `add(line, value)`. The entry's totals by side are
// summed once and each line's prefix as the walk passes it, where summing the
// entry's lines again for every counted line cost a large read a fifth of its
// fold.
template <class Add>
core::Status fold_entry(std::span<const EntryLine> lines, const MetricSelection& selection,
                        GrossFold folded, Add&& add) {
  // By VatSide: the lines taking a share of that side's VAT, and the VAT.
  std::array<core::Wide, 3> net_totals{};
  std::array<core::Wide, 3> vat_totals{};
  for (const EntryLine& line : lines) {
    net_totals[static_cast<std::size_t>(line.takes)] += line.amount;
    vat_totals[static_cast<std::size_t>(line.holds)] += line.amount;
  }
  std::array<core::Wide, 3> net_prefixes{};
  for (const EntryLine& line : lines) {
    const auto side = static_cast<std::size_t>(line.takes);
    net_prefixes[side] += line.amount;
    if (!line.counted) continue;
    core::Amount value = line.amount;
    if (line.takes != VatSide::None) {
      VatShareInput share{.amount = line.amount};
      share.net_total = TAVORO_TRY(entry_sum(net_totals[side]));
      share.net_prefix = TAVORO_TRY(entry_sum(net_prefixes[side]));
      share.vat_total = TAVORO_TRY(entry_sum(vat_totals[side]));
      if (share.net_total != 0) value = TAVORO_TRY(gross_line_amount(share));
    }
    if (folded == GrossFold::SharesOnly) value -= line.amount;
    // The sign is ±1 and the value safe, so the product stays safe.
    TAVORO_TRY(add(line, value * selection.measure.sign));
  }
  return {};
}

struct PostedLineQuery {
  std::string sql;
  std::vector<SqlValue> params;
};

// The entries with a line of a VAT account: only their lines take a VAT share.
constexpr std::string_view kEntriesWithVat =
    "l.entry_id IN (SELECT v.entry_id FROM accounts va JOIN entry_lines v ON v.account_id=va.id "
    "WHERE va.role IN ('vatInput','vatOutput'))";

// The statement and its parameters, in placeholder order: on the net basis
// the counted lines; on the gross basis every line of the period's entries
// (of those with a VAT line, for the shares alone), whether it is counted the
// last column.
PostedLineQuery posted_line_query(const MetricSelection& selection, GrossFold folded) {
  SqlWhere counted = counted_conditions(selection);
  SqlWhere period;
  period.add_period("e.date", selection.period);
  if (folded == GrossFold::SharesOnly) period.add(kEntriesWithVat);
  std::string sql = family_entries_clause(selection.family);
  if (!sql.empty()) period.add(kFamilyOrUndoingIt);
  std::vector<SqlValue> params = std::move(counted.params());
  params.insert(params.end(), period.params().begin(), period.params().end());
  sql += select_list(selection.query);
  if (selection.query.basis == MetricBasis::Gross) {
    // A condition over a null role is null, which counts as false, as in WHERE.
    sql += ",CASE WHEN " + counted.conditions() + " THEN 1 ELSE 0 END AS counted" +
           std::string(kFrom) + period.clause() + std::string(kLineOrder);
  } else {
    sql += std::string(kFrom) + counted.clause() + " AND " + period.conditions();
  }
  return PostedLineQuery{std::move(sql), std::move(params)};
}

core::Status sum_net_lines(BooksContext& books, const MetricSelection& selection,
                           const PostedLineQuery& query, MetricFold& fold) {
  const std::size_t groupings = selection.query.group_by.size();
  std::string key;
  const ColumnRowHandler add_line = [&](const ColumnRow& row) -> core::Result<RowFlow> {
    const std::int64_t stored = TAVORO_TRY(row.integer(0));
    const core::Amount amount = TAVORO_TRY(core::safe_amount(stored));
    TAVORO_TRY(read_key(row, groupings, key));
    TAVORO_TRY(fold.add(key, amount * selection.measure.sign));
    return RowFlow::Continue;
  };
  return query_each_column_row(books.connection, query.sql, query.params, add_line);
}

core::Status sum_gross_lines(BooksContext& books, const MetricSelection& selection,
                             const PostedLineQuery& query, GrossFold folded, MetricFold& fold) {
  const std::size_t groupings = selection.query.group_by.size();
  const int counted_column = kFirstGroupColumn + static_cast<int>(groupings);
  std::vector<EntryLine> entry;
  std::string entry_id;
  const auto by_key = [&](const EntryLine& line, core::Amount value) {
    return fold.add(line.key, value);
  };
  const ColumnRowHandler add_line = [&](const ColumnRow& row) -> core::Result<RowFlow> {
    const std::string_view id = TAVORO_TRY(row.text(3));
    if (id != entry_id) {
      TAVORO_TRY(fold_entry(entry, selection, folded, by_key));
      entry.clear();
      entry_id = id;
    }
    EntryLine& line = entry.emplace_back();
    const std::int64_t stored = TAVORO_TRY(row.integer(0));
    line.amount = TAVORO_TRY(core::safe_amount(stored));
    const std::string_view type = TAVORO_TRY(row.text(1));
    const std::string_view role = TAVORO_TRY(row.text(2));
    line.takes = share_side_of(type);
    line.holds = held_side_of(role);
    const std::int64_t counted = TAVORO_TRY(row.integer(counted_column));
    line.counted = counted != 0;
    if (line.counted) TAVORO_TRY(read_key(row, groupings, line.key));
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_column_row(books.connection, query.sql, query.params, add_line));
  return fold_entry(entry, selection, folded, by_key);
}

// An account of the chart as the shares read takes it, and whether the metric
// counts its debits and its credits.
struct ShareAccount {
  VatSide takes = VatSide::None;
  VatSide holds = VatSide::None;
  bool counts_debits = false;
  bool counts_credits = false;
  std::uint32_t place = 0;  // in the order read

  // Whether its lines take a share or hold the VAT shared: another line's
  // share is nought, and its group is among the net page's already.
  bool in_shares() const { return takes != VatSide::None || holds != VatSide::None; }
};

using ShareChart = std::unordered_map<std::string, ShareAccount, core::TextHash, std::equal_to<>>;

// Whether the metric's lines are counted by their account, sign, tags and
// amount alone, so the shares can be read an entry at a time with the chart
// held in memory.
bool shares_read_by_entry(const MetricSelection& selection) {
  const MetricQuery& query = selection.query;
  return selects_by_account(selection.family) && query.filter.contact_ids.empty() &&
         !groups_by(query, MetricDimension::Contact);
}

// Whether the shares read needs the lines' tags: a filter or a split by one.
bool shares_read_tags(const MetricSelection& selection) {
  const ListQuery& filter = selection.query.filter;
  return filter.branch_id || filter.department_id || filter.project_id ||
         groups_by(selection.query, MetricDimension::Branch) ||
         groups_by(selection.query, MetricDimension::Department) ||
         groups_by(selection.query, MetricDimension::Project);
}

core::Result<ShareChart> share_chart(BooksContext& books, const MetricSelection& selection) {
  ShareChart chart;
  TAVORO_TRY(query_each_column_row(books.connection,
                                   "SELECT id,type,COALESCE(role,'') FROM accounts", {},
                                   [&](const ColumnRow& row) -> core::Result<RowFlow> {
                                     const std::string_view id = TAVORO_TRY(row.text(0));
                                     const std::string_view type = TAVORO_TRY(row.text(1));
                                     const std::string_view role = TAVORO_TRY(row.text(2));
                                     const auto place = static_cast<std::uint32_t>(chart.size());
                                     chart.emplace(id, ShareAccount{.takes = share_side_of(type),
                                                                    .holds = held_side_of(role),
                                                                    .place = place});
                                     return RowFlow::Continue;
                                   }));
  for (const std::int64_t sign : {std::int64_t{1}, std::int64_t{-1}}) {
    const std::vector<std::string> counted =
        TAVORO_TRY(counted_accounts_of_sign(books, selection, sign));
    for (const std::string& id : counted) {
      const auto found = chart.find(id);
      if (found == chart.end()) return std::unexpected(core::storage_error());
      (sign > 0 ? found->second.counts_debits : found->second.counts_credits) = true;
    }
  }
  return chart;
}

// The entries with a line of a VAT account, found by the VAT accounts' lines
// in the amount index (an entry with two held once, in the places rather than
// by a sort in SQL), and the days of those in the period.
struct VatEntries {
  EntryPlaces places;
  EntryDays days;
};

core::Result<VatEntries> vat_entries(BooksContext& books, const MetricSelection& selection) {
  VatEntries entries;
  TAVORO_TRY(query_each_column_row(
      books.connection,
      "SELECT v.entry_id FROM entry_lines v INDEXED BY entry_lines_account_amount WHERE "
      "v.account_id IN (SELECT id FROM accounts WHERE role IN ('vatInput','vatOutput'))",
      {}, [&](const ColumnRow& row) -> core::Result<RowFlow> {
        const std::string_view id = TAVORO_TRY(row.text(0));
        entries.places.add(id);
        return RowFlow::Continue;
      }));
  // A book without VAT lines reads no more.
  if (entries.places.empty()) return entries;
  const std::optional<std::int64_t> journal = TAVORO_TRY(journal_entries(books));
  entries.days = TAVORO_TRY(entry_days_in_period(books, selection.period, entries.places, journal));
  return entries;
}

// Whether a line of a counted account is counted: the filter's tags and
// amount bounds, as counted_conditions writes them.
core::Result<bool> line_kept(const MetricSelection& selection, const ColumnRow& row,
                             core::Amount amount) {
  const ListQuery& filter = selection.query.filter;
  const std::array<const std::optional<std::string>*, 3> tags{
      &filter.branch_id, &filter.department_id, &filter.project_id};
  for (std::size_t i = 0; i < tags.size(); ++i) {
    if (!*tags[i]) continue;
    const std::optional<std::string_view> tag =
        TAVORO_TRY(row.optional_text(kShareFirstTagColumn + static_cast<int>(i)));
    if (tag != **tags[i]) return false;
  }
  const core::Amount magnitude = amount < 0 ? -amount : amount;
  if (selection.min_abs && magnitude < *selection.min_abs) return false;
  return !selection.max_abs || magnitude <= *selection.max_abs;
}

// A counted line's key, as the posted-line query's grouping columns give it.
core::Status share_key(const MetricSelection& selection, const ColumnRow& row,
                       std::string_view account, std::string_view date, std::string& joined) {
  joined.clear();
  for (const MetricDimension dimension : selection.query.group_by) {
    std::optional<std::string_view> part;
    switch (dimension) {
      case MetricDimension::Account:
      case MetricDimension::Category:
        part = account;
        break;
      case MetricDimension::Day:
        part = date;
        break;
      case MetricDimension::Month:
        part = date.substr(0, 7);
        break;
      case MetricDimension::Branch:
      case MetricDimension::Department:
      case MetricDimension::Project: {
        const int column = kShareFirstTagColumn + (dimension == MetricDimension::Branch       ? 0
                                                   : dimension == MetricDimension::Department ? 1
                                                                                              : 2);
        part = TAVORO_TRY(row.optional_text(column));
        break;
      }
      case MetricDimension::Contact:
        return std::unexpected(core::storage_error());
    }
    MetricFold::append_part(joined, part.value_or("Unassigned"));
  }
  return {};
}

// The shares' groups, each key's text written and hashed once. Without tags a
// counted line's group is fixed by its account and the span of its entry's
// day the key holds (key_spans_of_days), so it is found by their two places:
// building and hashing its key's text for every line was a fifth of the read.
class ShareGroups {
 public:
  template <class WriteKey>
  core::Result<std::uint32_t> of_places(std::uint32_t account, std::uint32_t span,
                                        WriteKey&& write_key) {
    const std::uint64_t packed = std::uint64_t{account} << 32 | span;
    if (const auto found = by_places_.find(packed); found != by_places_.end()) {
      return found->second;
    }
    std::string joined;
    TAVORO_TRY(write_key(joined));
    const std::uint32_t group = of_key(std::move(joined));
    by_places_.emplace(packed, group);
    return group;
  }

  std::uint32_t of_key(std::string joined) {
    const auto [found, added] =
        by_key_.emplace(std::move(joined), static_cast<std::uint32_t>(sums_.size()));
    if (added) {
      keys_.push_back(&found->first);
      sums_.push_back(0);
    }
    return found->second;
  }

  core::Status add(std::uint32_t group, core::Amount value) {
    sums_[group] = TAVORO_TRY(core::add_amounts(sums_[group], value));
    return {};
  }

  core::Status fold_into(MetricFold& fold) const {
    for (std::size_t group = 0; group < sums_.size(); ++group) {
      TAVORO_TRY(fold.add(*keys_[group], sums_[group]));
    }
    return {};
  }

 private:
  std::unordered_map<std::uint64_t, std::uint32_t> by_places_;
  std::unordered_map<std::string, std::uint32_t> by_key_;
  std::vector<const std::string*> keys_;  // by group, into by_key_
  std::vector<core::Amount> sums_;
};

// Each day's place among the spans a key tells apart: the day itself when the
// metric is split by day, else its month when split by month, else one span.
std::vector<std::uint32_t> key_spans_of_days(const MetricSelection& selection,
                                             const EntryDays& days) {
  std::vector<std::uint32_t> spans(days.days.size(), 0);
  if (groups_by(selection.query, MetricDimension::Day)) {
    for (std::uint32_t day = 0; day < spans.size(); ++day) spans[day] = day;
  } else if (groups_by(selection.query, MetricDimension::Month)) {
    spans = months_of_days(days).month_of;
  }
  return spans;
}

// The VAT shares of the period's entries with a VAT line, an entry at a time:
// each entry's date looked up once and every account read from the chart in
// memory, where the posted-line query joined both to every line.
core::Status sum_shares_by_entry(BooksContext& books, const MetricSelection& selection,
                                 MetricFold& fold) {
  const VatEntries vat = TAVORO_TRY(vat_entries(books, selection));
  core::Json ids = core::Json::array();
  for (std::uint32_t place = 0; place < vat.places.size(); ++place) {
    if (vat.days.day_of[place] != EntryDays::kOutside) ids.push_back(vat.places.id(place));
  }
  // A book without VAT in the period reads no chart.
  if (ids.empty()) return {};
  const ShareChart chart = TAVORO_TRY(share_chart(books, selection));
  const bool tagged = shares_read_tags(selection);
  ShareGroups groups;
  const auto by_group = [&](const EntryLine& line, core::Amount value) {
    return groups.add(line.group, value);
  };
  const std::vector<std::uint32_t> span_of_day = key_spans_of_days(selection, vat.days);
  std::vector<EntryLine> entry;
  std::string entry_id;
  std::string_view date;
  std::uint32_t span = 0;
  // Without tags the entry index holds every column read, so no line is
  // sought in the table.
  const std::string tags = tagged ? ",l.branch_id,l.department_id,l.project_id" : "";
  TAVORO_TRY(query_each_column_row(
      books.connection,
      "SELECT l.entry_id,l.account_id,l.amount" + tags +
          " FROM entry_lines l INDEXED BY entry_lines_entry WHERE l.entry_id IN (SELECT value "
          "FROM json_each(?)) ORDER BY l.entry_id,l.line_no",
      {core::compact_json(ids)}, [&](const ColumnRow& row) -> core::Result<RowFlow> {
        const std::string_view id = TAVORO_TRY(row.text(0));
        if (id != entry_id) {
          TAVORO_TRY(fold_entry(entry, selection, GrossFold::SharesOnly, by_group));
          entry.clear();
          entry_id = id;
          const std::optional<std::uint32_t> place = vat.places.find(id);
          if (!place) return std::unexpected(core::storage_error());
          date = vat.days.day(*place);
          span = span_of_day[vat.days.day_of[*place]];
        }
        const std::string_view account_id = TAVORO_TRY(row.text(1));
        const auto account = chart.find(account_id);
        if (account == chart.end()) return std::unexpected(core::storage_error());
        if (!account->second.in_shares()) return RowFlow::Continue;
        EntryLine& line = entry.emplace_back();
        const std::int64_t stored = TAVORO_TRY(row.integer(2));
        line.amount = TAVORO_TRY(core::safe_amount(stored));
        line.takes = account->second.takes;
        line.holds = account->second.holds;
        const bool counted_account =
            line.amount > 0 ? account->second.counts_debits : account->second.counts_credits;
        if (counted_account) line.counted = TAVORO_TRY(line_kept(selection, row, line.amount));
        if (!line.counted) return RowFlow::Continue;
        const auto write_key = [&](std::string& joined) {
          return share_key(selection, row, account_id, date, joined);
        };
        if (tagged) {
          std::string joined;
          TAVORO_TRY(write_key(joined));
          line.group = groups.of_key(std::move(joined));
        } else {
          line.group = TAVORO_TRY(groups.of_places(account->second.place, span, write_key));
        }
        return RowFlow::Continue;
      }));
  TAVORO_TRY(fold_entry(entry, selection, GrossFold::SharesOnly, by_group));
  return groups.fold_into(fold);
}

}  // namespace

core::Result<MetricSums> sum_posted_lines(BooksContext& books, const MetricSelection& selection) {
  const PostedLineQuery query = posted_line_query(selection, GrossFold::Gross);
  MetricFold fold;
  if (selection.query.basis == MetricBasis::Gross) {
    TAVORO_TRY(sum_gross_lines(books, selection, query, GrossFold::Gross, fold));
  } else {
    TAVORO_TRY(sum_net_lines(books, selection, query, fold));
  }
  return fold.sums();
}

core::Result<MetricSums> sum_vat_shares(BooksContext& books, const MetricSelection& selection) {
  MetricFold fold;
  if (shares_read_by_entry(selection)) {
    const ReadSnapshot snapshot(books.connection);
    TAVORO_TRY(sum_shares_by_entry(books, selection, fold));
    return fold.sums();
  }
  const PostedLineQuery query = posted_line_query(selection, GrossFold::SharesOnly);
  TAVORO_TRY(sum_gross_lines(books, selection, query, GrossFold::SharesOnly, fold));
  return fold.sums();
}

}  // namespace tavoro::db
