// A profile change request as HR reads it: each changed member by its label, with the
// value asked for, a cleared one, or one this viewer may not see.
export interface ProfileChangeRequest {
  id: string;
  employeeId: string;
  userId: string;
  input: { changes: Record<string, unknown>; note: string };
  status: "pending" | "applied" | "rejected" | "withdrawn";
  previousContactNotifiedAt: string | null;
  decidedBy: string | null;
  decidedAt: string | null;
  createdAt: string;
}

export interface ChangeLine {
  key: string;
  label: string;
  value: string;
  shown: "value" | "cleared" | "hidden";
}

export interface ChangeWords {
  label: (key: string) => string;
  hidden: string;
  cleared: string;
  mpesa: (number: string) => string;
  bank: (bank: string, account: string) => string;
  cash: string;
}

const isHidden = (value: unknown) => typeof value === "object" && value !== null && (value as { hidden?: unknown }).hidden === true;

function valueText(value: unknown, words: ChangeWords): string {
  if (typeof value === "string") return value;
  if (typeof value === "number" || typeof value === "boolean") return String(value);
  const method = value as { kind?: unknown; number?: unknown; bank?: unknown; account?: unknown };
  if (method.kind === "mpesa") return words.mpesa(String(method.number ?? ""));
  if (method.kind === "bank") return words.bank(String(method.bank ?? ""), String(method.account ?? ""));
  if (method.kind === "cash") return words.cash;
  return JSON.stringify(value);
}

/** The members in name order, as the engine decides them. */
export function changeLines(changes: Record<string, unknown>, words: ChangeWords): ChangeLine[] {
  return Object.keys(changes)
    .sort()
    .map((key) => {
      const value = changes[key];
      const label = words.label(key);
      if (value === null) return { key, label, value: words.cleared, shown: "cleared" };
      if (isHidden(value)) return { key, label, value: words.hidden, shown: "hidden" };
      return { key, label, value: valueText(value, words), shown: "value" };
    });
}
