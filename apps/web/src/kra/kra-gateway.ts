// The client of the maker's KRA gateway under /api/kra on the web service: the
// gateway's status, PIN checks and proofs, invoice checks, the taxes on a PIN
// and TOT and nil filings. Every failure is one `KraError` whose code the
// screens act on; answers are read member by member, so nothing the gateway
// sends beyond them reaches a screen.
import { isAbortError, isUnreachable } from "@/online/errors";
import { webService, type WebService } from "@/online/web-service";
import { type Json, record } from "@/base/json-answer";

const BASE = "/api/kra";
const READ_TIMEOUT_MS = 20_000;
// iTax can take a while to acknowledge a return; a filing is given longer.
const FILING_TIMEOUT_MS = 90_000;

export const KRA_UNREACHABLE = "KRA couldn't be reached. Try again later.";
export const KRA_OFFLINE = "You're offline. Try again when you're back online.";

export const GATEWAY_CODES = [
  "kra_disabled",
  "unauthorized",
  "invalid",
  "not_verified",
  "review",
  "limit",
  "already_filed",
  "rejected",
  "unknown_outcome",
  "upstream",
  "busy",
] as const;
export type KraErrorCode = (typeof GATEWAY_CODES)[number] | "server" | "network";

const OFFLINE_CODES: ReadonlySet<KraErrorCode> = new Set(["network", "upstream", "server", "busy"]);

export class KraError extends Error {
  readonly code: KraErrorCode;
  readonly status: number;
  constructor(code: KraErrorCode, message: string, status: number) {
    super(message);
    this.name = "KraError";
    this.code = code;
    this.status = status;
  }
}

/** The failures the screens show as "offline": KRA or the way to it is not there now. */
export function isKraOffline(error: unknown): boolean {
  return error instanceof KraError && OFFLINE_CODES.has(error.code);
}

const textOrNull = (value: unknown): string | null => (typeof value === "string" && value.trim() !== "" ? value.trim() : null);
const amountOrNull = (value: unknown): number | null => (Number.isSafeInteger(value) ? (value as number) : null);

function codeOf(status: number, body: unknown): KraErrorCode {
  const named = record(body).error;
  const known = GATEWAY_CODES.find((code) => code === named);
  if (known) return known;
  if (status === 404) return "kra_disabled";
  if (status === 401) return "unauthorized";
  if (status >= 500) return "server";
  return "upstream";
}

/** The error of an answer that was not ok or not JSON (`body` undefined). */
export function kraFailure(status: number, body: unknown): KraError {
  return new KraError(codeOf(status, body), textOrNull(record(body).message) ?? KRA_UNREACHABLE, status);
}

// --- status ---

export const KRA_PRODUCTS = ["obligations", "pin", "invoice", "tot", "nil"] as const;
export type KraProduct = (typeof KRA_PRODUCTS)[number];
export type KraPinState = "verified" | "review";

export interface KraPin {
  pin: string;
  name: string;
  state: KraPinState;
  verifiedAt: string | null;
}

export interface KraStatus {
  enabled: boolean;
  products: KraProduct[];
  pins: KraPin[];
  environment: string;
}

export const DISABLED_STATUS: KraStatus = Object.freeze({ enabled: false, products: [], pins: [], environment: "production" }) as KraStatus;

/** A status from the gateway or from the book's meta; null when it is no status. */
export function readKraStatus(value: unknown): KraStatus | null {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return null;
  const raw = value as Json;
  if (typeof raw.enabled !== "boolean") return null;
  const products = Array.isArray(raw.products) ? KRA_PRODUCTS.filter((product) => (raw.products as unknown[]).includes(product)) : [];
  const pins: KraPin[] = [];
  for (const item of Array.isArray(raw.pins) ? raw.pins : []) {
    const pin = record(item);
    const state = pin.state === "verified" || pin.state === "review" ? pin.state : null;
    if (typeof pin.pin !== "string" || state === null) continue;
    pins.push({ pin: pin.pin, name: typeof pin.name === "string" ? pin.name : "", state, verifiedAt: textOrNull(pin.verifiedAt) });
  }
  return { enabled: raw.enabled, products, pins, environment: typeof raw.environment === "string" ? raw.environment : "production" };
}

export function kraOffers(status: KraStatus | null | undefined, product: KraProduct): boolean {
  return !!status?.enabled && status.products.includes(product);
}

/** The tax screen's footnote says returns can be filed from here only when it is so for real. */
export function kraOffersFiling(status: KraStatus | null | undefined): boolean {
  return (kraOffers(status, "tot") || kraOffers(status, "nil")) && !isKraTestMode(status);
}

/** Anything but the production gateway files and checks nothing for real. */
export function isKraTestMode(status: KraStatus | null | undefined): boolean {
  return !!status?.enabled && status.environment !== "production";
}

// --- answers ---

export interface PinCheck {
  valid: boolean;
  name: string | null;
  problem: string | null;
}

export interface ProofOfPin {
  pin: string;
  taxpayerType: TaxpayerType;
  taxpayerId: string;
  name: string;
}

export type TaxpayerType = "KE" | "NKE" | "NKENR" | "COMP";

export interface KraInvoice {
  supplierName: string | null;
  supplierPin: string | null;
  salesDate: string | null;
  invoiceDate: string | null;
  customerPin: string | null;
  total: number | null;
  taxable: number | null;
  tax: number | null;
}

export interface InvoiceCheck {
  found: boolean;
  invoice: KraInvoice | null;
}

export interface KraObligation {
  id: string;
  name: string;
}

export interface ObligationsAnswer {
  pin: string;
  obligations: KraObligation[];
}

/** `month` is the two-digit month and `year` the four-digit year of the period's last day. */
export interface ReturnPeriod {
  pin: string;
  month: string;
  year: string;
}

export interface TotFiled {
  ackNumber: string;
  prn: string | null;
  computedTax: number | null;
  utilizedCredit: number | null;
  taxPayable: number | null;
}

function readInvoice(value: unknown): KraInvoice | null {
  if (typeof value !== "object" || value === null) return null;
  const raw = record(value);
  return {
    supplierName: textOrNull(raw.supplierName),
    supplierPin: textOrNull(raw.supplierPin),
    salesDate: textOrNull(raw.salesDate),
    invoiceDate: textOrNull(raw.invoiceDate),
    customerPin: textOrNull(raw.customerPin),
    total: amountOrNull(raw.total),
    taxable: amountOrNull(raw.taxable),
    tax: amountOrNull(raw.tax),
  };
}

function readObligations(value: Json, pin: string): ObligationsAnswer {
  const obligations: KraObligation[] = [];
  for (const item of Array.isArray(value.obligations) ? value.obligations : []) {
    const raw = record(item);
    const name = textOrNull(raw.name);
    if (name === null) continue;
    obligations.push({ id: typeof raw.id === "string" || typeof raw.id === "number" ? String(raw.id) : name, name });
  }
  return { pin: textOrNull(value.pin) ?? pin, obligations };
}

/** An acknowledgement is the whole point of a filing: an answer without one is no answer. */
function ackOf(value: Json): string {
  const ack = textOrNull(value.ackNumber);
  if (ack === null) throw new KraError("unknown_outcome", KRA_UNREACHABLE, 200);
  return ack;
}

// --- calls ---

export interface KraGateway {
  status(signal?: AbortSignal): Promise<KraStatus>;
  pinCheck(pin: string, signal?: AbortSignal): Promise<PinCheck>;
  verifyPin(proof: ProofOfPin): Promise<KraStatus>;
  invoiceCheck(invoice: { invoiceNumber: string; invoiceDate: string }, signal?: AbortSignal): Promise<InvoiceCheck>;
  obligations(pin: string, signal?: AbortSignal): Promise<ObligationsAnswer>;
  fileTot(filing: ReturnPeriod & { grossTurnover: number }): Promise<TotFiled>;
  fileNil(filing: ReturnPeriod & { obligationCode: string }): Promise<{ ackNumber: string }>;
}

export function createKraGateway(service: WebService = webService): KraGateway {
  async function call(path: string, options: { body?: unknown; signal?: AbortSignal; timeoutMs?: number } = {}): Promise<Json> {
    const post = options.body !== undefined;
    let response: Response;
    let text: string;
    try {
      response = await service.fetch(`${BASE}${path}`, {
        method: post ? "POST" : "GET",
        credentials: "include",
        timeoutMs: options.timeoutMs ?? READ_TIMEOUT_MS,
        ...(options.signal ? { signal: options.signal } : {}),
        ...(post ? { headers: { "content-type": "application/json" }, body: JSON.stringify(options.body) } : {}),
      });
      text = await response.text();
    } catch (error) {
      if (isAbortError(error)) throw error;
      if (isUnreachable(error)) throw new KraError("network", KRA_OFFLINE, 0);
      throw error;
    }
    let body: unknown;
    try {
      body = JSON.parse(text) as unknown;
    } catch {
      body = undefined;
    }
    if (!response.ok || body === undefined) throw kraFailure(response.status, body);
    return record(body);
  }

  return {
    async status(signal) {
      const status = readKraStatus(await call("/status", { signal }));
      if (status === null) throw new KraError("upstream", KRA_UNREACHABLE, 200);
      return status;
    },
    async pinCheck(pin, signal) {
      const answer = await call("/pin-check", { body: { pin }, signal });
      return { valid: answer.valid === true, name: textOrNull(answer.name), problem: textOrNull(answer.problem) };
    },
    async verifyPin(proof) {
      const status = readKraStatus(await call("/pin/verify", { body: proof }));
      if (status === null) throw new KraError("upstream", KRA_UNREACHABLE, 200);
      return status;
    },
    async invoiceCheck({ invoiceNumber, invoiceDate }, signal) {
      const answer = await call("/invoice-check", { body: { invoiceNumber, invoiceDate }, signal });
      const invoice = answer.found === true ? readInvoice(answer.invoice) : null;
      return { found: invoice !== null, invoice };
    },
    async obligations(pin, signal) {
      return readObligations(await call(`/obligations/${encodeURIComponent(pin)}`, { signal }), pin);
    },
    async fileTot({ pin, month, year, grossTurnover }) {
      const answer = await call("/tot/file", { body: { pin, month, year, grossTurnover, confirmed: true }, timeoutMs: FILING_TIMEOUT_MS });
      return {
        ackNumber: ackOf(answer),
        prn: textOrNull(answer.prn),
        computedTax: amountOrNull(answer.computedTax),
        utilizedCredit: amountOrNull(answer.utilizedCredit),
        taxPayable: amountOrNull(answer.taxPayable),
      };
    },
    async fileNil({ pin, obligationCode, month, year }) {
      const answer = await call("/nil/file", { body: { pin, obligationCode, month, year, confirmed: true }, timeoutMs: FILING_TIMEOUT_MS });
      return { ackNumber: ackOf(answer) };
    },
  };
}

export const kraGateway: KraGateway = createKraGateway();
