// A receipt opens by what its bytes are, never by the type it declares: a picture
// shows as a thumbnail of its sniffed type and opens in a new tab; an SVG, HTML or
// PDF is only ever downloaded.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import "@/kit/test/setup";

const served = vi.hoisted(() => ({ file: null as { mime: string; bytes: number[] } | null }));
vi.mock("@/engine/client", async (original) => ({ ...(await original<object>()), db: { getAttachment: async () => served.file } }));
const { AttachmentLink } = await import("./receipts");

const made: Blob[] = [];
URL.createObjectURL = (blob: Blob) => {
  made.push(blob);
  return `blob:receipt-${made.length}`;
};
URL.revokeObjectURL = () => {};
afterEach(() => void (made.length = 0));

const text = (value: string) => Array.from(value, (c) => c.charCodeAt(0));
const PNG = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13];

describe("how a receipt opens", () => {
  it.each([
    ["a PNG declared as a PNG", "image/png", PNG, "inline", "image/png"],
    ["a PNG declared as an SVG", "image/svg+xml", PNG, "inline", "image/png"],
    ["a JPEG declared as HTML", "text/html", [0xff, 0xd8, 0xff, 0xe0], "inline", "image/jpeg"],
    ["an SVG declared as a PNG", "image/png", text("<svg xmlns='http://www.w3.org/2000/svg' onload='alert(1)'/>"), "download", "application/octet-stream"],
    ["HTML declared as a JPEG", "image/jpeg", text("<html><script>alert(1)</script></html>"), "download", "application/octet-stream"],
    ["a PDF", "application/pdf", text("%PDF-1.7\n"), "download", "application/octet-stream"],
  ])("%s", async (_, mime, bytes, opens, type) => {
    served.file = { mime, bytes };
    const view = render(
      <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
        <AttachmentLink id="att1" label="Open receipt 1" />
      </QueryClientProvider>,
    );
    const link = await view.findByRole("link", { name: "Open receipt 1" });
    expect(link.dataset.opens).toBe(opens);
    expect(link.hasAttribute("download")).toBe(opens === "download");
    expect(link.querySelector("img") !== null).toBe(opens === "inline");
    expect(made.map((blob) => blob.type)).toEqual([type]);
  });
});
