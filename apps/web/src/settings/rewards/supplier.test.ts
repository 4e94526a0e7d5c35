import { describe, expect, it } from "vitest";
import { supplierAcceptance, supplierHeading, supplierTitle } from "./supplier";

describe("supplier invitation words", () => {
  it.each([
    { sender: { active: true, firstName: "Achieng", town: "Kisumu" }, title: "Achieng asked for eTIMS invoices", heading: "Achieng from Kisumu invited you" },
    { sender: { active: true, firstName: "Achieng", town: " " }, title: "Achieng asked for eTIMS invoices", heading: "Achieng invited you" },
    { sender: { active: false, firstName: "Achieng" }, title: "A customer asked for eTIMS invoices", heading: "Achieng invited you" },
  ])("$title / $heading", ({ sender, title, heading }) => {
    expect(supplierTitle(sender)).toBe(title);
    expect(supplierHeading(sender)).toBe(heading);
  });

  it("names a customer while the sender is unknown", () => {
    expect(supplierTitle(undefined)).toBe("A customer asked for eTIMS invoices");
  });
});

describe("supplierAcceptance", () => {
  const book = { lineage: "lin_1", businessName: "Duka la Mama" };

  it("sends the PIN and phone in their forms with the book's lineage and name", () => {
    expect(supplierAcceptance("ACHIENG", { kraPin: "p051 234 567x", payerPhone: "+254 712 345 678" }, book, "dev")).toEqual({
      r: "ACHIENG",
      kraPin: "P051234567X",
      payerPhone: "254712345678",
      bookLineage: "lin_1",
      businessName: "Duka la Mama",
      deviceId: "dev",
    });
  });

  it("leaves the name out without a company and cuts a long one to 100 characters", () => {
    const none = supplierAcceptance("ACHIENG", { kraPin: "P051234567X", payerPhone: "0712345678" }, { lineage: "l", businessName: null }, "d");
    expect(none).not.toHaveProperty("businessName");
    const long = supplierAcceptance("ACHIENG", { kraPin: "P051234567X", payerPhone: "0712345678" }, { lineage: "l", businessName: "x".repeat(140) }, "d");
    expect(long?.businessName).toHaveLength(100);
  });

  it.each([
    { kraPin: "B051234567X", payerPhone: "0712345678" },
    { kraPin: "P051234567X", payerPhone: "0212345678" },
  ])("refuses $kraPin / $payerPhone", (form) => {
    expect(supplierAcceptance("ACHIENG", form, book, "d")).toBeNull();
  });
});
