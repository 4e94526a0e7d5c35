// The group records as the parent's book answers them: the view of the set-up,
// rates and locks, and one period's consolidated figures with its lock.
export type GroupAccountType = "asset" | "liability" | "equity" | "income" | "expense";
export type CashFlowSection = "cash" | "operating" | "investing" | "financing";
export type PairKind = "balances" | "trading" | "loan" | "dividend";

export interface GroupBook {
  mode: "device" | "cloud";
  id: string;
}

export interface GroupEntity {
  id: string;
  name: string;
  currency: string;
  ownershipBps: number;
  book: GroupBook | null;
  investmentAccountIds: string[];
  capitalAccountIds: string[];
  preAcquisitionEarnings: number;
}

export interface GroupAccount {
  code: string;
  name: string;
  type: GroupAccountType;
  cashFlow: CashFlowSection;
}

export interface AccountMapping {
  entityId: string;
  accountId: string;
  groupCode: string;
}

export interface PairSide {
  entityId: string;
  accountIds: string[];
}

export interface IntercompanyPair {
  id: string;
  name: string;
  kind: PairKind;
  a: PairSide;
  b: PairSide;
  differenceCode: string | null;
}

export interface GroupSetup {
  name: string;
  currency: string;
  entities: GroupEntity[];
  accounts: GroupAccount[];
  mappings: AccountMapping[];
  pairs: IntercompanyPair[];
}

export interface EntityRates {
  entityId: string;
  closing: number;
  average: number;
  opening: number;
  historical: number;
}

export interface GroupRateSet {
  to: string;
  rates: EntityRates[];
}

export interface GroupLock {
  from: string;
  to: string;
  lockedAt: string;
  lockedBy: string | null;
}

export interface GroupView {
  setup: GroupSetup | null;
  parentName: string;
  currency: string;
  rates: GroupRateSet[];
  locks: GroupLock[];
  changedAt: string | null;
  changedBy: string | null;
}

/** An account of a company's chart, as `listAccounts` answers it. */
export interface ChartAccount {
  id: string;
  code: string;
  name: string;
  type: GroupAccountType;
  role?: string | null;
  archived?: boolean | null;
  parentId?: string | null;
  taxTag?: string | null;
}

export interface BalanceRow {
  accountId: string;
  signed: number;
}

export interface EntityFigures {
  entityId: string;
  currency: string;
  accounts: ChartAccount[];
  opening: BalanceRow[];
  closing: BalanceRow[];
}

export interface EntityAmount {
  entityId: string;
  signed: number;
}

export interface SourceRow {
  entityId: string;
  accountId: string;
  code: string;
  name: string;
  local: number;
  rate: number;
  signed: number;
}

export interface ConsolidatedLine {
  code: string;
  name: string;
  type: GroupAccountType;
  cashFlow: CashFlowSection;
  signed: number;
  amount: number;
  entities: EntityAmount[];
  eliminations: number;
  sources: SourceRow[];
}

export interface CashFlowLine {
  code: string;
  name: string;
  amount: number;
}

export interface EliminationLine {
  code: string;
  signed: number;
}

export interface Elimination {
  id: string;
  kind: "intercompany" | "investment" | "non_controlling";
  name: string;
  pairKind: PairKind | null;
  sideA: number;
  sideB: number;
  difference: number;
  differenceCode: string | null;
  lines: EliminationLine[];
}

export interface UnmappedBalance {
  entityId: string;
  accountId: string;
  code: string;
  name: string;
  local: number;
}

export interface ConsolidatedEntity {
  id: string;
  name: string;
  currency: string;
  ownershipBps: number;
  rates: EntityRates;
}

export interface Consolidation {
  name: string;
  from: string;
  to: string;
  currency: string;
  entities: ConsolidatedEntity[];
  trialBalance: { rows: ConsolidatedLine[]; totalDebit: number; totalCredit: number; balanced: boolean };
  profitAndLoss: {
    income: ConsolidatedLine[];
    expenses: ConsolidatedLine[];
    totalIncome: number;
    totalExpenses: number;
    netProfit: number;
    ownersShare: number;
    nonControllingShare: number;
  };
  balanceSheet: {
    assets: ConsolidatedLine[];
    liabilities: ConsolidatedLine[];
    equity: ConsolidatedLine[];
    totalAssets: number;
    totalLiabilities: number;
    totalEquity: number;
    balanced: boolean;
  };
  cashFlow: {
    profit: number;
    operating: CashFlowLine[];
    netOperating: number;
    investing: CashFlowLine[];
    netInvesting: number;
    financing: CashFlowLine[];
    netFinancing: number;
    translation: number;
    netChange: number;
    openingCash: number;
    closingCash: number;
    ties: boolean;
  };
  eliminations: Elimination[];
  unmapped: UnmappedBalance[];
}

export interface GroupReport {
  consolidation: Consolidation;
  locked: GroupLock | null;
}
