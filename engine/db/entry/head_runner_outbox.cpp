// What the eTIMS runner records of KRA's answers as it works (on the fiscal outbox,
// on the stock movements it reports, and the item codes KRA gives), which the till
// lock lets through whoever holds the till: the runner's calls are known by their
// shape, and those that change what goes to KRA by the stored record too.
#include <charconv>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "db/base/method_binding.hpp"
#include "db/entry/head_steps.hpp"
#include "db/entry/name_lists.hpp"
#include "db/stock/stock.hpp"
#include "db/tax/tax.hpp"
#include "db/tax_links/tax_links.hpp"

namespace tavoro::db {
namespace {

// KRA's signature, and the progress and refusal the runner notes between sends.
// Without them a sale KRA numbered stays pending in the books until a manager
// comes by. Putting a document back in the queue is a person's correction.
constexpr std::string_view kRunnerDocMembers[] = {
    "state", "attempts", "nextAttemptAt", "errorCode", "error", "offlineUrl",
};
constexpr std::string_view kRunnerDocStates[] = {"PENDING", "SUBMITTED", "FAILED"};

bool runner_progress_member(std::string_view member, const core::Json& value) {
  if (!names_hold(kRunnerDocMembers, member)) return false;
  return member != "state" ||
         (value.is_string() && names_hold(kRunnerDocStates, value.get_ref<const std::string&>()));
}

// A sale a manager sent back keeps its number, which KRA already holds: KRA
// answers "duplicate", and the runner sends it again under the invoice's next
// number ("<invoice>-r2", then "-r3", at most 50 characters). No other number
// and no other payload passes: those are a person's own.
constexpr std::string_view kResentSale = "resubmitted";
constexpr std::size_t kRefMax = 50;
constexpr std::string_view kRenumbered = "-r";
constexpr std::size_t kRenumberDigitsMax = 15;

std::optional<std::string> renewed_ref(std::string_view invoice_id, std::string_view old_ref) {
  std::uint64_t next = 2;
  const std::size_t mark = old_ref.rfind(kRenumbered);
  if (mark != std::string_view::npos) {
    const std::string_view digits = old_ref.substr(mark + kRenumbered.size());
    std::uint64_t count = 0;
    const auto [end, failure] =
        std::from_chars(digits.data(), digits.data() + digits.size(), count);
    const bool numbered =
        !digits.empty() && failure == std::errc() && end == digits.data() + digits.size();
    if (numbered && digits.size() > kRenumberDigitsMax) return std::nullopt;
    if (numbered) next = count + 1;
  }
  std::string ref = std::string(invoice_id) + std::string(kRenumbered) + std::to_string(next);
  if (ref.size() > kRefMax) ref.resize(kRefMax);
  return ref;
}

bool runner_renumbering(BooksContext& books, const core::Json& id, const core::Json& patch) {
  const auto ref = patch.find("ref");
  const auto payload = patch.find("payload");
  if (!id.is_string() || ref == patch.end() || payload == patch.end() || !ref->is_string() ||
      !payload->is_object()) {
    return false;
  }
  const core::Result<EtimsDoc> doc = get_etims_doc(books, id.get_ref<const std::string&>());
  if (!doc || doc->kind != EtimsDocumentKind::Sale || doc->state != EtimsState::PendingEtims ||
      doc->error_code != kResentSale || !doc->payload.is_object()) {
    return false;
  }
  const std::optional<std::string> next = renewed_ref(doc->invoice_id, doc->ref);
  if (!next || ref->get_ref<const std::string&>() != *next) return false;
  core::Json renumbered = doc->payload;
  renumbered["traderInvoiceNumber"] = *next;
  return *payload == renumbered;
}

// A stock movement KRA has answered: sent, refused, or still waiting with the
// reason. Only a movement still waiting is the runner's: putting a sent or
// refused one back in the queue is a person's correction.
constexpr std::string_view kRunnerMoveMembers[] = {"state", "error"};

bool runner_stock_answer(BooksContext& books, const core::Json& id, const core::Json& patch) {
  if (!id.is_string() || !patch.is_object()) return false;
  for (const auto& [member, value] : patch.items()) {
    if (!names_hold(kRunnerMoveMembers, member)) return false;
  }
  const core::Result<StockMove> move = get_stock_move(books, id.get_ref<const std::string&>());
  return move && move->etims_state == StockEtimsState::Pending;
}

// The code KRA gave an item on its first movement; changing a code already
// kept is a person's.
bool runner_first_item_code(BooksContext& books, const core::Json& name) {
  if (!name.is_string()) return false;
  const core::Result<bool> awaits =
      etims_item_awaits_code(books, name.get_ref<const std::string&>());
  return awaits && *awaits;
}

bool renumbers(const core::Json& patch) {
  return patch.is_object() && (patch.contains("ref") || patch.contains("payload"));
}

}  // namespace

bool runner_call_reads_its_record(const BooksContext& books, std::string_view method,
                                  std::span<const core::Json> args) {
  if (books.session_actor) return false;
  return method == "stockSetEtims" || method == "etimsSetItemCode" ||
         (method == "etimsUpdateDoc" && renumbers(argument_at(args, 1)));
}

bool runner_outbox_call(BooksContext& books, std::string_view method,
                        std::span<const core::Json> args) {
  // The runner calls as the device; the assistant acting for the device owner
  // is not the runner.
  if (books.session_actor) return false;
  if (method == "etimsCompleteDoc") return true;
  if (method == "stockSetEtims") {
    return runner_stock_answer(books, argument_at(args, 0), argument_at(args, 1));
  }
  if (method == "etimsSetItemCode") return runner_first_item_code(books, argument_at(args, 0));
  const core::Json& patch = argument_at(args, 1);
  if (method != "etimsUpdateDoc" || !patch.is_object()) return false;
  bool renumbers = false;
  for (const auto& [member, value] : patch.items()) {
    if (member == "ref" || member == "payload") {
      renumbers = true;
    } else if (!runner_progress_member(member, value)) {
      return false;
    }
  }
  return !renumbers || runner_renumbering(books, argument_at(args, 0), patch);
}

}  // namespace tavoro::db
