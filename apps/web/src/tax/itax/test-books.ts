// A small Kenyan book for the iTax files tests, and a stand-in for the pack's evidence
// check with the same inputs, so the assembly is tested, not the pack.
import type { EvidenceCheck, EvidencePurchase } from "@/wasm/ke-pack";
import type { BookAccount, LedgerEntry } from "./book-data";

export const ACCOUNTS: BookAccount[] = [
  { id: "bank", code: "1020", name: "Bank account", type: "asset" },
  { id: "ar", code: "1100", name: "Customers owe us (receivables)", type: "asset" },
  { id: "stock", code: "1200", name: "Stock (inventory)", type: "asset" },
  { id: "vat-in", code: "1300", name: "VAT on purchases (input VAT)", type: "asset", taxTag: "ke.vat.input" },
  { id: "ap", code: "2000", name: "We owe suppliers (payables)", type: "liability" },
  { id: "sales", code: "4000", name: "Sales", type: "income", taxTag: "ke.turnover" },
  { id: "rent", code: "6000", name: "Rent expense", type: "expense" },
  { id: "wages", code: "6100", name: "Salaries & wages", type: "expense" },
  { id: "power", code: "6200", name: "Electricity (KPLC)", type: "expense" },
  { id: "fuel", code: "6300", name: "Transport & fuel", type: "expense" },
  { id: "losses", code: "5100", name: "Stock losses and adjustments", type: "expense" },
];

export function entry(id: string, date: string, lines: [string, number][], more: Partial<LedgerEntry> = {}): LedgerEntry {
  return { id, date, source: "manual", lines: lines.map(([accountId, amount]) => ({ accountId, amount })), ...more };
}

const PIN = /^[AP]\d{9}[A-Z]$/;
const PACK_EXEMPT = ["6100", "6110", "6900", "6950"];

export function fakeCheck(input: EvidencePurchase, exemptCodes: readonly string[] | null): EvidenceCheck {
  if ((exemptCodes ?? PACK_EXEMPT).includes(input.accountCode ?? "")) return "exempt";
  if (!input.supplierPin) return "missing-pin";
  if (!PIN.test(input.supplierPin)) return "invalid-pin";
  if (!input.invoiceRef) return "missing-invoice";
  return /^[A-Za-z0-9][A-Za-z0-9/-]{5,39}$/.test(input.invoiceRef) ? "ok" : "invalid-invoice";
}
