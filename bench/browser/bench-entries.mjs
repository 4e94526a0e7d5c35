// The book both browser benchmarks post into: four accounts and a four-line
// entry of cash and bank against sales and VAT, as db_journal_bench posts them.
export const CHART = [
  { code: '1000', name: 'Cash on hand', type: 'asset' },
  { code: '1020', name: 'Bank account', type: 'asset' },
  { code: '4000', name: 'Sales', type: 'income' },
  { code: '2100', name: 'VAT output', type: 'liability' },
];

export function fourLineEntry(accounts, n) {
  const cash = 10_000 + (n % 997);
  const bank = 5_000 + (n % 89);
  const vat = Math.trunc(((cash + bank) * 16) / 116);
  const amounts = [cash, bank, vat - cash - bank, -vat];
  return {
    date: '2024-07-01',
    memo: `Takings ${n}`,
    source: 'manual',
    lines: accounts.map((accountId, i) => ({ accountId, amount: amounts[i] })),
  };
}

export function median(samples) {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}
