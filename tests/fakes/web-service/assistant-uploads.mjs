// The assistant service's files: an upload kept under the book that sent it,
// the receipt reader, which reads one photo of a receipt into fields with their
// confidence, and the bill reader, which reads an uploaded bill twice, independently, as
// the capture screen hands both readings to the engine. It knows the bills of
// tests/fixtures/bills by the hash of their bytes (the PDF reads the same both
// times; the photo's second reading spells the PIN loosely and misreads one
// amount); any other file is one it could not read. Uploads live in the fake's
// state under `assistantUploads`, made on first use so `reset()` forgets them.
import { createHash, randomUUID } from "node:crypto";
import { readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { HttpError } from "./http.mjs";

export const MAX_UPLOAD_BYTES = 8_388_608;
export const UPLOAD_TOO_LARGE = "Files can be at most 8 MB.";
export const BILL_UNREADABLE = "Tavoro could not read a bill in this file. Try a sharper photo, or enter the bill by hand.";
export const UPLOAD_UNKNOWN = "That file is no longer with the assistant. Choose it again.";
const READABLE_TYPES = new Set(["application/pdf", "image/jpeg", "image/png", "image/webp"]);

const FIXTURES = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "..", "fixtures", "bills");
const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");

/** A reading as the engine's bill capture takes it, of the bill's facts. */
function readingOf(bill, changes = {}) {
  return {
    supplierName: bill.supplier.name,
    supplierPin: bill.supplier.pin,
    invoiceNumber: bill.invoiceNumber,
    date: bill.date,
    subtotal: bill.subtotal,
    vat: bill.vat,
    total: bill.total,
    lines: bill.lines.map((line, index) => ({
      description: line.description,
      quantity: line.quantity,
      amount: changes.lineAmounts?.[index] ?? line.amount,
    })),
    ...changes.fields,
  };
}

function knownBills() {
  const bill = JSON.parse(readFileSync(path.join(FIXTURES, "fuel-bill.json"), "utf8"));
  const pdf = readFileSync(path.join(FIXTURES, "fuel-bill.pdf"));
  const photo = readFileSync(path.join(FIXTURES, "fuel-bill-photo.jpg"));
  const loose = readingOf(bill, {
    fields: { supplierPin: "p051 234 567x", total: `KES ${bill.total}` },
    lineAmounts: { 1: "6,800.00" },
  });
  return new Map([
    [sha256(pdf), [readingOf(bill), readingOf(bill)]],
    [sha256(photo), [readingOf(bill), loose]],
  ]);
}

let bills = null;
let receipts = null;

/** The receipt reader's fields of the fuel bill's photo: the supplier's name read less surely. */
function knownReceipts() {
  const bill = JSON.parse(readFileSync(path.join(FIXTURES, "fuel-bill.json"), "utf8"));
  const photo = readFileSync(path.join(FIXTURES, "fuel-bill-photo.jpg"));
  const sure = (value) => ({ value, confidence: "high" });
  return new Map([
    [
      sha256(photo),
      {
        total: sure(Number(bill.total.replace(/,/g, ""))),
        currency: sure("KES"),
        date: sure(bill.date),
        lineItems: bill.lines.map((line) => sure(line.description)),
        paymentMethod: sure("mpesa"),
        supplierName: { value: bill.supplier.name, confidence: "medium" },
        supplierPin: sure(bill.supplier.pin),
        invoiceNumber: sure(bill.invoiceNumber),
      },
    ],
  ]);
}

// A JPEG, PNG or WebP photo as base64 with its media type; a photo it does not know reads as nothing.
function capture(ctx) {
  bookOf(ctx);
  const { image, mediaType } = ctx.body ?? {};
  if (typeof image !== "string" || !["image/jpeg", "image/png", "image/webp"].includes(mediaType)) {
    throw new HttpError(400, "INVALID_INPUT", "Send a JPEG, PNG or WebP photo of the receipt.");
  }
  const bytes = Buffer.from(image, "base64");
  if (bytes.length === 0) throw new HttpError(400, "INVALID_INPUT", "The photo is empty.");
  if (bytes.length > MAX_UPLOAD_BYTES) throw new HttpError(413, "TOO_LARGE", UPLOAD_TOO_LARGE);
  receipts ??= knownReceipts();
  return { json: structuredClone(receipts.get(sha256(bytes)) ?? { lineItems: [] }) };
}

export function assistantUploadsOf(state) {
  state.assistantUploads ??= new Map();
  return state.assistantUploads;
}

function bookOf(ctx) {
  const bookId = ctx.headers["x-tavoro-book-id"];
  const kind = ctx.headers["x-tavoro-book-kind"];
  if (!bookId || (kind !== "cloud" && kind !== "device")) {
    throw new HttpError(400, "INVALID_INPUT", "Say which book the request is for.");
  }
  return bookId;
}

function fileName(header) {
  try {
    return decodeURIComponent(header ?? "");
  } catch {
    throw new HttpError(400, "INVALID_INPUT", "The file name is not percent-encoded.");
  }
}

function upload(ctx) {
  const bookId = bookOf(ctx);
  if (ctx.raw.length === 0) throw new HttpError(400, "INVALID_INPUT", "The file is empty.");
  if (ctx.raw.length > MAX_UPLOAD_BYTES) throw new HttpError(413, "TOO_LARGE", UPLOAD_TOO_LARGE);
  const kept = {
    fileId: `file-${randomUUID()}`,
    bookId,
    name: fileName(ctx.headers["x-file-name"]),
    type: String(ctx.headers["content-type"] ?? "application/octet-stream").split(";")[0].trim(),
    size: ctx.raw.length,
    sha256: sha256(ctx.raw),
  };
  assistantUploadsOf(ctx.state).set(kept.fileId, kept);
  return { json: { fileId: kept.fileId, name: kept.name, type: kept.type, size: kept.size } };
}

function billReadings(ctx) {
  const bookId = bookOf(ctx);
  const fileId = ctx.body?.fileId;
  if (typeof fileId !== "string") throw new HttpError(400, "INVALID_INPUT", "Name the uploaded file.");
  const file = assistantUploadsOf(ctx.state).get(fileId);
  // Another book's file is as unknown here as one never sent.
  if (!file || file.bookId !== bookId) throw new HttpError(400, "INVALID_INPUT", UPLOAD_UNKNOWN);
  bills ??= knownBills();
  const passes = READABLE_TYPES.has(file.type) ? bills.get(file.sha256) : undefined;
  if (!passes) throw new HttpError(422, "UNREADABLE", BILL_UNREADABLE);
  return { json: { fileId, passes: structuredClone(passes) } };
}

export const assistantUploadRoutes = {
  "POST /api/assistant/upload": upload,
  "POST /api/assistant/bill-readings": billReadings,
  "POST /api/assistant/capture": capture,
};
