// The method names of the assistant's check, explanation and resolver
// catalogues, in catalogue order. The catalogues themselves (grants, modules,
// descriptions) belong to the assistant's reads and have not landed; these names
// stand in for their method columns, which the first command group compares at
// fixed places of its order, so a catalogue row is served where it stands.
#pragma once

#include <string_view>

namespace tavoro::db {

inline constexpr std::string_view kAssistantCheckMethods[] = {
    "checkUncategorised",
    "checkDuplicatePayment",
    "checkRoundAmounts",
    "checkWeekendPostings",
    "checkOverdueInvoices",
    "checkSalesWithoutVat",
    "checkDuplicateBill",
    "checkVatClassUnusual",
    "checkReceivedNotBilled",
    "checkSelfApproved",
    "checkCreatedApprovedSamePerson",
    "checkMissingDimension",
    "checkAssetWithoutClass",
    "checkEmployeePaidTwice",
    "checkRunUnapproved",
    "checkBillInTwoRuns",
    "checkEtimsUnsigned",
    "checkPurchaseNotAccepted",
    "checkBankDetailChangedBeforeRun",
    "checkApprovalOverdue",
    "checkAfterLockEdit",
    "checkDueUnpaid",
    "checkLockDateStatus",
    "checkDepreciationNotRun",
    "checkBudgetOverrun",
    "checkPoOverRemainingBudget",
    "checkNetPayChangeUnusual",
    "checkWhtMissing",
    "checkNegativeAtLocation",
    "checkMarginDrop",
    "checkCloseChecklist",
    "checkThreeWayMismatch",
};

inline constexpr std::string_view kAssistantExplanationMethods[] = {
    "explainVariance",
    "explainBlocked",
    "explainPayslipChange",
};

inline constexpr std::string_view kAssistantResolverMethods[] = {
    "resolveContacts", "resolveAccounts",  "resolveEntries",     "resolveStatementLines",
    "resolveInvoices", "resolveQuotes",    "resolveBills",       "resolvePurchaseOrders",
    "resolveRequests", "resolveEmployees", "resolveItems",       "resolveDimensions",
    "resolveAssets",   "resolveBudgets",   "resolvePaymentRuns",
};

}  // namespace tavoro::db
