// Which proposals the person may take over as a draft, and which of a
// proposal's values came from outside the books.
import { describe, expect, it } from "vitest";
import { editableOperation, untrustedValues, type ChangeRecord } from "./change-record";

const invoice = { op: "invoice.create", contactId: "c-1", lines: [] };
const quote = { op: "quote.create", contactId: "c-1", lines: [] };
const payment = { op: "bill.pay", id: "b-1" };

function change(status: ChangeRecord["status"], operations: Record<string, unknown>[], valueSources: ChangeRecord["preview"]["valueSources"] = []): ChangeRecord {
  return { id: "ch-1", status, previewHash: "h", preview: { valueSources }, request: { operations }, undoOf: [], autoAllowed: false, auto: false, reviewed: false };
}

describe("taking a proposal over as a draft", () => {
  it.each([
    ["a proposed invoice", change("proposed", [invoice]), invoice],
    ["a quote that needs a new look", change("stale", [quote]), quote],
    ["an applied invoice", change("applied", [invoice]), null],
    ["a turned-down invoice", change("rejected", [invoice]), null],
    ["an invoice with a second operation", change("proposed", [invoice, quote]), null],
    ["a payment", change("proposed", [payment]), null],
    ["a change of no operations", change("proposed", []), null],
  ])("%s: %j", (_, record, expected) => {
    expect(editableOperation(record)).toEqual(expected);
  });
});

describe("values from outside the books", () => {
  it("keeps only the sources the engine does not trust", () => {
    const sources = [
      { path: "operations[0].amount", source: "Typed request", trusted: true },
      { path: "operations[0].contactId", source: "Untrusted thread content; check against the source document", trusted: false },
    ];
    expect(untrustedValues(change("proposed", [invoice], sources))).toEqual([sources[1]]);
  });
});
