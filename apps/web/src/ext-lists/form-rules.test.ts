import { describe, expect, it } from "vitest";
import type { Field } from "@/ext-common/manifest";
import { TRIP, VEHICLE } from "@/ext-common/test-manifest";
import { checkFieldValue, errorField, fieldsToSend, inputValue, newUlid, tidyMoneyText } from "./form-rules";

const field = (over: Partial<Field>): Field => ({ key: "amount", type: "text", label: "Amount", ...over });

describe("checks before sending", () => {
  it.each<[Partial<Field>, string, unknown]>([
    [{ type: "money" }, "1,500.5", "1500.50"],
    [{ type: "money" }, "-0007", "-7.00"],
    [{ type: "money" }, "-0.00", "0.00"],
    [{ type: "number" }, "1 200", 1200],
    [{ type: "quantity", scale: 2 }, "1.5", "1.50"],
    [{ type: "quantity" }, "12", "12"],
    [{ type: "date" }, "2026-03-01", "2026-03-01"],
    [{ type: "text", pattern: "phone_ke" }, " 0712 345 678 ", "0712 345 678"],
    [{ type: "text", pattern: "kra_pin", class: "identity" }, "••• 12Z", "••• 12Z"],
    [{ type: "text" }, "  ", undefined],
  ])("%o takes %j as %j", (over, typed, sent) => {
    expect(checkFieldValue(field(over), typed)).toEqual({ ok: true, value: sent });
  });

  it.each<[Partial<Field>, string, string]>([
    [{ type: "money" }, "1500.555", "Amount: enter an amount like 1,500.50"],
    [{ type: "money" }, "1234567890123456", "Amount: enter an amount like 1,500.50"],
    [{ type: "number" }, "1.5", "Amount: enter a whole number"],
    [{ type: "quantity" }, "1.5", "Amount: enter a quantity with at most 0 decimals"],
    [{ type: "quantity", scale: 7 }, "1.2345", "Amount: enter a quantity with at most 3 decimals"],
    [{ type: "date" }, "1/3/2026", "Amount: choose a date"],
    [{ type: "text", max: 3 }, "abcd", "Amount: at most 3 characters"],
    [{ type: "text", pattern: "plate_ke" }, "KABCDE", "Amount: check the format"],
    [{ type: "text", pattern: "kra_pin" }, "A123456789z", "Amount: check the format"],
    [{ type: "text", pattern: "email" }, "a@b@c.ke", "Amount: check the format"],
    [{ type: "choice", required: true }, "", "Amount: fill this in"],
  ])("%o refuses %j", (over, typed, error) => {
    expect(checkFieldValue(field(over), typed)).toEqual({ ok: false, error });
  });

  it("checks each line's details under the lines' label", () => {
    const stops = TRIP.fields.find((each) => each.key === "stops")!;
    expect(checkFieldValue(stops, [{ place: "Naivasha", cost: "1,000" }])).toEqual({ ok: true, value: [{ place: "Naivasha", cost: "1000.00" }] });
    expect(checkFieldValue(stops, [{ place: "", cost: "" }])).toEqual({ ok: false, error: "Stops: Place: fill this in" });
  });
});

describe("what a save sends", () => {
  const fields = VEHICLE.fields;

  it("a new record: every filled field, switches as they stand", () => {
    expect(fieldsToSend(fields, { plate: "KAA 123A", seats: "", insured: false, fuel: "diesel" })).toEqual({
      ok: true,
      fields: { plate: "KAA 123A", insured: false, fuel: "diesel" },
    });
  });

  it("an edit: only what changed, a cleared field as null, an amount equal by value left out", () => {
    const stored = { plate: "KAA 123A", seats: 14, bought: "2025-01-01", owner_pin: "••• 45Z" };
    const values = { ...Object.fromEntries(fields.map((each) => [each.key, inputValue(each, stored[each.key as keyof typeof stored])])), seats: "15", bought: "" };
    expect(fieldsToSend(fields, values, stored)).toEqual({ ok: true, fields: { seats: 15, bought: null } });
    const trip = { total: "1500.50", km: "2.5" };
    const tripValues = { total: "1,500.5", km: "2.5", destination: "", due_date: "", notes: "", stops: [] };
    expect(fieldsToSend(TRIP.fields.filter((each) => !each.system), tripValues, trip)).toEqual({ ok: true, fields: {} });
  });

  it("names the field of the first error", () => {
    const check = fieldsToSend(fields, { plate: "" });
    expect(check).toEqual({ ok: false, error: "Plate: fill this in", field: "plate" });
    expect(errorField(fields, "Seats: enter a whole number")).toBe("seats");
    expect(errorField(fields, "Something else")).toBeUndefined();
  });
});

describe("small pieces", () => {
  it("writes an amount back with separators and two decimals, leaving what does not read", () => {
    expect(["1500.5", "1234567", "-0012.3", "12.345", "abc"].map(tidyMoneyText)).toEqual(["1,500.50", "1,234,567.00", "-12.30", "12.345", "abc"]);
  });

  it("makes a ULID of the time and sixteen random characters", () => {
    const id = newUlid(1_700_000_000_000, (count) => new Uint8Array(count).fill(31));
    expect(id).toHaveLength(26);
    expect(id).toBe("01HF7YAT00ZZZZZZZZZZZZZZZZ");
    expect(newUlid()).toMatch(/^[0-9A-HJKMNP-TV-Z]{26}$/);
  });
});
