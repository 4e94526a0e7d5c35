// A small manifest of two lists for the extension screens' tests: trips with steps,
// a form and numbering; vehicles without steps, with a masked detail.
import type { Manifest } from "./manifest";

export const FLEET: Manifest = {
  id: "x.fleet",
  version: "1.0.0",
  name: "Fleet",
  summary: "Vehicles and their trips.",
  place: "Stock",
  permissions: [
    { id: "x.fleet.view", label: "See trips" },
    { id: "x.fleet.edit", label: "Record trips" },
    { id: "x.fleet.approve", label: "Send trips" },
  ],
  roleDefaults: { owner: ["*"], clerk: ["x.fleet.view", "x.fleet.edit", "bills.create"] },
  records: [
    {
      type: "x.fleet.trip",
      label: { one: "Trip", many: "Trips" },
      numbering: { prefix: "TR" },
      permissions: { view: "x.fleet.view", edit: "x.fleet.edit" },
      fields: [
        { key: "destination", type: "text", max: 100 },
        { key: "total", type: "money", label: "Trip cost" },
        { key: "due_date", type: "date", index: true },
        { key: "notes", type: "longtext" },
        { key: "km", type: "quantity", scale: 1 },
        { key: "stops", type: "lines", fields: [{ key: "place", type: "text", required: true }, { key: "cost", type: "money" }] },
        { key: "approved_note", type: "text", system: true },
      ],
      states: {
        initial: "draft",
        list: ["draft", "sent", "approved", "rejected", "done"],
        terminal: ["done"],
        editableIn: ["draft", "rejected"],
        transitions: [
          { from: "draft", action: "send", to: "sent", perm: "x.fleet.approve" },
          { from: "sent", action: "approve", to: "approved", by: "approvals" },
          { from: ["rejected", "draft"], action: "discard", to: "done" },
          { from: "approved", action: "close", to: "done", note: true },
        ],
      },
      display: "destination",
    },
    {
      type: "x.fleet.vehicle",
      label: { one: "Vehicle", many: "Vehicles" },
      permissions: { view: "x.fleet.view", edit: "x.fleet.edit" },
      fields: [
        { key: "plate", type: "text", pattern: "plate_ke", required: true },
        { key: "owner_pin", type: "text", class: "identity", pattern: "kra_pin" },
        { key: "seats", type: "number" },
        { key: "insured", type: "boolean" },
        { key: "fuel", type: "choice", options: [{ value: "petrol", label: "Petrol" }, { value: "diesel", label: "Diesel" }] },
        { key: "bought", type: "date" },
        { key: "colour", type: "text", deprecated: true },
      ],
      display: "plate",
    },
  ],
  forms: [{ record: "x.fleet.trip", groups: [{ label: "Where", fields: ["destination", "due_date", "approved_note"] }] }],
  slots: [
    { id: "approvers", kind: "ref<role>", label: "Approvers", required: true },
    { id: "fuel_account", kind: "ref<money.account>" },
  ],
  params: [
    { id: "limit", type: "money", label: "Limit", default: "5000.00" },
    { id: "days", type: "count", default: 3 },
    { id: "vat", type: "taxClass", default: "standard" },
    { id: "auto_close", type: "boolean", default: true },
  ],
  reports: [{ id: "by_state", label: "Trips by stage", record: "x.fleet.trip" }],
};

export const TRIP = FLEET.records[0]!;
export const VEHICLE = FLEET.records[1]!;
