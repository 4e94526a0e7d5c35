// stand-in until its owner's module lands
export const METHOD_POLICIES: Record<string, unknown> = {};
export const PERMISSIONS: readonly string[] = [];
export const BUILT_IN_ROLES: readonly unknown[] = [];
export const BATCH_METHODS: readonly string[] = [];
export const BRANCH_SCOPED_METHODS: readonly string[] = [];
export const EXPORT_KINDS: readonly string[] = [];
export const SYNC_TABLES: readonly string[] = [];
export const BOOKS_ROOT = "tavoro-books";
export const MONEY_HISTORY_MAX_LIMIT = 500;
export const RECURRING_FREQUENCIES = ["weekly", "monthly", "quarterly", "yearly"] as const;
