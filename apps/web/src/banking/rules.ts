// Category rules as the rules panel reads and writes them: what a rule says in words,
// where it came from, and the `addRule` input built from the panel's text fields. The
// engine checks every condition; the panel only turns what was typed into its fields.
import type { CategoryRule, RuleMatch } from "@/packs/packs";

export type { CategoryRule, RuleMatch };

export type RuleOrigin = "pack" | "learned" | "added";

/** A learned rule's id starts "user."; a pack's rule keeps the pack's id ("ke.kplc"); the rest were added by hand. */
export function ruleOrigin(rule: Pick<CategoryRule, "id">, packRuleIds: ReadonlySet<string>): RuleOrigin {
  if (rule.id.startsWith("user.")) return "learned";
  return packRuleIds.has(rule.id) ? "pack" : "added";
}

export const ORIGIN_LABELS: Record<RuleOrigin, string> = { pack: "Built in", learned: "Learned", added: "Added" };

export const ruleAccountId = (rule: CategoryRule): string | null => ("accountId" in rule.target ? rule.target.accountId : null);

/** The conditions of a rule as one line of plain words, amounts shown by `money`. */
export function matchWords(match: RuleMatch, money: (minor: number) => string): string {
  const parts: string[] = [];
  if (match.descriptionIncludes?.length) parts.push(`text has ${match.descriptionIncludes.map((phrase) => `"${phrase}"`).join(" or ")}`);
  if (match.descriptionRegex) parts.push(`text fits /${match.descriptionRegex}/`);
  if (match.direction) parts.push(match.direction === "in" ? "money in" : "money out");
  const min = match.minAbsAmount;
  const max = match.maxAbsAmount;
  if (min !== undefined && max !== undefined) parts.push(`${money(min)} to ${money(max)}`);
  else if (min !== undefined) parts.push(`at least ${money(min)}`);
  else if (max !== undefined) parts.push(`at most ${money(max)}`);
  if (match.sources?.length) parts.push(`from ${match.sources.join(", ")}`);
  return parts.length ? parts.join(" · ") : "every line";
}

/** A comma or new-line separated list, each item trimmed, empty ones left out. */
export function listField(text: string): string[] {
  return text
    .split(/[,\n]/)
    .map((item) => item.trim())
    .filter((item) => item.length > 0);
}

export interface RuleDraft {
  words: string;
  pattern: string;
  direction: "" | "in" | "out";
  minAbs: number | null;
  maxAbs: number | null;
  sources: string;
}

/** The `RuleMatch` of the panel's fields: an empty field sets no condition. */
export function draftMatch(draft: RuleDraft): RuleMatch {
  const match: RuleMatch = {};
  const words = listField(draft.words);
  if (words.length) match.descriptionIncludes = words;
  if (draft.pattern.trim()) match.descriptionRegex = draft.pattern.trim();
  if (draft.direction) match.direction = draft.direction;
  if (draft.minAbs !== null) match.minAbsAmount = draft.minAbs;
  if (draft.maxAbs !== null) match.maxAbsAmount = draft.maxAbs;
  const sources = listField(draft.sources);
  if (sources.length) match.sources = sources;
  return match;
}

/**
 * A priority as typed: a whole number, or null for text that is not one. Its range
 * is the engine's to judge.
 */
export function priorityField(text: string): number | null {
  const trimmed = text.trim();
  return /^-?\d+$/.test(trimmed) ? Number(trimmed) : null;
}
