// The placeholder interface: reaches the desktop shell through its host commands
// (POST /ipc/<command>), shows the program's version and reports its first paint.
// The real interface's engine client replaces it.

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

async function boot() {
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  const status = document.getElementById("status");
  try {
    const version = await invoke("app_version");
    status.textContent = `Tavoro ${version}`;
    document.body.dataset.version = version;
  } catch (error) {
    status.textContent = error.message;
  }
  await invoke("first_paint").catch(() => {});
  document.body.dataset.painted = "true";
}

boot();
