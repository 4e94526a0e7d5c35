// The KRA gateway's answers as the book keeps them in its meta keys, read
// defensively: another part of the page writes them, and a value that does not
// read counts as nothing saved.
export type ObligationKind = "tot" | "vat" | "mri" | "withholding" | "paye" | "incomeCompany" | "incomeIndividual" | "other";

export const KRA_OBLIGATIONS_META = "kra.obligations";
export const KRA_FILINGS_META = "kra.filings";
export const KRA_STATUS_META = "kra.status";

function parsed(value: string | null | undefined): unknown {
  if (!value) return null;
  try {
    return JSON.parse(value);
  } catch {
    return null;
  }
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** The kind of a tax on the PIN, from KRA's name for it; the first matching rule wins. */
export function obligationKind(name: string): ObligationKind {
  const text = name.toLowerCase();
  if (text.includes("turnover")) return "tot";
  if (/\b(rent|rental)\s+income/.test(text) || /\bmri\b/.test(text)) return "mri";
  if (text.includes("withholding")) return "withholding";
  if (/\bpaye\b/.test(text)) return "paye";
  if ((text.includes("value added tax") || /\bvat\b/.test(text)) && !text.includes("import")) return "vat";
  if (text.includes("income tax")) {
    if (text.includes("company") || text.includes("corporat") || /non[- ]individual/.test(text)) return "incomeCompany";
    if (text.includes("individual") || text.includes("resident") || text.includes("partnership")) return "incomeIndividual";
  }
  return "other";
}

/** The kinds of tax on the saved KRA list, or null when no list is saved. */
export function savedObligationKinds(value: string | null | undefined): Set<ObligationKind> | null {
  const saved = parsed(value);
  if (!isRecord(saved) || typeof saved.pin !== "string" || !Array.isArray(saved.obligations)) return null;
  const kinds = new Set<ObligationKind>();
  for (const obligation of saved.obligations) {
    if (isRecord(obligation) && typeof obligation.name === "string") kinds.add(obligationKind(obligation.name));
  }
  return kinds;
}

export interface SavedFiling {
  workingId: string;
  /** The year and month of the period's last day. */
  period: string;
  sandbox: boolean;
}

export function savedFilings(value: string | null | undefined): SavedFiling[] {
  const saved = parsed(value);
  if (!Array.isArray(saved)) return [];
  return saved.flatMap((record): SavedFiling[] =>
    isRecord(record) && typeof record.workingId === "string" && typeof record.period === "string"
      ? [{ workingId: record.workingId, period: record.period, sandbox: record.sandbox === true }]
      : [],
  );
}

/** Whether a filing that counts (not one made in test mode) is saved for the working and the period ending on `periodEnd`. */
export function isFiled(filings: readonly SavedFiling[], workingId: string, periodEnd: string): boolean {
  const month = periodEnd.slice(0, 7);
  return filings.some((filing) => !filing.sandbox && filing.workingId === workingId && filing.period === month);
}

/** Whether the gateway files returns for real: enabled, offering TOT or nil filing, and not in test mode. */
export function gatewayFiles(value: string | null | undefined): boolean {
  const status = parsed(value);
  if (!isRecord(status) || status.enabled !== true || !Array.isArray(status.products)) return false;
  const files = status.products.includes("tot") || status.products.includes("nil");
  return files && status.environment === "production";
}
