// Which stored files open inside the page: only what the engine serves inline, and then
// only an image or PDF type; everything else is a download whatever it claims to be.
import { describe, expect, it } from "vitest";
import { inlineType } from "./receipts";

describe("how a receipt opens", () => {
  it.each([
    ["a JPEG the engine serves inline", { disposition: "inline", contentType: "image/jpeg" }, "image/jpeg"],
    ["a PDF the engine serves inline", { disposition: "inline", contentType: "application/pdf" }, "application/pdf"],
    ["a type named in capitals", { disposition: "inline", contentType: "IMAGE/PNG" }, "image/png"],
    ["a picture whose bytes are a page", { disposition: "attachment", contentType: "application/octet-stream", mime: "image/png" }, null],
    ["an SVG, even if marked inline", { disposition: "inline", contentType: "image/svg+xml" }, null],
    ["HTML, even if marked inline", { disposition: "inline", contentType: "text/html" }, null],
    ["a file without a disposition", { contentType: "image/jpeg" }, null],
    ["no file", null, null],
  ])("%s", (_, file, type) => {
    expect(inlineType(file)).toBe(type);
  });
});
