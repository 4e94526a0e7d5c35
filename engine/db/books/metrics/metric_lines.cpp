// One statement over entry_lines with the entry, its account and the entry it
// reverses; three correlated sums give each line its entry's totals by type for
// the VAT share. Rows are read in place and folded at once, so memory grows
// with the groups, never with the lines.
#include "db/books/metrics/metric_lines.hpp"

#include "core/result.hpp"
#include "db/books/metrics/metric_vat.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kTypeTotals =
    "(SELECT COALESCE(SUM(t.amount),0) FROM entry_lines t JOIN accounts ta ON ta.id=t.account_id "
    "WHERE t.entry_id=e.id AND ";
constexpr std::string_view kFrom =
    " FROM entry_lines l JOIN entries e ON e.id=l.entry_id JOIN accounts a ON a.id=l.account_id "
    "LEFT JOIN entries original ON original.id=e.reverses_id";

// Columns before the grouping columns: amount, type, role, entry id, date.
constexpr int kFirstGroupColumn = 5;

// A family whose entries a neighbouring domain names selects nothing while that
// domain names none.
std::string family_condition(const MetricFamily& family) {
  if (family.domain_entries == nullptr) return std::string(family.condition);
  const std::string_view entries = family.domain_entries();
  if (entries.empty()) return "0";
  return "COALESCE(original.id,e.id) IN (" + std::string(entries) + ")";
}

std::string select_list(const MetricQuery& query) {
  std::string out = "SELECT l.amount,a.type,COALESCE(a.role,'') AS role,e.id,e.date";
  for (std::size_t i = 0; i < query.group_by.size(); ++i) {
    out += ",";
    out += posted_group_expression(query.group_by[i]);
    out += " AS g" + std::to_string(i);
  }
  out += "," + std::string(kTypeTotals) + "ta.type=a.type) AS net_total";
  out += "," + std::string(kTypeTotals) + "ta.type=a.type AND t.line_no<=l.line_no) AS net_prefix";
  out += "," + std::string(kTypeTotals) +
         "ta.role=CASE a.type WHEN 'expense' THEN 'vatInput' WHEN 'income' THEN 'vatOutput' "
         "ELSE '' END) AS vat_total";
  return out;
}

SqlWhere posted_conditions(const MetricSelection& selection) {
  const ListQuery& filter = selection.query.filter;
  SqlWhere where;
  where.add(family_condition(selection.family));
  where.add(selection.measure.condition);
  where.add_period("e.date", selection.period);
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

bool has_vat_share(std::string_view type) {
  return type == "expense" || type == "income";
}

// One row's contribution: its amount (with its VAT share on the gross basis)
// times the measure's sign.
core::Result<core::Amount> line_value(const ColumnRow& row, const MetricSelection& selection) {
  const std::int64_t stored = TAVORO_TRY(row.integer(0));
  const core::Amount amount = TAVORO_TRY(core::safe_amount(stored));
  core::Amount value = amount;
  const int totals = kFirstGroupColumn + static_cast<int>(selection.query.group_by.size());
  if (selection.query.basis == MetricBasis::Gross) {
    const std::string_view type = TAVORO_TRY(row.text(1));
    if (has_vat_share(type)) {
      VatShareInput line{.amount = amount};
      line.net_prefix = TAVORO_TRY(row.integer(totals + 1));
      line.net_total = TAVORO_TRY(row.integer(totals));
      line.vat_total = TAVORO_TRY(row.integer(totals + 2));
      if (line.net_total != 0) value = TAVORO_TRY(gross_line_amount(line));
    }
  }
  // The sign is ±1 and the value safe, so the product stays safe.
  return value * selection.measure.sign;
}

core::Result<MetricKey> line_key(const ColumnRow& row, std::size_t groupings) {
  MetricKey key;
  key.reserve(groupings);
  for (std::size_t i = 0; i < groupings; ++i) {
    const std::string_view part = TAVORO_TRY(row.text(kFirstGroupColumn + static_cast<int>(i)));
    key.emplace_back(part);
  }
  return key;
}

struct PostedLineQuery {
  std::string sql;
  std::vector<SqlValue> params;
};

// The statement and its parameters, in placeholder order.
PostedLineQuery posted_line_query(const MetricSelection& selection) {
  SqlWhere where = posted_conditions(selection);
  std::string sql = select_list(selection.query) + std::string(kFrom) + where.clause() +
                    " ORDER BY e.id,l.line_no";
  return PostedLineQuery{std::move(sql), std::move(where.params())};
}

}  // namespace

core::Result<MetricSums> sum_posted_lines(BooksContext& books, const MetricSelection& selection) {
  const PostedLineQuery query = posted_line_query(selection);
  MetricSums sums;
  const std::size_t groupings = selection.query.group_by.size();
  const ColumnRowHandler fold = [&](const ColumnRow& row) -> core::Result<RowFlow> {
    const core::Amount value = TAVORO_TRY(line_value(row, selection));
    MetricKey key = TAVORO_TRY(line_key(row, groupings));
    TAVORO_TRY(add_to_sums(sums, std::move(key), value));
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_column_row(books.connection, query.sql, query.params, fold));
  return sums;
}

}  // namespace tavoro::db
