// The partner programme's words and orders: what the next tier still needs,
// the count of clients, and the order leads are listed in.
import { TIER_NAMES, type Lead, type Partner } from "./partners-api";

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? "" : "s"}`;

export function clientsOnTavoro(n: number): string {
  return `${plural(n, "client")} on Tavoro`;
}

/** The line under the tier: what the next tier needs, or why there is none. */
export function nextTierText(partner: Partner): string {
  if (partner.tierSetByHand) return "Your tier was set by Tavoro.";
  const next = partner.next;
  if (!next) return "You are at the top tier.";
  const needs: string[] = [];
  if (next.clients > 0) needs.push(`${plural(next.clients, "more client")} on Tavoro`);
  if (next.course) needs.push("pass the partner course");
  if (next.leads > 0) needs.push(plural(next.leads, "more accepted lead"));
  return needs.length === 0 ? `For ${TIER_NAMES[next.tier]}: nothing more.` : `For ${TIER_NAMES[next.tier]}: ${needs.join(", ")}.`;
}

const time = (text: string | null) => {
  const ms = text ? Date.parse(text) : NaN;
  return Number.isNaN(ms) ? Infinity : ms;
};

/** Open leads first, soonest answer first; then accepted ones; then the rest, newest offer first. */
export function sortLeads(leads: readonly Lead[]): Lead[] {
  const group = (lead: Lead) => (lead.state === "open" ? 0 : lead.state === "accepted" ? 1 : 2);
  return [...leads].sort((a, b) => {
    const byGroup = group(a) - group(b);
    if (byGroup !== 0) return byGroup;
    if (group(a) === 0) return time(a.answerBy) - time(b.answerBy);
    return time(b.askedAt) - time(a.askedAt);
  });
}

export const LEAD_BADGES: Readonly<Record<Lead["state"], string>> = {
  open: "New",
  accepted: "Yours",
  declined: "Declined",
  missed: "Missed",
  taken: "Taken by another firm",
};

/** How many questions are left unanswered, in the hand-in question's words. */
export function handInQuestion(answers: readonly (number | null)[]): string {
  const left = answers.filter((answer) => answer === null).length;
  return left === 0 ? "Hand in your answers?" : `${plural(left, "question")} unanswered. Hand in anyway?`;
}

/** The countdown, "m:ss left", from the milliseconds remaining. */
export function countdown(ms: number): string {
  const seconds = Math.max(0, Math.ceil(ms / 1000));
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, "0")} left`;
}
