// The tables of the group report: profit and loss, balance sheet, cash flow,
// trial balance and the eliminations, drawn from one consolidation.
import type { ReactNode } from "react";
import { Table, TableCell, TableHead, TableRow, type MoneyFormatter } from "@/kit";
import type { CashFlowLine, Consolidation, ConsolidatedLine } from "../group-types";
import { GROUP_WORDS, PAIR_WORDS } from "../group-words";
import { codeNames, debitCredit, eliminationRows, eliminationTotals, shownCode, type ReportView } from "./report-rules";

interface Props {
  consolidation: Consolidation;
  shown: ReportView;
  money: MoneyFormatter;
}

function Amount({ value, money, strong }: { value: number; money: MoneyFormatter; strong?: boolean }) {
  return <TableCell className={`text-right tabular-nums ${strong ? "font-semibold" : ""}`}>{money(value)}</TableCell>;
}

function Section({ title, lines, total, totalLabel, money }: { title: string; lines: ConsolidatedLine[]; total: number; totalLabel: string; money: MoneyFormatter }) {
  return (
    <>
      <TableRow>
        <TableCell colSpan={2} className="pt-4 font-semibold">
          {title}
        </TableCell>
      </TableRow>
      {lines.map((line) => (
        <TableRow key={line.code}>
          <TableCell>
            <span className="mr-2 font-mono text-xs text-muted-foreground">{shownCode(line.code)}</span>
            {line.name}
          </TableCell>
          <Amount value={line.amount} money={money} />
        </TableRow>
      ))}
      <TableRow>
        <TableCell className="font-medium">{totalLabel}</TableCell>
        <Amount value={total} money={money} strong />
      </TableRow>
    </>
  );
}

function FlowLines({ lines, money }: { lines: CashFlowLine[]; money: MoneyFormatter }) {
  return (
    <>
      {lines.map((line) => (
        <TableRow key={line.code}>
          <TableCell className="pl-6">{line.name}</TableCell>
          <Amount value={line.amount} money={money} />
        </TableRow>
      ))}
    </>
  );
}

function Total({ label, value, money }: { label: ReactNode; value: number; money: MoneyFormatter }) {
  return (
    <TableRow>
      <TableCell className="font-medium">{label}</TableCell>
      <Amount value={value} money={money} strong />
    </TableRow>
  );
}

function TwoColumns({ children, label }: { children: ReactNode; label: string }) {
  return (
    <Table aria-label={label}>
      <thead>
        <TableRow>
          <TableHead>{GROUP_WORDS.account}</TableHead>
          <TableHead className="text-right">{GROUP_WORDS.amount}</TableHead>
        </TableRow>
      </thead>
      <tbody>{children}</tbody>
    </Table>
  );
}

export function ReportTables({ consolidation: c, shown, money }: Props) {
  if (shown === "profit") {
    const pl = c.profitAndLoss;
    return (
      <TwoColumns label={GROUP_WORDS.views.profit}>
        <Section title={GROUP_WORDS.income} lines={pl.income} total={pl.totalIncome} totalLabel={GROUP_WORDS.totalIncome} money={money} />
        <Section title={GROUP_WORDS.expenses} lines={pl.expenses} total={pl.totalExpenses} totalLabel={GROUP_WORDS.totalExpenses} money={money} />
        <Total label={GROUP_WORDS.netProfit} value={pl.netProfit} money={money} />
        <Total label={GROUP_WORDS.ownersShare} value={pl.ownersShare} money={money} />
        <Total label={GROUP_WORDS.nonControllingShare} value={pl.nonControllingShare} money={money} />
      </TwoColumns>
    );
  }
  if (shown === "worth") {
    const bs = c.balanceSheet;
    return (
      <>
        {!bs.balanced && <p className="mb-2 text-sm text-destructive">{GROUP_WORDS.notBalanced}</p>}
        <TwoColumns label={GROUP_WORDS.views.worth}>
          <Section title={GROUP_WORDS.assets} lines={bs.assets} total={bs.totalAssets} totalLabel={GROUP_WORDS.totalAssets} money={money} />
          <Section title={GROUP_WORDS.liabilities} lines={bs.liabilities} total={bs.totalLiabilities} totalLabel={GROUP_WORDS.totalLiabilities} money={money} />
          <Section title={GROUP_WORDS.equity} lines={bs.equity} total={bs.totalEquity} totalLabel={GROUP_WORDS.totalEquity} money={money} />
        </TwoColumns>
      </>
    );
  }
  if (shown === "cash") {
    const cf = c.cashFlow;
    return (
      <TwoColumns label={GROUP_WORDS.views.cash}>
        <Total label={GROUP_WORDS.profit} value={cf.profit} money={money} />
        <FlowLines lines={cf.operating} money={money} />
        <Total label={GROUP_WORDS.netOperating} value={cf.netOperating} money={money} />
        <FlowLines lines={cf.investing} money={money} />
        <Total label={GROUP_WORDS.netInvesting} value={cf.netInvesting} money={money} />
        <FlowLines lines={cf.financing} money={money} />
        <Total label={GROUP_WORDS.netFinancing} value={cf.netFinancing} money={money} />
        <Total label={GROUP_WORDS.translation} value={cf.translation} money={money} />
        <Total label={GROUP_WORDS.netChange} value={cf.netChange} money={money} />
        <Total label={GROUP_WORDS.openingCash} value={cf.openingCash} money={money} />
        <Total label={GROUP_WORDS.closingCash} value={cf.closingCash} money={money} />
      </TwoColumns>
    );
  }
  if (shown === "trial") {
    const tb = c.trialBalance;
    return (
      <Table aria-label={GROUP_WORDS.views.trial}>
        <thead>
          <TableRow>
            <TableHead>{GROUP_WORDS.account}</TableHead>
            <TableHead className="text-right">{GROUP_WORDS.debit}</TableHead>
            <TableHead className="text-right">{GROUP_WORDS.credit}</TableHead>
          </TableRow>
        </thead>
        <tbody>
          {tb.rows.map((row) => {
            const { debit, credit } = debitCredit(row.signed);
            return (
              <TableRow key={row.code}>
                <TableCell>
                  <span className="mr-2 font-mono text-xs text-muted-foreground">{shownCode(row.code)}</span>
                  {row.name}
                </TableCell>
                <TableCell className="text-right tabular-nums">{debit ? money(debit) : ""}</TableCell>
                <TableCell className="text-right tabular-nums">{credit ? money(credit) : ""}</TableCell>
              </TableRow>
            );
          })}
          <TableRow>
            <TableCell className="font-semibold">{GROUP_WORDS.total}</TableCell>
            <Amount value={tb.totalDebit} money={money} strong />
            <Amount value={tb.totalCredit} money={money} strong />
          </TableRow>
        </tbody>
      </Table>
    );
  }
  const names = codeNames(c);
  if (c.eliminations.length === 0) return <p className="text-sm text-muted-foreground">{GROUP_WORDS.noEliminations}</p>;
  return (
    <div className="flex flex-col gap-6" data-slot="eliminations">
      {c.eliminations.map((elimination) => {
        const rows = eliminationRows(elimination, names);
        const totals = eliminationTotals(rows);
        return (
          <div key={elimination.id}>
            <h3 className="font-semibold">{elimination.name}</h3>
            {elimination.pairKind && (
              <p className="text-sm text-muted-foreground">
                {PAIR_WORDS[elimination.pairKind].label} · {GROUP_WORDS.sideA} {money(elimination.sideA)} · {GROUP_WORDS.sideB} {money(elimination.sideB)} ·{" "}
                {GROUP_WORDS.difference} {money(elimination.difference)}
              </p>
            )}
            <Table compact aria-label={elimination.name}>
              <thead>
                <TableRow>
                  <TableHead>{GROUP_WORDS.account}</TableHead>
                  <TableHead className="text-right">{GROUP_WORDS.debit}</TableHead>
                  <TableHead className="text-right">{GROUP_WORDS.credit}</TableHead>
                </TableRow>
              </thead>
              <tbody>
                {rows.map((row) => (
                  <TableRow key={row.code}>
                    <TableCell>
                      <span className="mr-2 font-mono text-xs text-muted-foreground">{shownCode(row.code)}</span>
                      {row.name}
                    </TableCell>
                    <TableCell className="text-right tabular-nums">{row.debit ? money(row.debit) : ""}</TableCell>
                    <TableCell className="text-right tabular-nums">{row.credit ? money(row.credit) : ""}</TableCell>
                  </TableRow>
                ))}
                <TableRow>
                  <TableCell className="font-medium">{GROUP_WORDS.total}</TableCell>
                  <Amount value={totals.debit} money={money} strong />
                  <Amount value={totals.credit} money={money} strong />
                </TableRow>
              </tbody>
            </Table>
          </div>
        );
      })}
    </div>
  );
}
