import { describe, expect, it } from "vitest";
import { whatsAppUrl } from "./support";

describe("a WhatsApp link", () => {
  it("sends to the supplier's number, else to anyone", () => {
    expect(whatsAppUrl("hi there", "254712345678")).toBe("https://wa.me/254712345678?text=hi%20there");
    expect(whatsAppUrl("hi")).toBe("https://wa.me/?text=hi");
  });
});
