// A full-page picture keeps the page as wide as it is: a wide layout that gave way to its
// narrow one while the picture was taken would drop an open list and what was typed in it.
import assert from "node:assert/strict";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import { fullPageShot } from "./full-page-shot.mjs";
import { requireFromWeb } from "./paths.mjs";

const CHROMIUM = process.env.TAVORO_CHROMIUM ?? "/usr/bin/chromium";
let browser;
let folder;
before(async () => {
  const { chromium } = requireFromWeb("playwright-core");
  browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: ["--no-sandbox"] });
  folder = await mkdtemp(path.join(tmpdir(), "full-page-shot-"));
});
after(async () => {
  await browser?.close();
  await rm(folder, { recursive: true, force: true });
});

/** The picture's width and height, from its PNG header. */
async function pictureSize(file) {
  const bytes = await readFile(file);
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

test("a full-page picture takes the whole page and never narrows its window", async (t) => {
  const viewport = { width: 1360, height: 900 };
  const page = await browser.newPage({ viewport });
  t.after(() => page.close());
  for (const [name, tall] of [
    ["taller than the window", 2_400],
    ["shorter than the window", 300],
  ]) {
    await page.setContent(`<body style="margin:0"><div style="height:${tall}px">x</div></body>`);
    // What a layout decided by the window's width would see: a narrower window at any
    // moment, even one no frame was drawn in, turns the query false and fires its change.
    await page.evaluate((width) => {
      globalThis.widthsSeen = [];
      globalThis.addEventListener("resize", () => globalThis.widthsSeen.push(globalThis.innerWidth));
      globalThis.matchMedia(`(min-width: ${width}px)`).addEventListener("change", () => globalThis.widthsSeen.push("narrowed"));
    }, viewport.width);
    const file = path.join(folder, "page.png");
    await fullPageShot(page, file);
    const widths = await page.evaluate(() => globalThis.widthsSeen);
    assert.deepEqual([...new Set(widths)].filter((width) => width !== viewport.width), [], `${name}: widths the page saw`);
    assert.deepEqual(await pictureSize(file), { width: viewport.width, height: Math.max(tall, viewport.height) }, name);
    assert.deepEqual(page.viewportSize(), viewport, `${name}: the window is given back`);
  }
});
