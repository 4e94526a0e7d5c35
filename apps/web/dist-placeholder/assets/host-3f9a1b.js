// The placeholder interface: reaches the desktop shell through its host commands
// (POST /ipc/<command>), shows the program's version, reports its first paint and
// its start-up figures. The real interface's engine client replaces it.

const entryScriptMs = performance.now();

export class HostCommandError extends Error {
  constructor(status, text, payload) {
    super(payload ? payload.message : text);
    this.status = status;
    this.payload = payload;
  }
}

// JSON arguments, or a raw body with its headers: invoke(name, {raw, headers}).
export async function invoke(name, args = {}) {
  const raw = args && args.raw instanceof Uint8Array;
  const response = await fetch(`/ipc/${encodeURIComponent(name)}`, {
    method: "POST",
    headers: raw ? { "content-type": "application/octet-stream", ...args.headers }
                 : { "content-type": "application/json" },
    body: raw ? args.raw : JSON.stringify(args),
  });
  const type = response.headers.get("content-type") || "";
  if (response.ok) {
    return type.startsWith("application/json") ? response.json() : new Uint8Array(await response.arrayBuffer());
  }
  if (response.status === 400 && type.startsWith("application/json")) {
    throw new HostCommandError(response.status, "", await response.json());
  }
  throw new HostCommandError(response.status, await response.text(), null);
}

window.tavoroHost = { invoke };

// The figures of startup_complete; this page loads no module and no engine, so
// those durations are zero. Its failures are ignored, as the interface's are.
async function reportStartup(outcome) {
  const paint = performance.getEntriesByName("first-contentful-paint")[0];
  const firstPaintMs = paint ? paint.startTime : performance.now();
  const metrics = {
    timeOriginMs: performance.timeOrigin,
    firstPaintMs,
    entryScriptMs,
    mainModuleMs: 0,
    engineMs: 0,
    engineFetchMs: 0,
    keychainMs: 0,
    frontendReadyMs: Math.max(performance.now(), firstPaintMs),
    outcome,
  };
  await invoke("startup_complete", { metrics }).catch(() => {});
}

async function boot() {
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  const status = document.getElementById("status");
  let outcome = "ready";
  try {
    const version = await invoke("app_version");
    status.textContent = `Tavoro ${version}`;
    document.body.dataset.version = version;
  } catch (error) {
    status.textContent = error.message;
    outcome = "failed";
  }
  await invoke("first_paint").catch(() => {});
  document.body.dataset.painted = "true";
  await reportStartup(outcome);
}

boot();
