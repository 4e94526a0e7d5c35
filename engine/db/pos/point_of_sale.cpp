// What the till answers for dispatch and the public surface: the branch of a
// held sale, and the VAT rate of a line sent through the public surface. The
// rate reads the business profile and the company's pack from their meta
// records directly, as this layer sits below the books.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "core/vat_rates.hpp"
#include "db/base/store.hpp"
#include "db/pos/pos.hpp"

namespace tavoro::db {
namespace {

// The text member of a JSON meta record, or none when the record or the
// member is missing.
core::Result<std::optional<core::Json>> meta_member(BooksContext& books, std::string_view key,
                                                    std::string_view member) {
  const std::optional<std::string> text = TAVORO_TRY(get_meta_value(books, key));
  if (!text) return std::optional<core::Json>();
  const core::Json record = core::parse_json(*text);
  if (!record.is_object()) return std::unexpected(core::storage_error());
  const auto found = record.find(std::string(member));
  if (found == record.end()) return std::optional<core::Json>();
  return std::optional<core::Json>(*found);
}

}  // namespace

std::string_view pos_held_branch_sql() {
  return "SELECT branch_id FROM pos_held WHERE id=?";
}

core::Result<std::int64_t> api_line_vat_rate(BooksContext& books, std::string_view tax_class,
                                             std::string_view date) {
  if (tax_class == "zero_rated" || tax_class == "exempt" || tax_class == "non_vat") return 0;
  if (tax_class == "reduced") {
    return std::unexpected(core::invalid_input(
        "Reduced-rate lines are not available through the API yet; use the app"));
  }
  const std::optional<core::Json> registered =
      TAVORO_TRY(meta_member(books, "business.profile", "vatRegistered"));
  if (!registered || !registered->is_boolean() || !registered->get<bool>()) {
    return std::unexpected(
        core::invalid_input("This book is not VAT-registered: send taxClass non_vat"));
  }
  const std::optional<core::Json> pack = TAVORO_TRY(meta_member(books, "company", "packId"));
  const std::string pack_id = pack && pack->is_string() ? pack->get<std::string>() : "";
  if (pack_id != "ke" && pack_id != "za" && pack_id != "ng") {
    return std::unexpected(core::invalid_input("No tax pack is available for this book"));
  }
  const std::uint32_t rate = TAVORO_TRY(core::standard_vat_rate_on(pack_id, date));
  return std::int64_t{rate};
}

}  // namespace tavoro::db
