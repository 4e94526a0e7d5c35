import { describe, expect, it } from "vitest";
import { inviteMessage, shareMessage } from "./invite";

const where = { origin: "https://app.example", site: "https://site.example", download: "https://get.example" };

describe("invitations", () => {
  it.each([
    ["accountant", "CODE-1", "Duka", "I keep our books at Duka on Tavoro: invoices, eTIMS, M-PESA and payroll in one place. Have a look. I get a reward if you join. https://app.example/r/CODE-1"],
    ["accountant", null, null, "I keep our books on Tavoro: invoices, eTIMS, M-PESA and payroll in one place. Have a look. https://site.example"],
    ["supplier", "CODE-1", "Duka", "Please send our invoices as KRA eTIMS invoices so we can claim the VAT. Tavoro signs them from your phone. I get a reward if you join. https://app.example/s/CODE-1"],
    ["supplier", null, "Duka", "Please send our invoices as KRA eTIMS invoices so we can claim the VAT. Tavoro signs them from your phone. https://get.example"],
  ] as const)("%s with code %s", (kind, code, business, text) => {
    expect(inviteMessage(kind, { code, business, ...where })).toBe(text);
  });

  it("opens a business invitation with the business and ends with the link", () => {
    const text = inviteMessage("business", { code: "A B", business: "Duka", ...where });
    expect(text.startsWith("I run my books and eTIMS on Tavoro at Duka.")).toBe(true);
    expect(text.endsWith("I get a reward if you join. https://app.example/r/A%20B")).toBe(true);
  });

  it.each([
    ["dealer", /^I'm a Tavoro Reseller\. I can show you on my phone\. .* I earn a reward if you join: L$/],
    ["customer", /^I run my books and eTIMS on Tavoro\. .* I get a reward if you join: L$/],
  ])("shares a %s's link", (track, pattern) => {
    expect(shareMessage(track, "L")).toMatch(pattern);
  });
});
