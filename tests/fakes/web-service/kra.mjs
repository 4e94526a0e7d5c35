// The maker's KRA gateway under /api/kra: what it offers, PIN checks and the
// proof that a user may file for a PIN, invoice checks, the taxes on a PIN, and
// turnover-tax and nil filings on iTax. Answers are scripted per PIN, invoice
// number or call through `kraOf(state)`; statuses, delays and dropped
// connections through the service's own `script`. Failures carry the
// gateway's `{error, message}`; amounts are minor units as the books keep them.
import { randomBytes } from "node:crypto";
import { HttpError } from "./http.mjs";
import { sessionOf } from "./auth.mjs";
import { now } from "./state.mjs";

const PIN = /^[AP]\d{9}[A-Z]$/;
const TAXPAYER_TYPES = new Set(["KE", "NKE", "NKENR", "COMP"]);
const TAXPAYER_ID = /^[A-Za-z0-9][A-Za-z0-9/ -]{2,24}$/;
const MONTH = /^(0[1-9]|1[0-2])$/;
const YEAR = /^\d{4}$/;
const NIL_CODES = new Set(["1", "5", "8"]);
const TOT_RATE_BPS = 150;
export const PRODUCTS = ["obligations", "pin", "invoice", "tot", "nil"];

const fail = (status, code, message) => {
  throw new HttpError(status, code, message);
};

export function defaultKra() {
  return {
    enabled: true,
    products: [...PRODUCTS],
    environment: "sandbox",
    /** The PINs proven for the signed-in user: {pin, name, state, verifiedAt}. */
    pins: [],
    /** pin → {valid, name, problem}; a well-formed PIN not listed is valid without a name. */
    pinChecks: new Map(),
    /** What proving a PIN gives: "verified", "review", or a failure {status, error, message}. */
    verifyOutcome: "verified",
    /** invoice number → the invoice KRA holds (supplierName, supplierPin, salesDate, …). */
    invoices: new Map(),
    /** pin → [{id, name}]; a PIN not listed has no taxes. */
    obligations: new Map(),
    /** Replaces the worked-out answer of the next TOT filings: {ackNumber?, prn?, computedTax?, utilizedCredit?, taxPayable?}. */
    totReply: null,
    /** Every filing received: {kind, pin, month, year, grossTurnover?, obligationCode?, reply}. */
    filings: [],
  };
}

export function kraOf(state) {
  state.kra ??= defaultKra();
  return state.kra;
}

function statusView(kra) {
  if (!kra.enabled) return { enabled: false, products: [], pins: [], environment: kra.environment };
  return { enabled: true, products: [...kra.products], pins: kra.pins.map((pin) => ({ ...pin })), environment: kra.environment };
}

function requireUser(ctx) {
  if (!sessionOf(ctx)) fail(401, "unauthorized", "Sign in to use the KRA gateway.");
}

function requireProduct(kra, ...products) {
  if (!kra.enabled || !products.some((product) => kra.products.includes(product))) {
    fail(404, "kra_disabled", "The KRA gateway is not available.");
  }
}

function pinOf(value) {
  const pin = typeof value === "string" ? value.replace(/\s+/g, "").toUpperCase() : "";
  if (!PIN.test(pin)) fail(400, "invalid", "A KRA PIN is a letter, 9 digits and a letter");
  return pin;
}

function pinCheck(ctx, kra) {
  requireProduct(kra, "pin");
  const pin = pinOf(ctx.body?.pin);
  const known = kra.pinChecks.get(pin);
  return { json: { valid: true, name: null, problem: null, ...known } };
}

function verifyPin(ctx, kra) {
  requireProduct(kra, "tot", "nil");
  const { taxpayerType, taxpayerId, name } = ctx.body ?? {};
  const pin = pinOf(ctx.body?.pin);
  if (!TAXPAYER_TYPES.has(taxpayerType)) fail(400, "invalid", "Choose the ID type.");
  if (typeof taxpayerId !== "string" || !TAXPAYER_ID.test(taxpayerId.trim())) fail(400, "invalid", "Enter the ID number");
  if (typeof name !== "string" || name.trim().length < 2 || name.length > 120) fail(400, "invalid", "Enter the name");
  const outcome = kra.verifyOutcome;
  if (typeof outcome === "object" && outcome !== null) fail(outcome.status ?? 400, outcome.error, outcome.message);
  const proven = { pin, name: name.trim(), state: outcome, verifiedAt: new Date(now(ctx.state)).toISOString() };
  kra.pins = [...kra.pins.filter((known) => known.pin !== pin), proven];
  return { json: statusView(kra) };
}

function invoiceCheck(ctx, kra) {
  requireProduct(kra, "invoice");
  const { invoiceNumber, invoiceDate } = ctx.body ?? {};
  if (typeof invoiceNumber !== "string" || invoiceNumber.trim() === "") fail(400, "invalid", "Give the invoice number.");
  if (typeof invoiceDate !== "string" || !/^\d{4}-\d{2}-\d{2}$/.test(invoiceDate)) fail(400, "invalid", "Give the invoice date.");
  const invoice = kra.invoices.get(invoiceNumber.trim().toUpperCase());
  return { json: invoice ? { found: true, invoice } : { found: false, invoice: null } };
}

function obligations(ctx, kra, rawPin) {
  requireProduct(kra, "obligations");
  const pin = pinOf(decodeURIComponent(rawPin));
  return { json: { pin, obligations: (kra.obligations.get(pin) ?? []).map((item) => ({ ...item })) } };
}

/** The PIN a filing is for must be proven and checked; the return must be confirmed and not filed before. */
function filingOf(ctx, kra, kind) {
  const { month, year, confirmed } = ctx.body ?? {};
  const pin = pinOf(ctx.body?.pin);
  if (confirmed !== true) fail(400, "invalid", "Confirm the return before filing it.");
  if (typeof month !== "string" || !MONTH.test(month) || typeof year !== "string" || !YEAR.test(year)) {
    fail(400, "invalid", "Give the month and year of the return.");
  }
  const proven = kra.pins.find((known) => known.pin === pin);
  if (!proven) fail(403, "not_verified", "Prove this PIN is yours before filing for it.");
  if (proven.state === "review") fail(409, "review", "This PIN is still being checked.");
  const code = kind === "nil" ? ctx.body?.obligationCode : null;
  if (kind === "nil" && !NIL_CODES.has(code)) fail(400, "invalid", "This tax can't be filed as a nil return here.");
  const same = (filing) => filing.kind === kind && filing.pin === pin && filing.month === month && filing.year === year && filing.obligationCode === code;
  if (kra.filings.some(same)) fail(409, "already_filed", "A return for this period is already filed on iTax.");
  return { pin, month, year, obligationCode: code };
}

const ackNumber = () => `KRA${randomBytes(6).toString("hex").toUpperCase()}`;

function fileTot(ctx, kra) {
  requireProduct(kra, "tot");
  const filing = filingOf(ctx, kra, "tot");
  const gross = ctx.body?.grossTurnover;
  if (!Number.isSafeInteger(gross) || gross < 0) fail(400, "invalid", "Give the gross turnover in whole cents.");
  const computedTax = Math.round((gross * TOT_RATE_BPS) / 10_000);
  const reply = {
    ackNumber: ackNumber(),
    prn: `2026${randomBytes(5).toString("hex").toUpperCase()}`,
    computedTax,
    utilizedCredit: 0,
    taxPayable: computedTax,
    ...kra.totReply,
  };
  kra.filings.push({ kind: "tot", ...filing, grossTurnover: gross, reply });
  return { json: reply };
}

function fileNil(ctx, kra) {
  requireProduct(kra, "nil");
  const filing = filingOf(ctx, kra, "nil");
  const reply = { ackNumber: ackNumber() };
  kra.filings.push({ kind: "nil", ...filing, reply });
  return { json: reply };
}

/** Answers a request under /api/kra/, or null for a path the gateway does not have. */
export function kraRoute(ctx) {
  const kra = kraOf(ctx.state);
  const call = `${ctx.method} ${ctx.path}`;
  const obligationsPath = /^\/api\/kra\/obligations\/([^/]+)$/.exec(ctx.path);
  const known =
    call === "GET /api/kra/status" ||
    (ctx.method === "POST" && ["pin-check", "pin/verify", "invoice-check", "tot/file", "nil/file"].some((name) => ctx.path === `/api/kra/${name}`)) ||
    (ctx.method === "GET" && obligationsPath);
  if (!known) return null;
  requireUser(ctx);
  switch (call) {
    case "GET /api/kra/status":
      return { json: statusView(kra) };
    case "POST /api/kra/pin-check":
      return pinCheck(ctx, kra);
    case "POST /api/kra/pin/verify":
      return verifyPin(ctx, kra);
    case "POST /api/kra/invoice-check":
      return invoiceCheck(ctx, kra);
    case "POST /api/kra/tot/file":
      return fileTot(ctx, kra);
    case "POST /api/kra/nil/file":
      return fileNil(ctx, kra);
    default:
      return obligations(ctx, kra, obligationsPath[1]);
  }
}
