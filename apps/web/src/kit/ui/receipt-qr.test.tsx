import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { ReceiptQr } from "./receipt-qr";

describe("the receipt QR", () => {
  it("draws the receipt's link under its label, and nothing for a link too long to encode", () => {
    const { container } = render(<ReceiptQr url="https://etims.kra.go.ke/common/link/etims/receipt/indexEtimsReceiptData?Data=P051234567X00ABCD" label="KRA receipt QR code" />);
    expect(screen.getByRole("img", { name: "KRA receipt QR code" }).getAttribute("shape-rendering")).toBe("crispEdges");
    expect(container.querySelector("path")?.getAttribute("d")).not.toBe("");
    const long = render(<ReceiptQr url={`https://etims.example/${"x".repeat(5000)}`} label="Too long" />);
    expect(long.container.innerHTML).toBe("");
  });
});
