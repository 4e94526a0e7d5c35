// Reading a stored or received budget straight from its text into the record,
// without building the JSON value first: a version holds up to 120,000 lines,
// and every report and check reads one or all versions. The rules are those of
// the record: every key but note required, each key once, unknown keys of the
// record skipped, a line's keys exactly its four.
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>

#include "core/json_instances.hpp"
#include "core/money.hpp"
#include "core/result.hpp"
#include "db/budgets/record/budget_record.hpp"

namespace tavoro::db {
namespace {

using Json = core::Json;

enum TopKey : unsigned {
  kId = 1U << 0,
  kFamily = 1U << 1,
  kName = 1U << 2,
  kYear = 1U << 3,
  kVersion = 1U << 4,
  kSeries = 1U << 5,
  kEpoch = 1U << 6,
  kStatus = 1U << 7,
  kStart = 1U << 8,
  kLines = 1U << 9,
  kNote = 1U << 10,
  kUnknown = 0,
};
constexpr unsigned kRequiredTop = (1U << 10) - 1;  // all but the note

enum LineKey : unsigned {
  kAccount = 1U << 0,
  kMonth = 1U << 1,
  kBranch = 1U << 2,
  kAmount = 1U << 3,
};
constexpr unsigned kRequiredLine = kAccount | kMonth | kAmount;

TopKey top_key(std::string_view name) {
  if (name == "id") return kId;
  if (name == "familyId") return kFamily;
  if (name == "name") return kName;
  if (name == "year") return kYear;
  if (name == "version") return kVersion;
  if (name == "versionSeries") return kSeries;
  if (name == "approvalEpoch") return kEpoch;
  if (name == "status") return kStatus;
  if (name == "fiscalStart") return kStart;
  if (name == "lines") return kLines;
  if (name == "note") return kNote;
  return kUnknown;
}

std::optional<LineKey> line_key(std::string_view name) {
  if (name == "accountId") return kAccount;
  if (name == "month") return kMonth;
  if (name == "branch") return kBranch;
  if (name == "amount") return kAmount;
  return std::nullopt;
}

class BudgetReader {
 public:
  explicit BudgetReader(Budget& budget) : budget_(budget) {}

  bool finished() const { return done_ && seen_ == (seen_ | kRequiredTop); }

  bool null() {
    if (skip_depth_ > 0 || skipping_value_) return skipped_scalar();
    if (in_line_) {
      if (line_at_ != kBranch) return false;
      line_.branch.reset();
      return true;
    }
    if (depth_ != 1 || at_ != kNote) return false;
    budget_.note.reset();
    return true;
  }
  bool boolean(bool) { return skipped_scalar(); }
  bool number_integer(Json::number_integer_t value) { return integer(core::Wide{value}); }
  bool number_unsigned(Json::number_unsigned_t value) { return integer(core::Wide{value}); }
  bool number_float(Json::number_float_t, const Json::string_t&) { return skipped_scalar(); }
  bool binary(Json::binary_t&) { return false; }

  bool string(Json::string_t& value) {
    if (skip_depth_ > 0 || skipping_value_) return skipped_scalar();
    if (in_line_) {
      switch (line_at_) {
        case kAccount:
          line_.account_id = std::move(value);
          return true;
        case kMonth:
          line_.month = std::move(value);
          return true;
        case kBranch:
          line_.branch = std::move(value);
          return true;
        case kAmount:
          return false;
      }
      return false;
    }
    if (depth_ != 1) return false;
    switch (at_) {
      case kId:
        budget_.id = std::move(value);
        return true;
      case kFamily:
        budget_.family_id = std::move(value);
        return true;
      case kName:
        budget_.name = std::move(value);
        return true;
      case kSeries:
        budget_.version_series = std::move(value);
        return true;
      case kStart:
        budget_.fiscal_start = std::move(value);
        return true;
      case kNote:
        budget_.note = std::move(value);
        return true;
      case kStatus:
        if (value == "draft") {
          budget_.status = BudgetStatus::Draft;
        } else if (value == "approved") {
          budget_.status = BudgetStatus::Approved;
        } else {
          return false;
        }
        return true;
      default:
        return false;
    }
  }

  bool start_object(std::size_t) {
    if (skip_depth_ > 0 || skipping_value_) return skip_open();
    if (depth_ == 0) {
      depth_ = 1;
      return true;
    }
    if (depth_ == 2 && !in_line_) {
      in_line_ = true;
      line_ = BudgetLine{};
      line_seen_ = 0;
      return true;
    }
    return false;
  }

  bool end_object() {
    if (skip_depth_ > 0) return skip_close();
    if (in_line_) {
      in_line_ = false;
      if ((line_seen_ & kRequiredLine) != kRequiredLine) return false;
      budget_.lines.push_back(std::move(line_));
      return true;
    }
    if (depth_ != 1) return false;
    depth_ = 0;
    done_ = true;
    return true;
  }

  bool start_array(std::size_t) {
    if (skip_depth_ > 0 || skipping_value_) return skip_open();
    if (depth_ != 1 || at_ != kLines) return false;
    depth_ = 2;
    return true;
  }

  bool end_array() {
    if (skip_depth_ > 0) return skip_close();
    if (depth_ != 2 || in_line_) return false;
    depth_ = 1;
    return true;
  }

  bool key(Json::string_t& name) {
    if (skip_depth_ > 0) return true;
    if (in_line_) {
      const std::optional<LineKey> found = line_key(name);
      if (!found || (line_seen_ & *found) != 0) return false;
      line_seen_ |= *found;
      line_at_ = *found;
      return true;
    }
    if (depth_ != 1) return false;
    at_ = top_key(name);
    if (at_ == kUnknown) {
      // A key the record does not know: its value is skipped, once.
      if (!unknown_.insert(name).second) return false;
      skipping_value_ = true;
      return true;
    }
    if ((seen_ & at_) != 0) return false;
    seen_ |= at_;
    return true;
  }

  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception&) {
    return false;
  }

 private:
  bool integer(core::Wide value) {
    if (skip_depth_ > 0 || skipping_value_) return skipped_scalar();
    if (in_line_) {
      if (line_at_ != kAmount || value > core::kMaxSafeAmount || value < -core::kMaxSafeAmount) {
        return false;
      }
      line_.amount = static_cast<core::Amount>(value);
      return true;
    }
    if (depth_ != 1) return false;
    switch (at_) {
      case kYear:
        if (value < std::numeric_limits<std::int32_t>::min() ||
            value > std::numeric_limits<std::int32_t>::max()) {
          return false;
        }
        budget_.year = static_cast<std::int32_t>(value);
        return true;
      case kVersion:
      case kEpoch: {
        if (value < 0 || value > std::numeric_limits<std::uint32_t>::max()) return false;
        (at_ == kVersion ? budget_.version : budget_.approval_epoch) =
            static_cast<std::uint32_t>(value);
        return true;
      }
      default:
        return false;
    }
  }

  // A scalar is accepted only as (part of) the value of an unknown key.
  bool skipped_scalar() {
    if (skip_depth_ > 0) return true;
    if (!skipping_value_) return false;
    skipping_value_ = false;
    return true;
  }
  bool skip_open() {
    skipping_value_ = false;
    ++skip_depth_;
    return true;
  }
  bool skip_close() {
    --skip_depth_;
    return true;
  }

  Budget& budget_;
  int depth_ = 0;  // 1 inside the record, 2 inside its lines
  bool done_ = false;
  unsigned seen_ = 0;
  TopKey at_ = kUnknown;
  bool skipping_value_ = false;
  int skip_depth_ = 0;
  std::set<std::string, std::less<>> unknown_;
  bool in_line_ = false;
  BudgetLine line_;
  unsigned line_seen_ = 0;
  LineKey line_at_ = kAccount;
};

}  // namespace

core::Result<Budget> read_budget(std::string_view data) {
  Budget budget;
  BudgetReader reader(budget);
  const bool parsed = Json::sax_parse(data.begin(), data.end(), &reader);
  if (!parsed || !reader.finished()) return std::unexpected(core::storage_error());
  return budget;
}

}  // namespace tavoro::db
