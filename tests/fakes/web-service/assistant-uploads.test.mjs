// The assistant's uploads and bill reader: the fixture bills read twice, any
// other file refused in plain words, and a file read only under the book that
// sent it.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import { BILL_UNREADABLE, MAX_UPLOAD_BYTES, UPLOAD_TOO_LARGE, UPLOAD_UNKNOWN } from "./assistant-uploads.mjs";
import { sharedFake } from "./shared-fake.mjs";

const fake = await sharedFake();
const FIXTURES = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "..", "fixtures", "bills");
const fixture = (name) => readFileSync(path.join(FIXTURES, name));
const BOOK = { "x-tavoro-book-id": "book-1", "x-tavoro-book-kind": "device" };

async function upload(bytes, type, name, headers = BOOK) {
  return fake.request("POST", "/api/assistant/upload", {
    body: bytes,
    headers: { ...headers, "content-type": type, "x-file-name": encodeURIComponent(name) },
  });
}

async function readings(fileId, headers = BOOK) {
  return fake.request("POST", "/api/assistant/bill-readings", { body: { fileId }, headers });
}

test("the fixture bills are read twice; the photo's second reading is looser", async () => {
  const pdf = await upload(fixture("fuel-bill.pdf"), "application/pdf", "bili ya mafuta.pdf");
  assert.equal(pdf.status, 200);
  const kept = pdf.json();
  assert.equal(kept.name, "bili ya mafuta.pdf");
  assert.equal(kept.type, "application/pdf");
  const [first, second] = (await readings(kept.fileId)).json().passes;
  assert.deepEqual(first, second);
  assert.deepEqual(
    { ...first, lines: first.lines.length },
    {
      supplierName: "Savanna Petroleum Services Ltd", supplierPin: "P051234567X", invoiceNumber: "INV-26-0417",
      date: "2026-12-14", subtotal: "30,860.00", vat: "4,937.60", total: "35,797.60", lines: 3,
    },
  );
  assert.deepEqual(first.lines[0], { description: "Diesel (AGO), litres", quantity: "120", amount: "19,860.00" });

  const photo = (await upload(fixture("fuel-bill-photo.jpg"), "image/jpeg", "photo.jpg")).json();
  const [plain, loose] = (await readings(photo.fileId)).json().passes;
  assert.deepEqual(plain, first);
  assert.equal(loose.supplierPin, "p051 234 567x");
  assert.equal(loose.total, "KES 35,797.60");
  assert.deepEqual(loose.lines.map((line) => line.amount), ["19,860.00", "6,800.00", "4,500.00"]);
});

test("a file it cannot read, another book's file and bad uploads are refused plainly", async () => {
  const cases = [
    ["a text file", "text/plain", Buffer.from("not a bill"), 422, BILL_UNREADABLE],
    ["the PDF's bytes under another type", "text/plain", fixture("fuel-bill.pdf"), 422, BILL_UNREADABLE],
    ["another picture", "image/png", Buffer.from("\x89PNG other"), 422, BILL_UNREADABLE],
  ];
  for (const [name, type, bytes, status, message] of cases) {
    const { fileId } = (await upload(bytes, type, "x")).json();
    const reply = await readings(fileId);
    assert.equal(reply.status, status, name);
    assert.equal(reply.json().message, message, name);
  }

  const { fileId } = (await upload(fixture("fuel-bill.pdf"), "application/pdf", "bill.pdf")).json();
  const other = await readings(fileId, { ...BOOK, "x-tavoro-book-id": "book-2" });
  assert.equal(other.status, 400);
  assert.equal(other.json().message, UPLOAD_UNKNOWN);
  assert.equal((await readings("file-none")).json().message, UPLOAD_UNKNOWN);
  assert.equal((await readings(fileId, {})).status, 400, "no book named");

  const large = await upload(Buffer.alloc(MAX_UPLOAD_BYTES + 1), "application/pdf", "big.pdf");
  assert.equal(large.status, 413);
  assert.equal(large.json().message, UPLOAD_TOO_LARGE);
  assert.equal((await upload(Buffer.alloc(MAX_UPLOAD_BYTES), "application/pdf", "edge.pdf")).status, 200, "8 MiB itself is taken");
  const badName = await fake.request("POST", "/api/assistant/upload", {
    body: Buffer.from("x"),
    headers: { ...BOOK, "content-type": "text/plain", "x-file-name": "%E0%A4%A" },
  });
  assert.equal(badName.status, 400, "a name that is not percent-encoded");
});

test("the receipt reader reads the fuel bill's photo into fields with a confidence, and nothing of another photo", async () => {
  const capture = (image, mediaType, headers = BOOK) => fake.request("POST", "/api/assistant/capture", { body: { image, mediaType }, headers });
  const read = (await capture(fixture("fuel-bill-photo.jpg").toString("base64"), "image/jpeg")).json();
  assert.deepEqual(read.total, { value: 35_797.6, confidence: "high" });
  assert.deepEqual(read.supplierName, { value: "Savanna Petroleum Services Ltd", confidence: "medium" });
  assert.deepEqual(read.lineItems.map((item) => item.value), ["Diesel (AGO), litres", "Engine oil 15W-40, 5 L can", "Generator service, 20 kVA"]);
  assert.deepEqual((await capture(Buffer.from("\x89PNG other").toString("base64"), "image/png")).json(), { lineItems: [] });
  for (const [image, mediaType, headers, status] of [
    ["", "image/jpeg", BOOK, 400],
    ["abcd", "application/pdf", BOOK, 400],
    ["abcd", "image/jpeg", {}, 400],
  ]) {
    assert.equal((await capture(image, mediaType, headers)).status, status, `${mediaType} ${JSON.stringify(headers)}`);
  }
});
