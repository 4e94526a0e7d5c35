// Only bytes that really are a picture show in the page, under the type sniffed
// from them; the type a file declares is never read.
import { describe, expect, it } from "vitest";
import { attachmentBlob, attachmentBytes, attachmentView, sniffImageType } from "./attachment-view";

const bytes = (...parts: (string | number[])[]) =>
  Uint8Array.from(parts.flatMap((part) => (typeof part === "string" ? Array.from(part, (c) => c.charCodeAt(0)) : part)));

const PNG = bytes([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], [0, 0, 0, 13], "IHDR");
const JPEG = bytes([0xff, 0xd8, 0xff, 0xe0], [0, 16], "JFIF");
const SVG = bytes("<svg xmlns='http://www.w3.org/2000/svg' onload='alert(1)'/>");
const PDF = bytes("%PDF-1.7\n1 0 obj");

describe("what a stored file's bytes allow", () => {
  it.each([
    ["a PNG", PNG, "image/png"],
    ["a JPEG", JPEG, "image/jpeg"],
    ["a GIF of either version", bytes("GIF89a", [1, 0, 1, 0]), "image/gif"],
    ["an old GIF", bytes("GIF87a", [1, 0, 1, 0]), "image/gif"],
    ["a WebP", bytes("RIFF", [36, 0, 0, 0], "WEBPVP8 "), "image/webp"],
    ["an SVG", SVG, null],
    ["HTML", bytes("<html><script>alert(1)</script></html>"), null],
    ["a PDF", PDF, null],
    ["a RIFF that is no WebP (a sound)", bytes("RIFF", [36, 0, 0, 0], "WAVEfmt "), null],
    ["a PNG cut short in its signature", PNG.slice(0, 5), null],
    ["nothing at all", new Uint8Array(), null],
    ["a page that begins with the PNG signature's letters but not its bytes", bytes("PNG\r\n<script>"), null],
  ])("%s", (_, file, type) => {
    expect(sniffImageType(file)).toBe(type);
  });

  // The declared types the engine kept with each file play no part: what travels is the bytes.
  it.each([
    ["an SVG declared as a PNG", SVG, { opens: "download", type: "application/octet-stream" }],
    ["a PNG declared as an SVG", PNG, { opens: "image", type: "image/png" }],
    ["a PDF declared as a PDF", PDF, { opens: "download", type: "application/octet-stream" }],
  ])("%s", async (_, file, view) => {
    expect(attachmentView(file)).toEqual(view);
    const made = attachmentBlob(file);
    expect(made.view).toEqual(view);
    expect(made.blob.type).toBe(view.type);
    expect(new Uint8Array(await made.blob.arrayBuffer())).toEqual(file);
  });

  it("reads the bytes as the engine hands them back, from JSON numbers too", () => {
    expect(attachmentView(attachmentBytes(Array.from(JPEG)))).toEqual({ opens: "image", type: "image/jpeg" });
    expect(attachmentBytes(null)).toEqual(new Uint8Array());
  });
});
