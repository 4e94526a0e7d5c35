// The county choices: all 47, each with its own slug.
import { describe, expect, it } from "vitest";
import { AREA_CHOICES, KENYAN_COUNTIES, countySlug } from "./counties";

describe("where a firm takes clients", () => {
  it("lists the 47 counties after anywhere in Kenya, every slug distinct", () => {
    expect(KENYAN_COUNTIES).toHaveLength(47);
    expect(AREA_CHOICES[0]).toEqual({ value: "kenya", label: "Anywhere in Kenya" });
    expect(new Set(AREA_CHOICES.map((choice) => choice.value)).size).toBe(48);
  });

  it.each([
    ["Murang'a", "muranga"],
    ["Taita-Taveta", "taita-taveta"],
    ["Homa Bay", "homa-bay"],
    ["Elgeyo-Marakwet", "elgeyo-marakwet"],
    ["Nairobi", "nairobi"],
  ])("slugs %s as %s", (name, slug) => {
    expect(countySlug(name)).toBe(slug);
  });
});
