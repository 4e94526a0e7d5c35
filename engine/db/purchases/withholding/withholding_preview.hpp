// The settlement computation over facts already read: the bill reader and the
// certificate sums come in as functions, so the arithmetic is the same whether
// the facts come from a book or from a test's table.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/money.hpp"
#include "db/purchases/withholding/bill_withholding.hpp"

namespace tavoro::db {

// One bill line as withholding sees it: its net before VAT, and whether a VAT
// code counts it (standard and reduced lines only).
struct WithholdingLine {
  core::Amount net = 0;
  bool vat_base = false;
};

struct WithholdingBillFacts {
  core::Amount total = 0;
  core::Amount amount_paid = 0;
  core::Amount outstanding = 0;
  std::vector<WithholdingLine> lines;
  std::vector<BillWithholdingElection> elections;
};

// What live certificates of one bill and code already hold.
struct CertifiedWithholding {
  core::Amount amount = 0;
  core::Amount taxable = 0;
};

struct WithholdingSources {
  std::function<core::Result<WithholdingBillFacts>(std::string_view bill_id)> bill;
  std::function<core::Result<CertifiedWithholding>(std::string_view bill_id, std::string_view code)>
      certified;
};

core::Result<WithholdingPreview> preview_withholding(const WithholdingSettings& settings,
                                                     std::span<const BillAllocation> settlements,
                                                     const WithholdingSources& sources);

}  // namespace tavoro::db
