// Locking a group period from the reports tab: when the lock and unlock
// actions show, the badge of a lock, and the fresh read of every sister's
// figures that a lock sends.
import type { BusinessRecord } from "@/device/businesses";
import { SisterBooksError } from "@/engine/sister-books";
import { businessFor, problemText } from "../gather/gather-rules";
import type { EntityFigures, GroupEntity, GroupLock } from "../group-types";
import { GROUP_WORDS } from "../group-words";

export interface LockFacts {
  /** The user may call lockGroupPeriod (which also covers unlocking). */
  mayLock: boolean;
  locked: boolean;
  hasResult: boolean;
  sistersBusy: boolean;
  sistersProblem: boolean;
}

export type LockAction = "lock" | "unlock" | null;

export function lockAction(facts: LockFacts): LockAction {
  if (!facts.mayLock) return null;
  if (facts.locked) return "unlock";
  if (facts.hasResult && !facts.sistersBusy && !facts.sistersProblem) return "lock";
  return null;
}

/** "Locked 31 Dec 2025 by Wanjiru", with no " by " part when no member locked it. */
export function lockBadge(lock: Pick<GroupLock, "lockedAt" | "lockedBy">, showDate: (date: string) => string): string {
  return GROUP_WORDS.lockedBadge(showDate(lock.lockedAt.slice(0, 10)), lock.lockedBy);
}

export type ReadFigures = (business: BusinessRecord, entityId: string, from: string, to: string) => Promise<EntityFigures>;

/**
 * Every sister's figures read afresh, in set-up order and one after another;
 * the first company that cannot be found or read stops the lock.
 */
export async function freshFigures(
  sisters: readonly GroupEntity[],
  businesses: readonly BusinessRecord[],
  from: string,
  to: string,
  read: ReadFigures,
): Promise<EntityFigures[]> {
  const figures: EntityFigures[] = [];
  for (const sister of sisters) {
    const business = businessFor(sister.book, businesses);
    if (!business) throw new Error(GROUP_WORDS.notOnDevice(sister.name));
    try {
      figures.push(await read(business, sister.id, from, to));
    } catch (error) {
      // A book that would not open says which company it is, as the reports do.
      if (error instanceof SisterBooksError) throw new Error(problemText(sister, business, error) ?? error.message, { cause: error });
      throw error;
    }
  }
  return figures;
}
