// What the interface benchmarks share: a page watched from before its own scripts
// run (the engine reads it sends, the last change of its document, the last
// keystroke, when an awaited element was first drawn, when each card was last
// painted), a wait until it has settled, the benchmark book opened as the device's
// one business, each engine call's own time, and the figures' arithmetic.
import { existsSync } from "node:fs";
import path from "node:path";
import { parseArgs } from "node:util";
import { REPO_ROOT } from "../tools/web-harness/paths.mjs";

const QUIET_MS = 600;
const SETTLE_TIMEOUT_MS = 60_000;

// Runs in the page before its own scripts.
export function watchPage() {
  // `startedAt`: the document's start, which a fixed clock moves away from 0.
  // `tiles`: each card's (`[data-tile]`) last change inside it; `painted`: when the
  // frame that shows that change was on the screen, which a busy page puts off.
  const watch = { reads: [], startedAt: performance.now(), lastChange: 0, typedAt: 0, keyAt: 0, clickedAt: 0, inFlight: 0, awaiting: null, drawnAt: 0, tiles: {}, painted: {} };
  window.benchWatch = watch;
  const send = window.fetch.bind(window);
  window.fetch = async (input, init) => {
    const url = typeof input === "string" ? input : input.url;
    if (!url.includes("/ipc/db_request")) return send(input, init);
    let method = "(raw)";
    try {
      method = JSON.parse(init.body).method;
    } catch {
      // a raw body: its method is in a header
    }
    const read = { method, sent: performance.now(), answered: 0 };
    watch.reads.push(read);
    watch.inFlight += 1;
    try {
      return await send(input, init);
    } finally {
      read.answered = performance.now();
      watch.inFlight -= 1;
    }
  };
  // The next animation frame is the one that paints the change: its callbacks run
  // just before its style, layout and paint (a task queued from it would wait
  // behind the page's other tasks, the late answers of its reads among them).
  let unpainted = new Set();
  const paintedSoon = (tile) => {
    if (unpainted.size === 0) {
      requestAnimationFrame(() => {
        // Not the frame's own time stamp, which may be from before the change.
        const at = performance.now();
        for (const name of unpainted) watch.painted[name] = at;
        unpainted = new Set();
      });
    }
    unpainted.add(tile);
  };
  new MutationObserver((records) => {
    watch.lastChange = performance.now();
    const touched = (tile) => {
      watch.tiles[tile.dataset.tile] = watch.lastChange;
      paintedSoon(tile.dataset.tile);
    };
    for (const record of records) {
      const target = record.target.nodeType === Node.ELEMENT_NODE ? record.target : record.target.parentElement;
      const tile = target?.closest("[data-tile]");
      if (tile) touched(tile);
      // A card drawn whole at once is a node added outside any card.
      for (const node of record.addedNodes) {
        if (node.nodeType !== Node.ELEMENT_NODE) continue;
        if (node.matches("[data-tile]")) touched(node);
        node.querySelectorAll("[data-tile]").forEach(touched);
      }
    }
    const awaited = watch.awaiting;
    if (awaited) {
      const element = document.querySelector(awaited.selector);
      if (element && (awaited.unlike === null || element.textContent !== awaited.unlike)) {
        watch.drawnAt = watch.lastChange;
        watch.awaiting = null;
      }
    }
  }).observe(document, { subtree: true, childList: true, characterData: true, attributes: true });
  document.addEventListener("input", () => (watch.typedAt = performance.now()), true);
  document.addEventListener("keydown", () => (watch.keyAt = performance.now()), true);
  document.addEventListener("click", () => (watch.clickedAt = performance.now()), true);
}

/**
 * Waits until `ready` (a selector, or null) matches and `busy` (a selector, or null)
 * does not, no read is in flight and nothing changed for a while.
 */
export async function settle(page, ready, busy = null) {
  const start = Date.now();
  for (;;) {
    const state = await page.evaluate(([readySelector, busySelector]) => {
      const watch = window.benchWatch;
      const last = Math.max(watch.lastChange, ...watch.reads.map((read) => read.answered));
      return {
        ready: (!readySelector || document.querySelector(readySelector) !== null) && (!busySelector || document.querySelector(busySelector) === null),
        inFlight: watch.inFlight,
        quietFor: performance.now() - last,
      };
    }, [ready, busy]);
    if (state.ready && state.inFlight === 0 && state.quietFor >= QUIET_MS) return;
    if (Date.now() - start > SETTLE_TIMEOUT_MS) throw new Error(`The page did not settle: ${JSON.stringify(state)}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

export const snapshot = (page) =>
  page.evaluate(() => {
    const watch = window.benchWatch;
    return {
      reads: watch.reads,
      startedAt: watch.startedAt,
      lastChange: watch.lastChange,
      typedAt: watch.typedAt,
      keyAt: watch.keyAt,
      clickedAt: watch.clickedAt,
      drawnAt: watch.drawnAt,
      tiles: watch.tiles,
      painted: watch.painted,
    };
  });

/**
 * Watches for the element `selector` names to be drawn (with a text other than
 * `unlike`, when given): the next snapshot's `drawnAt` is the first change of the
 * document after which it was there, 0 until then.
 */
export const awaitDrawn = (page, selector, unlike = null) =>
  page.evaluate(
    ([awaitedSelector, awaitedUnlike]) => {
      window.benchWatch.awaiting = { selector: awaitedSelector, unlike: awaitedUnlike };
      window.benchWatch.drawnAt = 0;
    },
    [selector, unlike],
  );

/** Forgets the reads seen so far, so the next snapshot holds only what follows. */
export const forgetReads = (page) =>
  page.evaluate(() => {
    window.benchWatch.reads = [];
  });

export const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
export const ms = (value) => value.toFixed(0).padStart(7);

/**
 * Each engine call's own time, measured where the harness hands it to the engine.
 * One process answers a book's calls in turn, so a call's time starts when it was
 * sent or when the one before it was answered, whichever is later.
 */
export function timeEngineCalls(harness) {
  const times = [];
  const holder = harness.books.holder.bind(harness.books);
  let lastAnswer = 0;
  harness.books.holder = async (envelope) => {
    const sent = performance.now();
    try {
      return await holder(envelope);
    } finally {
      const answered = performance.now();
      times.push({ method: envelope.method, ms: answered - Math.max(sent, lastAnswer) });
      lastAnswer = answered;
    }
  };
  return times;
}

/** The table of each measure's engine calls (`result.engine`: method → times), slowest first. */
export function printEngineCalls(results, runs) {
  console.log("\nEngine calls of each measure (the engine's own time, queueing left out), slowest first:\n");
  console.log("| measure | method | calls a run | median | worst |");
  console.log("|---|---|---:|---:|---:|");
  for (const result of results) {
    const rows = [...result.engine.entries()].map(([method, times]) => ({ method, times }));
    for (const row of rows.sort((a, b) => median(b.times) - median(a.times))) {
      console.log(`| ${result.label} | ${row.method} | ${row.times.length / runs} | ${ms(median(row.times))} | ${ms(Math.max(...row.times))} |`);
    }
  }
}

/** A page whose device knows one business, the benchmark's book, watched from its next load. */
export async function openBenchBook(harness, businessId) {
  const page = await harness.openPage("/");
  await page.setViewportSize({ width: 1360, height: 900 });
  await page.evaluate((id) => {
    const record = {
      id,
      mode: "device",
      name: "",
      packId: null,
      createdAt: "2025-01-01T00:00:00.000Z",
      openedAt: "2025-01-01T00:00:00.000Z",
      lastBackupAt: null,
    };
    localStorage.setItem("tavoro.businesses", JSON.stringify([record]));
    localStorage.setItem("tavoro.business.last", id);
    sessionStorage.clear();
  }, businessId);
  await page.context().addInitScript(watchPage);
  return page;
}

/**
 * The command line every interface benchmark takes: `--book FILE` (a report book
 * made by report_book_gen, `lines` of them, by default under build/bench/<folder>;
 * `made` names any more switches the generator needs) and `--runs N`.
 */
export function benchOptions({ folder, lines, runs, made = "" }) {
  const { values } = parseArgs({
    options: {
      book: { type: "string", default: path.join(REPO_ROOT, "build", "bench", folder, "books.sqlite3") },
      runs: { type: "string", default: String(runs) },
    },
  });
  const count = Number(values.runs);
  if (!Number.isInteger(count) || count < 1) throw new Error("--runs takes a whole number of runs.");
  if (!existsSync(values.book)) {
    throw new Error(`No book at ${values.book}: make it with build/ci/bench/report_book_gen --lines ${lines} --out build/bench/${folder}${made}`);
  }
  return { book: values.book, runs: count };
}
