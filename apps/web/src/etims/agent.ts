// The interface's one way to the local eTIMS agent: one operation per `etims_*`
// host command, each sending exactly the body its command reads. Every failure
// comes back as a LocalEtimsError; an answer that is not the record the command
// promises is the device not answering.
import type * as R from "./agent-records";
import { AGENT_MESSAGES, LocalEtimsError, toLocalEtimsError } from "./errors";

export type HostCall = (command: string, body?: Record<string, unknown>) => Promise<unknown>;

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null && !Array.isArray(value);
const notAnswering = () => new LocalEtimsError("UNKNOWN", AGENT_MESSAGES.UNKNOWN);

function object<T>(value: unknown, keys: readonly string[]): T {
  if (!isObject(value) || keys.some((key) => !(key in value))) throw notAnswering();
  return value as T;
}

function list<T>(value: unknown): T[] {
  if (!Array.isArray(value)) throw notAnswering();
  return value.filter(isObject) as T[];
}

const day = (date?: string | null) => (date ? { date } : {});

export function createAgentClient(host: HostCall) {
  const call = async (command: string, body?: Record<string, unknown>) => {
    try {
      return await host(command, body);
    } catch (failure) {
      throw toLocalEtimsError(failure);
    }
  };
  const status = async (command: string, body?: Record<string, unknown>) => object<R.EtimsDeviceStatus>(await call(command, body), ["configured"]);
  const receipt = async (command: string, body: Record<string, unknown>) => object<R.EtimsReceiptDto>(await call(command, body), ["ref", "cuInvoiceNumber"]);
  const tills = async (command: string, body?: Record<string, unknown>) => list<R.Till>(await call(command, body));

  return {
    status: () => status("etims_status"),
    setup: (input: R.Setup) => status("etims_setup", { ...input }),
    cancelSetup: () => status("etims_cancel_setup"),
    reset: () => status("etims_reset"),
    importPaypoint: (input: R.ImportPaypoint) => status("etims_import_paypoint", { ...input }),
    pairStart: async () => object<R.PairCode>(await call("etims_pair_start"), ["code", "expiresAt"]),
    pairJoin: (input: R.Join) => status("etims_pair_join", { ...input }),
    lease: (take: boolean) => status("etims_lease", { take }),
    tills: () => tills("etims_tills"),
    revokeTill: (installId: string) => tills("etims_revoke_till", { installId }),
    notices: async () => list<R.KraNotice>(object<{ items: unknown }>(await call("etims_notices"), ["items"]).items),

    issue: (input: R.Issue) => receipt("etims_issue", { ...input }),
    receipt: (ref: string) => receipt("etims_receipt", { ref }),
    outbox: async () => list<R.EtimsOutboxRow>(await call("etims_outbox")),
    retry: (ref?: string) => status("etims_retry", ref ? { ref } : {}),
    reconcile: () => status("etims_reconcile"),
    zReport: async (date?: string) => object<R.EtimsZReport>(await call("etims_z_report", day(date)), ["date", "rptNo"]),
    zReports: async () => list<R.EtimsZReport>(await call("etims_z_reports")),
    xReport: async (date?: string) => object<R.EtimsXReport>(await call("etims_x_report", day(date)), ["receipts", "sales", "returns", "taxes"]),
    pluReport: async (date?: string) => object<R.EtimsPluReport>(await call("etims_plu_report", day(date)), ["rows"]),
    journal: async (query: R.JournalQuery) => object<R.EtimsJournalPage>(await call("etims_journal", { ...query }), ["rows", "next"]),

    stationProof: async (bookId: string) => object<R.StationProof>(await call("etims_station_proof", { bookId }), ["proof", "expiresAt"]),
    cloudIssue: (access: R.CloudAccess) => receipt("etims_cloud_issue", { ...access }),
    cloudReceipt: (ref: string) => receipt("etims_cloud_receipt", { ref }),

    codes: () => call("etims_codes"),
    registerItem: (item: Record<string, unknown>) => call("etims_register_item", { ...item }),
    stockMove: async (move: R.EtimsStockMoveInput) => object<R.EtimsStockMoveResult>(await call("etims_stock_move", { ...move }), ["ref"]),
    purchases: (cursor?: string) => call("etims_purchases", cursor === undefined ? {} : { cursor }),
    acceptPurchase: (decision: Record<string, unknown>) => call("etims_accept_purchase", { ...decision }),
    imports: async () => object<R.EtimsImportsPage>(await call("etims_imports"), ["items"]),
    decideImport: async (decision: R.EtimsImportDecision) => object<R.EtimsImportDecisionResult>(await call("etims_decide_import", { ...decision }), ["id", "status"]),
  };
}

export type AgentClient = ReturnType<typeof createAgentClient>;
