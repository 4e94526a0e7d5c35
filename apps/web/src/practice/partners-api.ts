// The maker's partner programme under /api/partners: the firm's profile and
// tier, the course's exam, and the leads offered to the firm. Calls go with
// the user's session; failures come back as CloudApiError with the service's
// code and words, or OFFLINE / UNAVAILABLE when the service was not reached.
import { serviceFailure } from "@/online/cloud-api";
import { CloudApiError, browserOffline, isUnreachable } from "@/online/errors";
import { webService, type WebService } from "@/online/web-service";
import { type Json, list, record, texts } from "@/base/json-answer";

export const CANNOT_REACH = "Cannot reach Tavoro.";
const BASE = "/api/partners";
const CALL_TIMEOUT_MS = 30_000;

export type Tier = "partner" | "certified" | "gold";

export const TIER_NAMES: Readonly<Record<Tier, string>> = {
  partner: "Partner",
  certified: "Certified Partner",
  gold: "Gold Partner",
};

export interface NextTier {
  tier: Tier;
  clients: number;
  course: boolean;
  leads: number;
}

export interface Partner {
  firm: string;
  areas: string[];
  services: string[];
  acceptingLeads: boolean;
  tier: Tier;
  /** The service's own name of the tier. */
  tierLabel: string;
  tierSetByHand: boolean;
  clients: number;
  next: NextTier | null;
}

export interface Certificate {
  id: string;
  holder: string;
  firm: string;
  score: number;
  date: string;
  edition: string;
}

export interface ExamStanding {
  questions: number;
  minutes: number;
  passMark: number;
  attempts: number;
  attemptsLeft: number;
  windowDays: number;
  nextAttemptAt: string | null;
  passedAt: string | null;
  lastScore: number | null;
  certificate: Certificate | null;
  edition: string;
  open: { attemptId: string; deadline: string } | null;
}

export interface ExamAttempt {
  attemptId: string;
  questions: { question: string; choices: string[] }[];
  deadline: string;
}

export interface ExamResult {
  passed: boolean;
  score: number;
  late: boolean;
  certificate?: Certificate;
}

export type LeadState = "open" | "accepted" | "declined" | "missed" | "taken";

export interface Lead {
  offerId: string;
  location: string;
  state: LeadState;
  askedAt: string;
  answerBy: string | null;
  wants: string[];
  size: string;
  note: string;
  contact: { name: string; business: string; phone: string; email: string } | null;
}

export interface FirmProfile {
  firm: string;
  areas: string[];
  services: string[];
  acceptingLeads: boolean;
}

const str = (value: unknown, fallback = ""): string => (typeof value === "string" ? value : fallback);
const strOrNull = (value: unknown): string | null => (typeof value === "string" && value !== "" ? value : null);
const int = (value: unknown, fallback = 0): number =>
  typeof value === "number" && Number.isFinite(value) ? Math.max(0, Math.round(value)) : fallback;
const TIERS: readonly Tier[] = ["partner", "certified", "gold"];
const tierOf = (value: unknown): Tier => TIERS.find((tier) => tier === value) ?? "partner";

function readCertificate(value: unknown): Certificate | null {
  const raw = record(value);
  if (typeof raw.id !== "string" || raw.id === "") return null;
  return {
    id: raw.id,
    holder: str(raw.holder),
    firm: str(raw.firm),
    score: int(raw.score),
    date: str(raw.date),
    edition: str(raw.edition),
  };
}

function readPartner(value: unknown): Partner | null {
  if (typeof value !== "object" || value === null) return null;
  const raw = record(value);
  const next = raw.next === null || raw.next === undefined ? null : record(raw.next);
  return {
    firm: str(raw.firm),
    areas: texts(raw.areas),
    services: texts(raw.services),
    acceptingLeads: raw.acceptingLeads !== false,
    tier: tierOf(raw.tier),
    tierLabel: str(raw.tierLabel) || TIER_NAMES[tierOf(raw.tier)],
    tierSetByHand: raw.tierSetByHand === true,
    clients: int(raw.clients),
    next: next ? { tier: tierOf(next.tier), clients: int(next.clients), course: next.course === true, leads: int(next.leads) } : null,
  };
}

function readExam(value: unknown): ExamStanding {
  const raw = record(value);
  const open = record(raw.open);
  return {
    questions: int(raw.questions),
    minutes: int(raw.minutes),
    passMark: int(raw.passMark, 80) || 80,
    attempts: int(raw.attempts),
    attemptsLeft: int(raw.attemptsLeft),
    windowDays: int(raw.windowDays),
    nextAttemptAt: strOrNull(raw.nextAttemptAt),
    passedAt: strOrNull(raw.passedAt),
    lastScore: typeof raw.lastScore === "number" ? int(raw.lastScore) : null,
    certificate: readCertificate(raw.certificate),
    edition: str(raw.edition),
    open: typeof open.attemptId === "string" && typeof open.deadline === "string" ? { attemptId: open.attemptId, deadline: open.deadline } : null,
  };
}

function readAttempt(value: unknown): ExamAttempt {
  const raw = record(value);
  return {
    attemptId: str(raw.attemptId),
    deadline: str(raw.deadline),
    questions: list(raw.questions).map((item) => {
      const question = record(item);
      return { question: str(question.question), choices: texts(question.choices).slice(0, 10) };
    }),
  };
}

const LEAD_STATES: readonly LeadState[] = ["open", "accepted", "declined", "missed", "taken"];

function readLead(value: unknown): Lead {
  const raw = record(value);
  const contact = raw.contact === undefined || raw.contact === null ? null : record(raw.contact);
  return {
    offerId: str(raw.offerId),
    location: str(raw.location),
    state: LEAD_STATES.find((state) => state === raw.state) ?? "missed",
    askedAt: str(raw.askedAt),
    answerBy: strOrNull(raw.answerBy),
    wants: texts(raw.wants),
    size: str(raw.size),
    note: str(raw.note),
    contact: contact
      ? { name: str(contact.name), business: str(contact.business), phone: str(contact.phone), email: str(contact.email) }
      : null,
  };
}

export function createPartnersApi(service: WebService = webService) {
  async function call(method: "GET" | "POST", path: string, json?: unknown): Promise<Json> {
    let response: Response;
    try {
      response = await service.fetch(`${BASE}${path}`, {
        method,
        credentials: "include",
        timeoutMs: CALL_TIMEOUT_MS,
        ...(method === "POST" ? { headers: { "content-type": "application/json" }, body: JSON.stringify(json ?? {}) } : {}),
      });
    } catch (error) {
      if (isUnreachable(error)) throw new CloudApiError(browserOffline() ? "OFFLINE" : "UNAVAILABLE", CANNOT_REACH, 0);
      throw error;
    }
    if (!response.ok) throw await serviceFailure(response);
    try {
      return record(await response.json());
    } catch {
      throw new CloudApiError("UNAVAILABLE", CANNOT_REACH, response.status);
    }
  }

  return {
    async me(): Promise<{ partner: Partner | null; exam: ExamStanding }> {
      const body = await call("GET", "/me");
      return { partner: readPartner(body.partner), exam: readExam(body.exam) };
    },
    saveProfile: async (profile: FirmProfile): Promise<void> => {
      await call("POST", "/profile", profile);
    },
    startExam: async (): Promise<ExamAttempt> => readAttempt(await call("POST", "/exam/start", {})),
    async submitExam(attemptId: string, answers: (number | null)[]): Promise<ExamResult> {
      const body = await call("POST", "/exam/submit", { attemptId, answers });
      const certificate = readCertificate(body.certificate);
      return { passed: body.passed === true, score: int(body.score), late: body.late === true, ...(certificate ? { certificate } : {}) };
    },
    leads: async (): Promise<Lead[]> => list((await call("GET", "/leads")).leads).map(readLead),
    acceptLead: async (offerId: string): Promise<void> => {
      await call("POST", "/leads/accept", { offerId });
    },
    declineLead: async (offerId: string): Promise<void> => {
      await call("POST", "/leads/decline", { offerId });
    },
  };
}

export const partnersApi = createPartnersApi();
