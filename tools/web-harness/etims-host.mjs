// The desktop's real eTIMS commands for browser tests: one `tavoro-etims-host`
// process serves every `etims_*` command through the same bodies the desktop
// shell runs, on an agent whose KRA and cloud ledger are the loopback
// counterparts started inside that process. A test that wants the real agent
// in place of the scripted stand-in (etims-fake.mjs) starts one, registers the
// device serial with KRA, and routes the interface's eTIMS calls to `run`.
import { existsSync, mkdtempSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { REPO_ROOT } from "./paths.mjs";
import { LineProcess } from "./engine.mjs";

/** Every eTIMS command of the desktop, as its permission list names them. */
export const ETIMS_HOST_COMMANDS = [
  "etims_status", "etims_setup", "etims_station_proof", "etims_cloud_issue", "etims_cloud_receipt",
  "etims_issue", "etims_receipt", "etims_outbox", "etims_retry", "etims_reconcile", "etims_z_report",
  "etims_z_reports", "etims_x_report", "etims_plu_report", "etims_journal", "etims_codes",
  "etims_register_item", "etims_stock_move", "etims_purchases", "etims_accept_purchase",
  "etims_imports", "etims_decide_import", "etims_pair_start", "etims_pair_join", "etims_tills",
  "etims_revoke_till", "etims_lease", "etims_import_paypoint", "etims_notices",
  "etims_cancel_setup", "etims_reset",
];

/** $TAVORO_ETIMS_HOST, else the most recently built of build/dev and build/ci. */
export function findEtimsHostBinary() {
  const fromEnv = process.env.TAVORO_ETIMS_HOST;
  if (fromEnv) {
    if (!existsSync(fromEnv)) throw new Error(`TAVORO_ETIMS_HOST names ${fromEnv}, which does not exist.`);
    return fromEnv;
  }
  const built = ["dev", "ci"]
    .map((flavour) => path.join(REPO_ROOT, "build", flavour, "apps", "desktop", "tavoro-etims-host"))
    .filter((candidate) => existsSync(candidate))
    .sort((a, b) => statSync(b).mtimeMs - statSync(a).mtimeMs);
  return built[0] ?? null;
}

/** The error of a failed command: its `code` and the interface's `message`. */
export class EtimsCommandError extends Error {
  constructor({ code, message }) {
    super(message);
    this.code = code;
  }
}

export class EtimsHost {
  /**
   * Starts the host over a fresh agent store; resolves once it serves. With
   * `peer` (another started host) it is a second computer of the same business:
   * its agent talks to the peer's KRA and cloud ledger.
   */
  static async start(binary = findEtimsHostBinary(), { peer } = {}) {
    if (!binary) throw new Error("tavoro-etims-host is not built: run scripts/build.sh ci (or dev).");
    const host = new EtimsHost(binary, peer ? ["--peer-ledger", peer.apiBase, "--peer-kra", peer.kraBase, "--peer-ca", peer.caFile] : []);
    const greeting = await host.next;
    if (greeting.ready !== true) throw new Error(`tavoro-etims-host did not start: ${host.stderr}`);
    host.apiBase = greeting.apiBase;
    host.kraBase = greeting.kraBase;
    host.caFile = greeting.caFile;
    return host;
  }

  constructor(binary, extra = []) {
    this.folder = mkdtempSync(path.join(tmpdir(), "tavoro-etims-"));
    this.process = new LineProcess(binary, ["--data", this.folder, ...extra], {
      ended: (code, signal, stderr) => `tavoro-etims-host ended (${signal ?? `exit ${code}`}).\n${stderr}`,
    });
    this.next = this.process.greeting;
  }

  get stderr() {
    return this.process.stderr;
  }

  /** What the agent was asked and answered, with times, then its standard error. */
  transcript() {
    return this.process.transcript();
  }

  send(line) {
    if (this.process.exited) return Promise.reject(new Error(`tavoro-etims-host is not running.\n${this.process.stderr}`));
    return this.process.write(line);
  }

  /** KRA issued this device serial to the taxpayer, so a set-up can find it. */
  async addKraDevice({ serial, tin, bhfId }) {
    const reply = await this.send({ kra: { addDevice: { serial, tin, ...(bhfId ? { bhfId } : {}) } } });
    if (!reply.ok) throw new EtimsCommandError(reply);
  }

  /** KRA answers the next `times` requests to `endpoint` (such as "saveTrnsSales") with `resultCd`. */
  async failKra({ endpoint, resultCd = "999", times = 1 }) {
    const reply = await this.send({ kra: { fail: { endpoint, resultCd, times } } });
    if (!reply.ok) throw new EtimsCommandError(reply);
  }

  /**
   * The web service's question to the ledger: whom a station proof names
   * ({bookId, identity}), or null for a proof it does not know, one used before
   * or lapsed, or one of a computer removed since. A proof answers once.
   */
  async takeStationProof(proof) {
    const reply = await this.send({ ledger: { takeProof: { proof } } });
    if (reply.ok) return reply.result;
    if (reply.code === "FORBIDDEN") return null;
    throw new EtimsCommandError(reply);
  }

  /**
   * A cloud book's outbox document (`docText`: its JSON text as the engine
   * wrote it) that the ledger reads to a station asking under `ticket`.
   */
  async addCloudDocument({ bookId, ticket, docText }) {
    const reply = await this.send({ ledger: { addCloudDocument: { bookId, ticket, doc: docText } } });
    if (!reply.ok) throw new EtimsCommandError(reply);
  }

  /** The books server (the web service fake's) in which the ledger reserves a cloud document before numbering it. */
  async useBooksServer({ hostName, port, ca }) {
    const reply = await this.send({ ledger: { booksServer: { hostName, port, ca: String(ca) } } });
    if (!reply.ok) throw new EtimsCommandError(reply);
  }

  /**
   * Goods KRA holds as declared at customs for the taxpayer `tin`'s branch `bhfId`:
   * `item` is one element of KRA's import item list (taskCd, dclDe, itemSeq, itemNm,
   * qty, qtyUnitCd, spplrNm, imptItemsttsCd…).
   */
  async addKraImport({ tin, bhfId, item }) {
    const reply = await this.send({ kra: { addImport: { tin, bhfId, item } } });
    if (!reply.ok) throw new EtimsCommandError(reply);
  }

  /**
   * One command as the interface calls it: `args` is its JSON body (undefined:
   * none), or a Buffer for a raw body. Resolves with the reply, rejects with an
   * EtimsCommandError.
   */
  async run(command, args) {
    const line = Buffer.isBuffer(args)
      ? { command, raw: args.toString("latin1") }
      : args === undefined
        ? { command }
        : { command, args };
    const reply = await this.send(line);
    if (!reply.ok) throw new EtimsCommandError(reply);
    return reply.result;
  }

  async close() {
    await this.process.close();
    rmSync(this.folder, { recursive: true, force: true });
  }
}
