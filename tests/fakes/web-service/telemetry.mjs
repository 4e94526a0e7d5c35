// The usage telemetry and conversion collectors: every batch that arrives,
// whether posted as JSON or sent by the page's beacon as plain text, and every
// conversion report, kept in arrival order for the tests to read.

function collected(state) {
  state.collected ??= { batches: [], conversions: [] };
  return state.collected;
}

export function telemetryOf(state) {
  return collected(state);
}

// A beacon arrives as text/plain, so the body is parsed here rather than by the
// JSON reader in front of every route.
function parsed(ctx) {
  if (ctx.body !== null) return ctx.body;
  try {
    return JSON.parse(ctx.raw.toString("utf8"));
  } catch {
    return undefined;
  }
}

function batch(ctx) {
  const body = parsed(ctx);
  if (typeof body !== "object" || body === null || typeof body.installId !== "string" || !Array.isArray(body.events)) {
    return { status: 400, json: { code: "INVALID_INPUT", error: "Not a telemetry batch." } };
  }
  const beacon = !String(ctx.headers["content-type"] ?? "").startsWith("application/json");
  collected(ctx.state).batches.push({ installId: body.installId, events: body.events, beacon });
  return { json: { ok: true } };
}

function conversion(ctx) {
  const body = parsed(ctx);
  if (typeof body !== "object" || body === null || !Array.isArray(body.events)) {
    return { status: 400, json: { code: "INVALID_INPUT", error: "Not a conversion report." } };
  }
  collected(ctx.state).conversions.push(body);
  return { json: { ok: true } };
}

export const telemetryRoutes = {
  "POST /api/telemetry": batch,
  "POST /api/events": conversion,
};
