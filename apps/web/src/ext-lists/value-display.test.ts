import { describe, expect, it, vi } from "vitest";
import type { Field } from "@/ext-common/manifest";
import { displayValue } from "./value-display";

vi.mock("@/wasm/core", () => import("@/kit/test/fake-core"));

const context = { symbol: "KSh", locale: "en-KE", linkLabel: (target: string, id: string) => (target === "stock.item" && id === "i1" ? "Maize flour" : undefined) };
const field = (over: Partial<Field>): Field => ({ key: "k", type: "text", ...over });

describe("values on screen", () => {
  it.each<[Partial<Field>, unknown, string]>([
    [{ type: "money" }, "1500.5", "KSh 1,500.50"],
    [{ type: "money" }, "-0.05", "−KSh 0.05"],
    [{ type: "number" }, 1234567, "1,234,567"],
    [{ type: "quantity" }, "12345.25", "12,345.25"],
    [{ type: "boolean" }, false, "No"],
    [{ type: "choice", options: [{ value: "d", label: "Diesel" }] }, "d", "Diesel"],
    [{ type: "link", to: "stock.item" }, "i1", "Maize flour"],
    [{ type: "link", to: "hr.employee" }, "e9", "Employee"],
    [{ type: "attachment" }, "a1", "Photo or file"],
    [{ type: "lines" }, [{}, {}], "2"],
    [{ type: "text" }, "", "—"],
    [{ type: "money" }, null, "—"],
  ])("%o shows %j as %s", (over, value, shown) => {
    expect(displayValue(field(over), value, context)).toBe(shown);
  });
});
