// Asset classes: the policy and the four accounts a group of assets shares,
// kept whole as JSON so that each asset can copy its class as it stood.
#include <array>
#include <nlohmann/json.hpp>

#include "core/account_type.hpp"
#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/assets/asset_fields.hpp"
#include "db/assets/asset_rules.hpp"
#include "db/assets/assets.hpp"
#include "db/base/audit.hpp"
#include "db/base/named_rows.hpp"
#include "db/base/store.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/company/company.hpp"

namespace tavoro::db {
namespace {

// Keeps asset classes as JSON text in one table and answers three bound calls that list, save and
// seed them. A class must pass the policy and account checks before anything is written, and then
// goes in together with its audit entry in one write transaction. Seeding sends each absent
// default through that same save, so seeded classes meet the same checks as those entered by hand.
// Listing turns the stored text back into classes, in id order.
const AuditAction kAuditAssetsClass{"assets.class", kAuditOpen};

constexpr std::size_t kMostClassNameBytes = 256;
// 1,200 months is 100 years, and the bound is inclusive: 1,200 passes and 1,201 is refused.
constexpr std::uint32_t kMostLifeMonths = 1'200;
// 10,000 basis points are 100%, so a residual of 500 means 5%.
constexpr std::uint32_t kWholeBps = 10'000;

struct DefaultClass {
  std::string_view key;
  std::string_view word;
  std::uint32_t life_months;
};

// The key becomes part of the stored id, so changing one would make the next seeding add a second
// class beside the old one. The word goes into the name alone.
constexpr std::array<DefaultClass, 5> kDefaultClasses{{
    {"computers", "Computers", 36},
    {"furniture", "Furniture", 120},
    {"vehicles", "Motor vehicles", 60},
    {"plant", "Plant", 96},
    {"buildings", "Buildings", 600},
}};

// All four accounts are fetched before any kind is compared, so an unknown account is reported
// ahead of a wrong kind, and two equal accounts are reported last.
core::Status check_account_kind(BooksContext& books, const AssetClass& c) {
  const Account cost = TAVORO_TRY(get_active_account(books, c.cost_account));
  const Account accumulated = TAVORO_TRY(get_active_account(books, c.accumulated_account));
  const Account expense = TAVORO_TRY(get_active_account(books, c.expense_account));
  const Account gain_loss = TAVORO_TRY(get_active_account(books, c.gain_loss_account));
  using core::AccountType;
  // A disposal can end in a gain or a loss, so its account may be income or expense; an equity
  // account is neither and is refused.
  const bool kinds_fit =
      cost.type == AccountType::Asset && accumulated.type == AccountType::Asset &&
      expense.type == AccountType::Expense &&
      (gain_loss.type == AccountType::Income || gain_loss.type == AccountType::Expense);
  if (!kinds_fit) {
    return refuse_asset(
        "Choose asset accounts for cost and accumulated depreciation, an expense account for "
        "depreciation, and an income or expense account for disposal results");
  }
  // The kinds test alone would let one asset account serve as both, and cost could then not be
  // told apart from its depreciation.
  if (c.cost_account == c.accumulated_account) {
    return refuse_asset("Use separate cost and accumulated depreciation accounts");
  }
  return {};
}

core::Status check_asset_class(BooksContext& books, const AssetClass& c) {
  // Length is counted in bytes and before trimming, so 257 spaces are answered as too long, not as
  // blank.
  if (c.name.size() > kMostClassNameBytes) return refuse_asset(core::kTextTooLong);
  if (trim_white_space(c.name).empty()) return refuse_asset("Enter a class name");
  // Reducing balance works from the annual rate, so its life is not looked at and may be 0.
  const bool life_fits = c.method == DepreciationMethod::ReducingBalance ||
                         (c.life_months >= 1 && c.life_months <= kMostLifeMonths);
  if (!life_fits || c.annual_rate_bps > kWholeBps || c.residual_bps > kWholeBps) {
    return refuse_asset("Check the useful life, book rate and residual percentage");
  }
  return check_account_kind(books, c);
}

core::Result<core::Json> asset_classes_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  const std::optional<std::vector<std::string>> ids =
      TAVORO_TRY(read_named_ids(argument_at(args, 0)));
  const std::vector<AssetClass> classes = TAVORO_TRY(list_asset_classes(books, ids));
  core::Json out = core::Json::array();
  for (const AssetClass& c : classes) out.push_back(asset_class_json(c));
  return out;
}

core::Result<core::Json> save_asset_class_body(BooksContext& books, std::string_view,
                                               std::span<const core::Json> args) {
  AssetClass input = TAVORO_TRY(read_asset_class_arg(argument_at(args, 0)));
  const AssetClass saved = TAVORO_TRY(save_asset_class(books, std::move(input)));
  return asset_class_json(saved);
}

core::Result<core::Json> seed_asset_classes_body(BooksContext& books, std::string_view,
                                                 std::span<const core::Json> args) {
  const AssetClass template_class = TAVORO_TRY(read_asset_class_arg(argument_at(args, 0)));
  const Company company = TAVORO_TRY(require_company(books));
  core::Json out = core::Json::array();
  // For a pack other than "ke" the template has to be readable, but its accounts are not looked up
  // in this book.
  if (company.pack_id != "ke") return out;
  std::vector<AssetClass> classes;
  // save_asset_class runs its own write inside this one. Should a later default be refused, the
  // error leaves this lambda and the defaults saved before it are undone.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    classes = TAVORO_TRY(seed_asset_classes(inner, template_class));
    return {};
  }));
  for (const AssetClass& c : classes) out.push_back(asset_class_json(c));
  return out;
}

}  // namespace

// This layout is both the reply to callers and the text stored in the data column, so its keys
// have to keep matching what list_asset_classes reads back.
core::Json asset_class_json(const AssetClass& c) {
  core::Json out = core::Json::object();
  out["id"] = c.id ? core::Json(*c.id) : core::Json(nullptr);
  out["name"] = c.name;
  out["method"] = core::enum_word(kDepreciationMethodWords, c.method);
  out["lifeMonths"] = c.life_months;
  out["annualRateBps"] = c.annual_rate_bps;
  out["residualBps"] = c.residual_bps;
  out["costAccount"] = c.cost_account;
  out["accumulatedAccount"] = c.accumulated_account;
  out["expenseAccount"] = c.expense_account;
  out["gainLossAccount"] = c.gain_loss_account;
  return out;
}

// Reads the shape of the record. The policy and account rules wait until save_asset_class, so a
// seeding template is not tested against them before the first save.
core::Result<AssetClass> read_asset_class_arg(const core::Json& argument) {
  return core::read_checked_record<AssetClass>(argument);
}

core::Result<std::vector<AssetClass>> list_asset_classes(
    BooksContext& books, const std::optional<std::vector<std::string>>& ids) {
  std::vector<AssetClass> classes;
  std::string sql = "SELECT data FROM asset_classes";
  std::vector<SqlValue> params;
  // Without ids there is no filter and the whole table is listed.
  if (ids) TAVORO_TRY(where_id_in(sql, params, "id", *ids));
  sql += " ORDER BY id";
  TAVORO_TRY(query_each_column_row(
      books.connection, sql, params, [&](const ColumnRow& row) -> core::Result<RowFlow> {
        const std::string_view text = TAVORO_TRY(row.text(0));
        // With exceptions turned off, broken text yields a discarded value. That is tested below,
        // and one unreadable row fails the whole list instead of being left out.
        const core::Json parsed = core::Json::parse(text, nullptr, false);
        auto read = core::read_record<AssetClass>(parsed);
        if (parsed.is_discarded() || !read) return std::unexpected(core::storage_error());
        classes.push_back(std::move(*read));
        return RowFlow::Continue;
      }));
  return classes;
}

core::Result<AssetClass> save_asset_class(BooksContext& books, AssetClass asset_class) {
  TAVORO_TRY(check_asset_class(books, asset_class));
  // An id given by the caller is kept even if no row has it yet, which is how seeding gets its
  // fixed ids. The statement below then inserts or replaces as needed.
  if (!asset_class.id) asset_class.id = TAVORO_TRY(new_id(books));
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    const std::string text = TAVORO_TRY(compact_json_text(asset_class_json(asset_class)));
    TAVORO_TRY(sql_execute(inner.connection,
                           "INSERT INTO asset_classes(id,data) VALUES(?,?) "
                           "ON CONFLICT(id) DO UPDATE SET data=excluded.data",
                           {*asset_class.id, text}));
    TAVORO_TRY(write_audit_log(inner, kAuditAssetsClass, core::Json{{"id", *asset_class.id}}));
    return {};
  }));
  return asset_class;
}

// The loop has no transaction of its own around it, so a caller that wants all defaults or none
// must open one, as seed_asset_classes_body does.
core::Result<std::vector<AssetClass>> seed_asset_classes(BooksContext& books,
                                                         const AssetClass& template_class) {
  const std::vector<AssetClass> existing = TAVORO_TRY(list_asset_classes(books));
  for (const DefaultClass& d : kDefaultClasses) {
    const std::string id = "book-ke-" + std::string(d.key);
    // Presence goes by id alone, so a default that was renamed or given another life still counts
    // and is left as it stands.
    const bool present =
        std::ranges::any_of(existing, [&](const AssetClass& c) { return c.id == id; });
    if (present) continue;
    // The accounts and residual come from the template, and the lines below replace the rest. A
    // template with 60 months and residual 500 gives a plant class of 96 months and residual 500.
    AssetClass made = template_class;
    made.id = id;
    made.name = std::string(d.word) + " \u2014 book depreciation";
    made.method = DepreciationMethod::StraightLine;
    made.life_months = d.life_months;
    made.annual_rate_bps = 0;
    TAVORO_TRY(save_asset_class(books, std::move(made)));
  }
  // Reading the table again returns the classes entered by hand as well as the defaults, in id
  // order.
  return list_asset_classes(books);
}

BindingTable asset_class_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"assetClasses", asset_classes_body},
      {"saveAssetClass", save_asset_class_body},
      {"seedAssetClasses", seed_asset_classes_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
