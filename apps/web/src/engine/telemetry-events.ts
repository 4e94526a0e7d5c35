// What the engine client tells the usage telemetry after a successful request.
// The telemetry module registers its sink; until then (and when it never does)
// nothing is recorded.
import { writtenArgsOf } from "@/base/value-encoding";

export type CountryPack = "KE" | "ZA" | "NG";

export interface TelemetrySink {
  record(event: string, props?: Record<string, string>): void;
  context(countryPack: CountryPack, locale: string): void;
}

const NO_TELEMETRY: TelemetrySink = { record() {}, context() {} };
let sink: TelemetrySink = NO_TELEMETRY;

export function setTelemetrySink(next: TelemetrySink | null): void {
  sink = next ?? NO_TELEMETRY;
}

const PACK_CONTEXT: Readonly<Record<string, [CountryPack, string]>> = {
  ke: ["KE", "en-KE"],
  za: ["ZA", "en-ZA"],
  ng: ["NG", "en-NG"],
};

function member(value: unknown, key: string): unknown {
  return typeof value === "object" && value !== null ? (value as Record<string, unknown>)[key] : undefined;
}

export function linesBucket(count: number): string {
  if (count <= 0) return "0";
  if (count <= 10) return "1-10";
  if (count <= 100) return "11-100";
  if (count <= 1000) return "101-1000";
  return "1000+";
}

function packOf(method: string, args: unknown[], result: unknown): unknown {
  if (method === "status") return member(member(result, "company"), "packId");
  return member(result, "packId") ?? member(member(result, "company"), "packId") ?? member(args[0], "packId");
}

function events(method: string, args: unknown[]): [string, Record<string, string>?][] {
  switch (method) {
    case "setupCompany":
      return [["books_created"], ["setup_completed"]];
    case "recordMoney": {
      const kind = member(args[0], "direction") === "in" ? "income" : "expense";
      return [["transaction_recorded", { kind }]];
    }
    case "postEntry":
      return [["transaction_recorded", { kind: "journal" }]];
    case "postTransfer":
      return [["transaction_recorded", { kind: "transfer" }]];
    case "recordInvoicePayment":
      return [["transaction_recorded", { kind: "payment" }]];
    case "createInvoice":
      return [["invoice_created"]];
    case "importStatement": {
      const lines = member(args[0], "lines");
      const count = writtenArgsOf(args)?.items ?? (Array.isArray(lines) ? lines.length : 0);
      return [["statement_imported", { source: "other", lines_bucket: linesBucket(count) }]];
    }
    case "syncTurnOn":
      return [["sync_enabled"]];
    default:
      return [];
  }
}

/** Reports a successful engine request. Telemetry never gets in the way of the books. */
export function reportEngineSuccess(method: string, args: unknown[], result: unknown): void {
  try {
    for (const [event, props] of events(method, args)) sink.record(event, props);
    if (method === "status" || method === "setupCompany") {
      const pack = packOf(method, args, result);
      const context = typeof pack === "string" ? PACK_CONTEXT[pack] : undefined;
      if (context && Object.hasOwn(PACK_CONTEXT, pack as string)) sink.context(context[0], context[1]);
    }
  } catch {
    // A failing sink loses an event, never a request's answer.
  }
}
