// The actions that change which businesses this device holds and which one the
// window opens. Every switch closes the books first and ends by restarting the
// page, so one page only ever serves one business.
import { DbError } from "@/base/db-error";
import type { BusinessStore } from "./businesses";

const NO_LONGER_HERE = "That business is no longer on this device.";
const BOOKS_BUSY = "Your books are busy saving. Try again in a moment.";
const ENTER_NAME = "Enter the business name.";
const MIN_NAME_CHARS = 2;

export interface BusinessActionDeps {
  store: BusinessStore;
  activeId: () => string;
  closeBooks: () => Promise<boolean>;
  /** Writes the name into the open book and refreshes what shows it. */
  renameOpenBook: (name: string) => Promise<void>;
  deleteData: (businessId: string, wait: boolean) => Promise<void>;
  /** Ends this page and loads the start address with the search. */
  restart: (search?: string) => void;
}

export interface BusinessActions {
  switchTo(id: string, search?: string): Promise<void>;
  add(): Promise<void>;
  rename(id: string, name: string): Promise<void>;
  remove(id: string): Promise<void>;
  /** Removes the open business when it was never set up and others exist; true when it did. */
  discardUnfinished(): Promise<boolean>;
  openInstead(id: string, search?: string): Promise<void>;
}

/** Runs of white space folded to one space, outer space removed. */
export function cleanBusinessName(name: string): string {
  return name.replace(/\s+/g, " ").trim();
}

export function createBusinessActions(deps: BusinessActionDeps): BusinessActions {
  const { store } = deps;

  function known(id: string): void {
    if (store.get(id) === null) throw new DbError(NO_LONGER_HERE, "NOT_FOUND");
  }

  async function closeOrFail(): Promise<void> {
    if (!(await deps.closeBooks())) throw new DbError(BOOKS_BUSY, "BOOKS_BUSY");
  }

  const actions: BusinessActions = {
    async switchTo(id, search) {
      if (id === deps.activeId()) return;
      known(id);
      await closeOrFail();
      store.select(id);
      deps.restart(search);
    },

    async add() {
      const record = store.create();
      try {
        await actions.switchTo(record.id);
      } catch (error) {
        await deps.deleteData(record.id, false).catch(() => {});
        store.remove(record.id);
        throw error;
      }
    },

    async rename(id, name) {
      const cleaned = cleanBusinessName(name);
      if ([...cleaned].length < MIN_NAME_CHARS) throw new DbError(ENTER_NAME, "INVALID_INPUT");
      known(id);
      if (id === deps.activeId()) {
        await deps.renameOpenBook(cleaned);
        store.update(id, { name: cleaned, renamed: undefined });
      } else {
        store.update(id, { name: cleaned, renamed: true });
      }
    },

    async remove(id) {
      if (id !== deps.activeId()) {
        await deps.deleteData(id, false);
        store.remove(id);
        return;
      }
      await closeOrFail();
      // The books are closed: whatever happens next, this page cannot go on with them.
      try {
        await deps.deleteData(id, true);
        const next = store.remove(id);
        if (next !== null) store.select(next.id);
      } finally {
        deps.restart();
      }
    },

    async discardUnfinished() {
      const id = deps.activeId();
      const open = store.get(id);
      if (open === null || open.packId !== null) return false;
      if (!store.list().some((record) => record.id !== id)) return false;
      await actions.remove(id);
      return true;
    },

    async openInstead(id, search) {
      known(id);
      await closeOrFail();
      try {
        const openId = deps.activeId();
        const open = store.get(openId);
        if (open !== null && open.packId === null && openId !== id) {
          await deps.deleteData(openId, true).catch(() => {});
          store.remove(openId);
        }
        store.select(id);
      } finally {
        deps.restart(search);
      }
    },
  };
  return actions;
}
