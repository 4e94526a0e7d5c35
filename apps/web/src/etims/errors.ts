// How a failed eTIMS host command reaches the screens: as a LocalEtimsError with
// one of the agent's codes and a sentence fit to show, and, for the runners and the
// books' eTIMS facade, as an EtimsApiError carrying the code's condition word.
// A host that reports an internal fault in its message never has that text shown.

export const AGENT_CODES = [
  "NOT_CONFIGURED",
  "INVALID_INPUT",
  "KEYCHAIN_UNAVAILABLE",
  "KRA_REJECTED",
  "KRA_UNAVAILABLE",
  "LEASE_OFFLINE",
  "OFFLINE_LIMIT",
  "REVOKED",
  "LEDGER_UNAVAILABLE",
  "DISABLED",
  "STORAGE_ERROR",
  "UNKNOWN",
] as const;

export type AgentCode = (typeof AGENT_CODES)[number];

export const AGENT_MESSAGES: Readonly<Record<AgentCode, string>> = {
  NOT_CONFIGURED: "eTIMS isn't set up on this computer yet.",
  INVALID_INPUT: "Check the details and try again.",
  KEYCHAIN_UNAVAILABLE: "Your system keychain is locked. Unlock it, then try again.",
  KRA_REJECTED: "KRA didn't accept this.",
  KRA_UNAVAILABLE: "KRA's eTIMS isn't answering. Your receipts are kept and sent automatically.",
  LEASE_OFFLINE: "Another computer or phone is issuing offline. Connect it to the internet so this one can issue.",
  OFFLINE_LIMIT: "Offline limit reached. Connect to the internet to keep issuing.",
  REVOKED: "This computer was removed from your eTIMS device. Ask the owner to add it again.",
  LEDGER_UNAVAILABLE: "Can't reach Tavoro to number this receipt. Check your internet and try again.",
  DISABLED: "eTIMS on this computer is switched off.",
  STORAGE_ERROR: "The eTIMS store on this computer couldn't be read. Restart Tavoro and try again.",
  UNKNOWN: "The eTIMS device didn't answer. Restart Tavoro and try again.",
};

export type ConditionWord =
  | "not_active"
  | "rejected"
  | "keychain_unavailable"
  | "upstream"
  | "lease_offline"
  | "offline_limit"
  | "revoked"
  | "ledger_unavailable"
  | "etims_disabled"
  | "server"
  | "network"
  | "duplicate";

export const CONDITION_OF: Readonly<Record<AgentCode, ConditionWord>> = {
  NOT_CONFIGURED: "not_active",
  INVALID_INPUT: "rejected",
  KRA_REJECTED: "rejected",
  KEYCHAIN_UNAVAILABLE: "keychain_unavailable",
  KRA_UNAVAILABLE: "upstream",
  LEASE_OFFLINE: "lease_offline",
  OFFLINE_LIMIT: "offline_limit",
  REVOKED: "revoked",
  LEDGER_UNAVAILABLE: "ledger_unavailable",
  DISABLED: "etims_disabled",
  STORAGE_ERROR: "server",
  UNKNOWN: "server",
};

export type EtimsAction = { id: "set_up" | "unlock" | "holder_online" | "connect" | "rejoin"; label: string };

const ACTIONS: Partial<Record<AgentCode, EtimsAction>> = {
  NOT_CONFIGURED: { id: "set_up", label: "Set up eTIMS on this computer" },
  KEYCHAIN_UNAVAILABLE: { id: "unlock", label: "Unlock your keychain" },
  LEASE_OFFLINE: { id: "holder_online", label: "Bring the offline computer or phone online" },
  OFFLINE_LIMIT: { id: "connect", label: "Connect to the internet" },
  REVOKED: { id: "rejoin", label: "Ask the owner to add this computer again" },
  LEDGER_UNAVAILABLE: { id: "connect", label: "Connect to the internet" },
};

/** What the interface offers to do about a failure with this code, if anything. */
export function actionFor(code: AgentCode): EtimsAction | null {
  return ACTIONS[code] ?? null;
}

/** Words after which a runner tries again later. */
export const PASSING_WORDS: ReadonlySet<string> = new Set(["upstream", "network", "server", "ledger_unavailable"]);
/** Words that stop issuing until someone acts on this computer or the device. */
export const HALTING_WORDS: ReadonlySet<string> = new Set(["not_active", "etims_disabled", "lease_offline", "offline_limit", "revoked", "keychain_unavailable"]);

export class LocalEtimsError extends Error {
  constructor(
    readonly code: AgentCode,
    message: string,
  ) {
    super(message);
    this.name = "LocalEtimsError";
  }
}

export class EtimsApiError extends Error {
  constructor(
    readonly code: ConditionWord,
    message: string,
    readonly status = 0,
  ) {
    super(message);
    this.name = "EtimsApiError";
  }
}

const MESSAGE_MAX = 240;
// Marks of an internal fault: the host's crash and missing-value words, the names of
// its storage, keychain, network and serialisation libraries, a stack frame, and any
// bracket (a dumped structure or a type name).
const INTERNAL_MARKS =
  /terminate|abort|panic|segfault|exception|unwrap|nullopt|bad_optional|sqlite|keyring|libsecret|secret service|nlohmann|json\.exception|openssl|libcurl|curl|invoke|ipc|stack/i;
const STACK_FRAME = /\bat\s+\S+\s*\(/i;
const BRACKETS = /[{}[\]<>]/;

/** The host's message when it is a plain sentence, else the code's own. */
export function chooseMessage(code: AgentCode, given: unknown): string {
  const text = typeof given === "string" ? given.trim() : "";
  if (text === "" || text.length > MESSAGE_MAX || INTERNAL_MARKS.test(text) || STACK_FRAME.test(text) || BRACKETS.test(text)) return AGENT_MESSAGES[code];
  return text;
}

const isAgentCode = (value: unknown): value is AgentCode => typeof value === "string" && (AGENT_CODES as readonly string[]).includes(value);
const HOST_MISSING = /not found|unknown command|not allowed/i;

function fromText(text: string): LocalEtimsError {
  if (HOST_MISSING.test(text)) return new LocalEtimsError("DISABLED", AGENT_MESSAGES.DISABLED);
  return new LocalEtimsError("UNKNOWN", chooseMessage("UNKNOWN", text));
}

/**
 * Any failure of a host command as a LocalEtimsError. The host's own refusals (a
 * command it does not have, one the permission list does not allow) come as an
 * error whose code is not an agent code; they are read by their text, as a host
 * that answers them as plain text.
 */
export function toLocalEtimsError(failure: unknown): LocalEtimsError {
  if (failure instanceof LocalEtimsError) return failure;
  if (typeof failure === "string") {
    let parsed: unknown;
    try {
      parsed = JSON.parse(failure);
    } catch {
      return fromText(failure);
    }
    return toLocalEtimsError(typeof parsed === "string" ? { message: parsed } : parsed);
  }
  if (typeof failure === "object" && failure !== null) {
    const { code, message } = failure as { code?: unknown; message?: unknown };
    if (isAgentCode(code)) return new LocalEtimsError(code, chooseMessage(code, message));
    if (typeof message === "string" && HOST_MISSING.test(message)) return fromText(message);
  }
  return new LocalEtimsError("UNKNOWN", AGENT_MESSAGES.UNKNOWN);
}

/** The same failure told by condition word; anything not of eTIMS is `network`. */
export function toEtimsApiError(failure: unknown): EtimsApiError {
  if (failure instanceof EtimsApiError) return failure;
  if (failure instanceof LocalEtimsError) return new EtimsApiError(CONDITION_OF[failure.code], failure.message, 0);
  const message = failure instanceof Error ? failure.message : typeof failure === "string" ? failure : "";
  return new EtimsApiError("network", message);
}
