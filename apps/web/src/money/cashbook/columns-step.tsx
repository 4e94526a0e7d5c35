// "Which column is which?": the main tab's header row and a role per column, the way
// the amounts go while one amount column is mapped, and the mapper's checks.
import { useState } from "react";
import { ColumnMapperFields } from "@/bank/import/column-roles-table";
import { columnCount } from "@/bank/import/mapper";
import { Alert, AlertDescription, Card, CardContent, CardHeader, CardTitle, Field, FieldLabel, RadioGroup, Select } from "@/kit";
import type { CashBookDirection, CashBookMapping } from "@/wasm/importers";
import { asksDirection, DIRECTION_ORDER, SHEET_ROLE_LABELS, SHEET_ROLE_ORDER, sheetMappingFromRoles, sheetRolesFromMapping, type SheetRole } from "./sheet-mapping";
import { StepButtons } from "./step-buttons";
import { COLUMNS_TITLE, DIRECTION_LABEL, DIRECTION_LABELS, SIDES_AGAINST_BALANCE, SIDES_AS_CHOSEN, SIDES_BALANCE_WAY, SIDES_UNTOLD } from "./texts";

export function ColumnsStep({
  rows,
  rowNumbers,
  start,
  balanceWay,
  headerRow: firstHeader,
  error,
  busy,
  onMapping,
  onBack,
}: {
  rows: string[][];
  /** The sheet's number of each row, where its file leaves empty rows out. */
  rowNumbers?: readonly number[] | undefined;
  start: CashBookMapping | null;
  /** The chosen columns the other way round, where their balance ran against them on every row: offered beside them. */
  balanceWay?: CashBookMapping | undefined;
  /** The header row offered when no mapping starts the mapper. */
  headerRow: number;
  error: string | undefined;
  busy: boolean;
  /** `answered`: the step asked which way the sides go, and this is the answer. */
  onMapping: (mapping: CashBookMapping, answered: boolean) => void;
  onBack: () => void;
}) {
  const columns = columnCount(rows);
  const [headerRow, setHeaderRow] = useState(start?.headerRow ?? firstHeader);
  const [roles, setRoles] = useState<SheetRole[]>(() => sheetRolesFromMapping(start, columns));
  const [direction, setDirection] = useState<CashBookDirection>(start?.direction ?? "signed");
  const [drOut, setDrOut] = useState(start?.markerDrOut === true);
  const [sides, setSides] = useState<"chosen" | "balance">("chosen");
  const [problem, setProblem] = useState<string | null>(null);
  const roleItems = SHEET_ROLE_ORDER.map((role) => ({ value: role, label: SHEET_ROLE_LABELS[role] }));
  const directionItems = DIRECTION_ORDER.map((value) => ({ value, label: DIRECTION_LABELS[value] }));
  const shown = problem ?? error;
  const submit = () => {
    const answer = sheetMappingFromRoles(roles, headerRow, direction, drOut);
    setProblem(answer.ok ? null : answer.message);
    if (answer.ok) onMapping(answer.mapping, start?.sidesUntold === true);
  };
  const chooseSides = (value: string) => {
    const picked = value === "balance" && balanceWay ? balanceWay : start;
    setSides(value === "balance" ? "balance" : "chosen");
    setProblem(null);
    setRoles(sheetRolesFromMapping(picked, columns));
    setDrOut(picked?.markerDrOut === true);
  };
  return (
    <Card>
      <CardHeader>
        <CardTitle>{COLUMNS_TITLE}</CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        {shown && (
          <Alert variant="destructive">
            <AlertDescription data-testid="columns-error">{shown}</AlertDescription>
          </Alert>
        )}
        {start?.sidesUntold && (
          <p className="text-sm text-muted-foreground" data-testid="sides-question">
            {balanceWay ? SIDES_AGAINST_BALANCE : SIDES_UNTOLD}
          </p>
        )}
        {start?.sidesUntold && balanceWay && (
          <RadioGroup
            aria-label={SIDES_AGAINST_BALANCE}
            value={sides}
            onValueChange={chooseSides}
            options={[
              { value: "chosen", label: SIDES_AS_CHOSEN },
              { value: "balance", label: SIDES_BALANCE_WAY },
            ]}
          />
        )}
        <ColumnMapperFields
          id="sheet-header-row"
          headerLabel="Column names are in"
          rows={rows}
          rowNumbers={rowNumbers}
          headerRow={headerRow}
          onHeaderRow={setHeaderRow}
          roles={roles}
          roleItems={roleItems}
          onRole={(column, role) => {
            setProblem(null);
            setRoles((current) => current.map((each, at) => (at === column ? role : each)));
          }}
        />
        {asksDirection(roles) && (
          <Field>
            <FieldLabel id="sheet-direction">{DIRECTION_LABEL}</FieldLabel>
            <Select items={directionItems} value={direction} onValueChange={(value) => setDirection(value as CashBookDirection)} aria-labelledby="sheet-direction" />
          </Field>
        )}
        <StepButtons onContinue={submit} onBack={onBack} busy={busy} />
      </CardContent>
    </Card>
  );
}
