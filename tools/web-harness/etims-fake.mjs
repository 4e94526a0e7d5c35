// The desktop's eTIMS host commands as a test scripts them: KRA's supplier invoices
// in pages, the answers on them, item registration and KRA's code lists. Until a
// test scripts it the computer is not set up as a fiscal device, as a desktop
// without the agent's set-up answers, so screens read eTIMS as not active.

const NOT_CONFIGURED = { code: "NOT_CONFIGURED", message: "eTIMS isn't set up on this computer yet." };
const NO_DETAILS = { code: "INVALID_INPUT", message: "Send the eTIMS details as JSON." };
const BAD_DETAILS = { code: "INVALID_INPUT", message: "Check the eTIMS details and try again." };
const BAD_CURSOR = { code: "INVALID_INPUT", message: "The purchase cursor is not valid." };
const CURSOR = /^\d{14}$/;

// What etims_status answers on a computer that is not set up.
export const NOT_SET_UP_STATUS = {
  configured: false, role: null, environment: null, tin: null, bhfId: null, serial: null, sdcId: null, mrcNo: null,
  taxpayerName: null, branchName: null, online: false,
  lease: { mine: false, holderName: null, blockLeft: 0 },
  outbox: { queued: 0, failed: 0, oldestQueuedAt: null },
  offline: { since: null, days: 0, daysLimit: 10, amountKes: 0, amountLimitKes: 20000000, warning: false, blocked: false },
  lastSyncAt: null, lastError: null, pendingSetup: null, keysMissing: false,
};

// What it answers once a test has scripted the computer as set up; `device` in the
// script gives its own fields (its `tin` decides which book the device is for).
const SET_UP_STATUS = {
  ...NOT_SET_UP_STATUS, configured: true, role: "master", environment: "production", bhfId: "00", serial: "SN-1",
  sdcId: "KRACU0100000001", mrcNo: "WIS00000001", taxpayerName: "Test Traders Ltd", branchName: "Head office", online: true,
};

export const DEFAULT_CODES = {
  itemClasses: [
    { code: "50161800", name: "Sugar and sugar products", level: 4, taxType: "B" },
    { code: "50221300", name: "Flour and milled products", level: 4, taxType: "B" },
    { code: "50202300", name: "Soft drinks", level: 4, taxType: "B" },
    { code: "53131600", name: "Bath and body soaps", level: 4, taxType: "B" },
    { code: "80111600", name: "Temporary personnel services", level: 4, taxType: "B" },
  ],
  codeLists: {
    10: [
      { code: "U", name: "Pieces / item" },
      { code: "KG", name: "Kilogram" },
      { code: "L", name: "Litre" },
    ],
    17: [
      { code: "NT", name: "Net" },
      { code: "BG", name: "Bag" },
      { code: "BT", name: "Bottle" },
    ],
  },
  fetchedAt: "2026-05-20T07:00:00Z",
};

const isObject = (value) => typeof value === "object" && value !== null && !Array.isArray(value);

class CommandFailure extends Error {
  constructor({ code, message }) {
    super(message);
    this.code = code;
  }
}

/**
 * `script({pages, accept, itemCode, codes})` sets the computer up: `pages` are the
 * purchase pages in order (the first answers a call without a cursor, each next one
 * the cursor its page before named as `nextCursor`), `accept(input)` may answer an
 * answer's result (default: accepted or rejected as asked), `itemCode` is the code
 * registration answers (a function of the input, or a text), `codes` KRA's lists,
 * `device` the fields of the set-up device that etims_status answers.
 * `failNext(command, {code, message})` fails that command's next call. `accepted`
 * holds the answers KRA got, first answer per invoice; `registered` the items.
 */
export class EtimsFake {
  constructor() {
    this.reset();
  }

  reset() {
    this.scripted = null;
    this.answers = new Map();
    this.failures = new Map();
    this.accepted = new Map();
    this.registered = [];
  }

  script({ pages = [{ items: [] }], accept = null, itemCode = "KE2NTU0000001", codes = DEFAULT_CODES, device = {} } = {}) {
    this.scripted = { pages, accept, itemCode, codes, status: { ...SET_UP_STATUS, ...device } };
  }

  failNext(command, failure) {
    this.failures.set(command, failure);
  }

  /**
   * `answer(command, reply)`: the command answers `reply`, or `reply(args)` when it
   * is a function (which may throw `{code, message}` as the command's failure), in
   * place of its scripted answer. Lets a test put the device in a standing the
   * agent reaches only over days (keys gone, the offline limit near).
   */
  answer(command, reply) {
    this.answers.set(command, reply);
  }

  run(command, args) {
    const failure = this.failures.get(command);
    if (failure) {
      this.failures.delete(command);
      throw new CommandFailure(failure);
    }
    if (this.answers.has(command)) {
      const reply = this.answers.get(command);
      if (typeof reply !== "function") return reply;
      try {
        return reply(args ?? {});
      } catch (error) {
        if (error && typeof error.code === "string") throw new CommandFailure(error);
        throw error;
      }
    }
    if (command === "etims_status") return this.scripted?.status ?? NOT_SET_UP_STATUS;
    if (!this.scripted || !this[command]) throw new CommandFailure(NOT_CONFIGURED);
    return this[command](args ?? {});
  }

  etims_purchases(args) {
    const { pages } = this.scripted;
    if (args.cursor === undefined || args.cursor === null) return pages[0];
    if (typeof args.cursor !== "string" || !CURSOR.test(args.cursor)) throw new CommandFailure(BAD_CURSOR);
    const before = pages.findIndex((page) => page.nextCursor === args.cursor);
    return before >= 0 && pages[before + 1] ? pages[before + 1] : pages[0];
  }

  etims_accept_purchase(args) {
    if (!isObject(args) || Object.keys(args).length === 0) throw new CommandFailure(NO_DETAILS);
    const { purchase, accept } = args;
    if (!isObject(purchase) || typeof purchase.id !== "string" || !Array.isArray(purchase.lines) || typeof accept !== "boolean") {
      throw new CommandFailure(BAD_DETAILS);
    }
    // The first answer on an invoice is the one KRA gets; later ones return its result.
    if (!this.accepted.has(purchase.id)) {
      const result = this.scripted.accept?.(args) ?? { id: purchase.id, status: accept ? "accepted" : "rejected" };
      this.accepted.set(purchase.id, { input: args, result });
    }
    return this.accepted.get(purchase.id).result;
  }

  etims_register_item(args) {
    const needed = ["name", "itemClassCode", "packagingUnit", "quantityUnit", "taxType", "kind"];
    if (!isObject(args) || Object.keys(args).length === 0) throw new CommandFailure(NO_DETAILS);
    if (needed.some((key) => typeof args[key] !== "string") || !Number.isInteger(args.unitPrice)) throw new CommandFailure(BAD_DETAILS);
    const { itemCode } = this.scripted;
    const code = typeof itemCode === "function" ? itemCode(args) : itemCode;
    this.registered.push({ input: args, itemCode: code });
    return { itemCode: code };
  }

  etims_codes() {
    return this.scripted.codes;
  }
}

// The eTIMS commands of the desktop for this computer's own device (the cloud
// station's are not served); those without a scripted answer answer as a
// computer that is not set up.
export const ETIMS_COMMANDS = [
  "etims_status", "etims_setup", "etims_cancel_setup", "etims_import_paypoint", "etims_pair_start", "etims_pair_join",
  "etims_lease", "etims_tills", "etims_revoke_till", "etims_reset", "etims_notices", "etims_issue", "etims_receipt",
  "etims_outbox", "etims_retry", "etims_reconcile", "etims_z_report", "etims_z_reports", "etims_x_report",
  "etims_plu_report", "etims_journal",
  "etims_codes", "etims_register_item", "etims_stock_move", "etims_purchases", "etims_accept_purchase",
  "etims_imports", "etims_decide_import",
];
