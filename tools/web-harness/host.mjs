// The desktop shell's host commands as the browser tests answer them: the
// transport of the shell's own scheme (POST /ipc/<command>, a JSON argument
// object or a raw body, 400 with {message, code} on a command failure) with
// db_request going to the real engine through the books holder's own code, the
// sign-in commands answering as each test programs them, and the other
// commands answered with plain fixed values. Every call is recorded for the
// tests to look at.
import { randomUUID } from "node:crypto";
import { ETIMS_COMMANDS, EtimsFake } from "./etims-fake.mjs";
import { ETIMS_HOST_COMMANDS } from "./etims-host.mjs";
import { NativeAuth } from "./native-auth.mjs";
import { createSecretSealer } from "./secret-sealer.mjs";

export const APP_VERSION = "0.3.0";
export const DEVICE_IDENTITY = "6f1c2a9e-4b3d-4e5f-8a6b-0c1d2e3f4a5b";

const INVALID_REQUEST = { code: "INVALID_INPUT", message: "Invalid database request" };
const INVALID_BUSINESS = { code: "INVALID_INPUT", message: "Choose a valid business and try again." };
const MAX_ARGUMENTS = 4;
const BUSINESS_ID = /^[a-z0-9]{8,32}$/;

const json = (value, status = 200) => ({ status, contentType: "application/json", body: JSON.stringify(value) });
const failure = (error) => json({ message: error.message, code: error.code }, 400);
const refusal = (status, text) => ({ status, contentType: "text/plain; charset=utf-8", body: text });
const notChosen = () => failure({ code: "PERMISSION_DENIED", message: "That file was not chosen." });

function engineReply(reply) {
  if (!reply.ok) return failure(reply);
  if (reply.bytes) return { status: 200, contentType: "application/octet-stream", body: reply.bytes };
  // The engine's text as it wrote it, as the desktop's shell answers db_request.
  if (typeof reply.resultText === "string") return { status: 200, contentType: "application/json", body: reply.resultText };
  return json(reply.result);
}

// The engine checks the envelope itself; the harness only needs a business id
// to choose the book by, and answers as the intake would without one.
async function dbRequest(books, envelope) {
  const businessId = envelope?.businessId;
  if (typeof businessId === "string" && BUSINESS_ID.test(businessId)) {
    return engineReply(await books.holder(envelope));
  }
  const keys = envelope && typeof envelope === "object" && !Array.isArray(envelope) ? Object.keys(envelope) : [];
  const { method, args } = envelope ?? {};
  const wellFormed =
    keys.length === 3 &&
    typeof businessId === "string" &&
    typeof method === "string" &&
    Array.isArray(args) &&
    args.length <= MAX_ARGUMENTS;
  return failure(wellFormed ? INVALID_BUSINESS : INVALID_REQUEST);
}

// The entry header is form-urlencoded as the shell reads it ("id=" + header).
function entryOf(header) {
  if (header === undefined) return undefined;
  return new URLSearchParams(`id=${header}`).get("id") ?? "";
}

// A raw body: the tavoro-* headers as the shell reads them, the bytes as they came.
async function rawDbRequest(books, request) {
  const header = (name) => request.headers[name];
  const businessId = header("tavoro-business");
  if (businessId === undefined) return failure(INVALID_REQUEST);
  if (!BUSINESS_ID.test(businessId)) return failure(INVALID_BUSINESS);
  // A missing method is the engine's to refuse, as the shell's intake does.
  const head = { businessId };
  const method = header("tavoro-method");
  if (method !== undefined) head.method = method;
  const mime = header("tavoro-mime");
  if (mime !== undefined) head.mime = mime;
  const entryId = entryOf(header("tavoro-entry"));
  if (entryId !== undefined) head.entryId = entryId;
  return engineReply(await books.raw(head, request.body));
}

// A command's answer, or its DesktopCommandError as the shell's failure payload.
async function commandReply(run) {
  try {
    return json(await run());
  } catch (error) {
    if (typeof error?.code === "string") return failure(error);
    throw error;
  }
}

/**
 * The harness's answers. `files` stands in for the native dialogs:
 * `files.nextChoice` ({name, bytes?}) is what the next choose_file picks (null
 * cancels); written files land in `files.written` by name. `auth` is the
 * desktop's session, programmed per test (see native-auth.mjs). `secrets`
 * seals and opens book secrets as the shell does (see secret-sealer.mjs).
 * `etims` answers the eTIMS commands as each test scripts them (see etims-fake.mjs);
 * a test given `agent`, a started EtimsHost (etims-host.mjs), has every eTIMS
 * command answered by the desktop's own command bodies instead, a set-up's
 * service address replaced by the agent host's ledger counterpart.
 */
// The built interface sends the maker's service address with a set-up; in tests the
// cloud ledger counterpart stands at its own loopback address instead.
const SERVICE_ADDRESSED = new Set(["etims_setup", "etims_pair_join", "etims_import_paypoint"]);

function agentBody(agent, command, args, request) {
  if (request?.rawBody) return request.rawBody;
  if (SERVICE_ADDRESSED.has(command) && typeof args?.apiBase === "string" && agent.apiBase) return { ...args, apiBase: agent.apiBase };
  return args;
}

export function createHostCommands({ books, booksDirectory, agent = null }) {
  const calls = [];
  const grants = new Map();
  const files = { nextChoice: null, written: new Map() };
  const auth = new NativeAuth();
  const sealer = createSecretSealer();
  const etims = agent ?? new EtimsFake();
  const etimsCommands = agent ? ETIMS_HOST_COMMANDS : ETIMS_COMMANDS;

  const fixed = {
    app_version: () => json(APP_VERSION),
    books_directory: () => json(booksDirectory),
    books_delete: async (args) => {
      if (!BUSINESS_ID.test(args?.businessId ?? "")) return failure(INVALID_BUSINESS);
      await books.remove(args.businessId);
      return json(null);
    },
    device_identity: () => json(DEVICE_IDENTITY),
    first_paint: () => json(null),
    startup_complete: () => json(null),
    screens_check: () => json(false),
    screens_apply: () => json(false),
    screens_ready: () => json(false),
    screens_failed: () => json(false),
    native_auth_token: () => commandReply(() => auth.authToken()),
    native_sign_in: () => commandReply(() => auth.signIn()),
    native_sign_out: () => commandReply(() => auth.signOut()),
    open_external: () => json(null),
    secret_seal: (args) => commandReply(() => sealer.seal(args)),
    secret_open: (args) => commandReply(() => sealer.open(args)),
    ...Object.fromEntries(
      etimsCommands.map((command) => [
        command,
        // The desktop's bodies read a raw body themselves; the stand-in takes only JSON.
        (args, request) => commandReply(() => etims.run(command, agent ? agentBody(agent, command, args, request) : args)),
      ]),
    ),
    "plugin:updater|check": () => json(null),
    "plugin:process|restart": () => json(null),
    choose_file: (args) => {
      const choice = files.nextChoice;
      files.nextChoice = null;
      if (!choice) return json(null);
      const token = randomUUID();
      grants.set(token, { ...choice, access: args?.access });
      return json({ token, name: choice.name });
    },
    read_selected_file: (args) => {
      const grant = grants.get(args?.token);
      grants.delete(args?.token);
      if (!grant || grant.access !== "read") return notChosen();
      return { status: 200, contentType: "application/octet-stream", body: Buffer.from(grant.bytes ?? []) };
    },
    write_selected_file: (_args, request) => {
      const token = request.headers["x-file-token"];
      const grant = grants.get(token);
      grants.delete(token);
      if (!grant || grant.access !== "write") return notChosen();
      files.written.set(grant.name, request.rawBody);
      return json(null);
    },
  };

  /** One command request: {method, path, headers, body (Buffer)} → {status, contentType, body}. */
  async function handle(request) {
    const command = decodeURIComponent(request.path.slice("/ipc/".length));
    if (request.method !== "POST") return refusal(405, "Host commands are sent with POST to /ipc/.");
    const isJson = (request.headers["content-type"] ?? "").startsWith("application/json");
    let args = null;
    if (isJson) {
      try {
        args = request.body.length === 0 ? {} : JSON.parse(request.body.toString("utf8"));
      } catch {
        args = undefined;
      }
      if (args === undefined || args === null || typeof args !== "object" || Array.isArray(args)) {
        return refusal(422, `The arguments of ${command} must be one JSON object.`);
      }
    }
    calls.push({ command, args, headers: request.headers });
    if (command === "db_request") return isJson ? dbRequest(books, args) : rawDbRequest(books, request);
    const answer = fixed[command];
    if (!answer) return refusal(404, `Unknown host command ${command}.`);
    return answer(args, { ...request, rawBody: isJson ? null : request.body });
  }

  return { handle, calls, files, auth, secrets: sealer, etims };
}
