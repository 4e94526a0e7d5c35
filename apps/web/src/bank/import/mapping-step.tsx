// The column mapper: which row holds the column names and what each column is.
import { useState } from "react";
import { Alert, AlertDescription, Button, Card, CardContent, CardDescription, CardHeader, CardTitle, Field, FieldLabel, Select } from "@/kit";
import { ColumnMapperFields } from "./column-roles-table";
import type { AmountSign, BalanceRows, ColumnMapping, DateOrder } from "@/wasm/importers";
import {
  AMOUNT_SIGN_LABELS,
  BALANCE_ROWS_LABELS,
  BALANCE_ROWS_QUESTION,
  columnCount,
  DATE_ORDER_LABELS,
  DATE_COLUMN_QUESTION,
  DATE_QUESTION,
  mappingFromRoles,
  ROLE_LABELS,
  ROLE_ORDER,
  rolesFromMapping,
  MARKER_QUESTION,
  MARKER_SIGN_LABELS,
  SIDES_QUESTION,
  SIGN_QUESTION,
  type ColumnRole,
} from "./mapper";

export function MappingStep({
  rows,
  guess,
  dateQuestion,
  signQuestion = false,
  dateColumnQuestion,
  balanceRowsQuestion,
  error,
  busy,
  onMapping,
  onError,
  onCancel,
}: {
  rows: string[][];
  guess: ColumnMapping | null;
  /** The order the dates were read in when none of them said; asks the user to confirm it. */
  dateQuestion?: DateOrder | undefined;
  /** Nothing in the file said whether a plus amount is money in or out; asks the user. */
  signQuestion?: boolean;
  /** Date columns nothing in the file tells apart; asks which is the transaction's. */
  dateColumnQuestion?: readonly number[] | undefined;
  /** Rows naming a balance whose figure nothing in the file holds to, as the mapper shows them; asks whether they are the balance or money that moved. */
  balanceRowsQuestion?: readonly string[] | undefined;
  error: string | undefined;
  busy: boolean;
  onMapping: (mapping: ColumnMapping) => void;
  onError: (message: string) => void;
  onCancel: () => void;
}) {
  const columns = columnCount(rows);
  const [headerRow, setHeaderRow] = useState(guess?.headerRow ?? 0);
  const [roles, setRoles] = useState<ColumnRole[]>(() => rolesFromMapping(guess, columns));
  const [dateOrder, setDateOrder] = useState<"dmy" | "mdy">(dateQuestion === "mdy" ? "mdy" : "dmy");
  const [amountSign, setAmountSign] = useState<AmountSign>(guess?.amountSign ?? "plusIn");
  const [balanceRows, setBalanceRows] = useState<BalanceRows>(guess?.balanceRows ?? "balances");
  const balanceRowsItems = (["balances", "lines"] as const).map((value) => ({ value, label: BALANCE_ROWS_LABELS[value] }));
  const marked = roles.includes("direction");
  const signLabels = marked ? MARKER_SIGN_LABELS : AMOUNT_SIGN_LABELS;
  const signItems = (["plusIn", "plusOut"] as const).map((sign) => ({ value: sign, label: signLabels[sign] }));
  const orderItems = (["dmy", "mdy"] as const).map((order) => ({ value: order, label: DATE_ORDER_LABELS[order] }));
  const roleItems = ROLE_ORDER.map((role) => ({ value: role, label: ROLE_LABELS[role] }));
  const headerCells = rows[headerRow] ?? [];
  const dateColumnItems = (dateColumnQuestion ?? []).map((column) => ({ value: String(column), label: headerCells[column] || `Column ${column + 1}` }));
  const datedBy = roles.findIndex((role) => role === "date");
  const chooseDateColumn = (column: number) =>
    setRoles((current) => current.map((role, at) => (at === column ? "date" : dateColumnQuestion?.includes(at) && role === "date" ? "ignore" : role)));
  // Split Money in and Money out columns are answered by their roles.
  const split = roles.includes("moneyIn") || roles.includes("moneyOut");
  const submit = () => {
    const answer = mappingFromRoles(roles, headerRow, dateQuestion ? dateOrder : guess?.dateOrder, signQuestion ? amountSign : guess?.amountSign);
    if (answer.ok) onMapping(balanceRowsQuestion ? { ...answer.mapping, balanceRows } : answer.mapping);
    else onError(answer.message);
  };
  return (
    <Card>
      <CardHeader>
        <CardTitle>Which column is which?</CardTitle>
        <CardDescription>Tell us once; files with the same columns are read without asking.</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        {error && (
          <Alert variant="destructive">
            <AlertDescription data-testid="mapping-error">{error}</AlertDescription>
          </Alert>
        )}
        {dateQuestion && (
          <Field>
            <FieldLabel id="date-order">Dates are written</FieldLabel>
            <p className="text-sm text-muted-foreground" data-testid="date-question">
              {DATE_QUESTION}
            </p>
            <Select items={orderItems} value={dateOrder} onValueChange={(value) => setDateOrder(value === "mdy" ? "mdy" : "dmy")} aria-labelledby="date-order" />
          </Field>
        )}
        {dateColumnQuestion && dateColumnQuestion.length > 1 && (
          <Field>
            <FieldLabel id="date-column">The transaction&apos;s date is in</FieldLabel>
            <p className="text-sm text-muted-foreground" data-testid="date-column-question">
              {DATE_COLUMN_QUESTION}
            </p>
            <Select items={dateColumnItems} value={String(datedBy)} onValueChange={(value) => chooseDateColumn(Number(value))} aria-labelledby="date-column" />
          </Field>
        )}
        {signQuestion && split && (
          <p className="text-sm text-muted-foreground" data-testid="sign-question">
            {SIDES_QUESTION}
          </p>
        )}
        {signQuestion && !split && (
          <Field>
            <FieldLabel id="amount-sign">{marked ? "Dr (debit) is" : "A plus amount is"}</FieldLabel>
            <p className="text-sm text-muted-foreground" data-testid="sign-question">
              {marked ? MARKER_QUESTION : SIGN_QUESTION}
            </p>
            <Select items={signItems} value={amountSign} onValueChange={(value) => setAmountSign(value === "plusOut" ? "plusOut" : "plusIn")} aria-labelledby="amount-sign" />
          </Field>
        )}
        {balanceRowsQuestion && balanceRowsQuestion.length > 0 && (
          <Field>
            <FieldLabel id="balance-rows">These rows are</FieldLabel>
            <p className="text-sm text-muted-foreground" data-testid="balance-rows-question">
              {BALANCE_ROWS_QUESTION}
            </p>
            <ul className="text-sm" data-testid="balance-rows">
              {balanceRowsQuestion.map((row) => (
                <li key={row}>{row}</li>
              ))}
            </ul>
            <Select items={balanceRowsItems} value={balanceRows} onValueChange={(value) => setBalanceRows(value === "lines" ? "lines" : "balances")} aria-labelledby="balance-rows" />
          </Field>
        )}
        <ColumnMapperFields
          id="header-row"
          headerLabel="Column names are in"
          rows={rows}
          headerRow={headerRow}
          onHeaderRow={setHeaderRow}
          roles={roles}
          roleItems={roleItems}
          onRole={(column, role) => setRoles((current) => current.map((each, at) => (at === column ? role : each)))}
        />
        <div className="flex gap-2">
          <Button type="button" onClick={submit} disabled={busy}>
            Read the file
          </Button>
          <Button type="button" variant="outline" onClick={onCancel}>
            Choose another file
          </Button>
        </div>
      </CardContent>
    </Card>
  );
}
