// stand-in until its owner's module lands
// The interface's copy of the engine's method registry and export catalogue.

export const METHOD_POLICIES: Record<string, unknown> = {};
export const PERMISSIONS: readonly string[] = [];
export const BUILT_IN_ROLES: Record<string, unknown> = {};
export const BATCH_METHODS: readonly string[] = [];
export const BRANCH_SCOPED_METHODS: readonly string[] = [];
export const EXPORT_KINDS: Record<string, { permission?: string; scope: string }> = {};
export const SYNC_TABLES: readonly string[] = [];
export const BOOKS_ROOT = "";
export const MONEY_HISTORY_MAX_LIMIT = 0;
export const RECURRING_FREQUENCIES: readonly string[] = [];
