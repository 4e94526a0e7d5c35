// "What each column holds": the header row and a role per column, on the same model
// as the statement import's column mapper (its header choices and preview).
import { useState } from "react";
import { ColumnMapperFields } from "@/bank/import/column-roles-table";
import { columnCount } from "@/bank/import/mapper";
import { Alert, AlertDescription, Button } from "@/kit";
import { IMPORT_WORDS as W } from "@/stock-common/stock-words";
import { columnsFromRoles, guessHeaderRow, guessRoles, ITEM_ROLE_LABELS, ITEM_ROLES, type ItemColumns, type ItemRole } from "./item-rows";

export interface ColumnsChoice {
  headerRow: number;
  roles: ItemRole[];
}

/** The guess the step starts from: the header row that names the items and the roles its cells name. */
export function guessColumns(rows: readonly (readonly string[])[]): ColumnsChoice {
  const headerRow = guessHeaderRow(rows);
  return { headerRow, roles: guessRoles(rows[headerRow] ?? [], columnCount(rows)) };
}

export function ColumnsStep({
  rows,
  start,
  onContinue,
  onBack,
}: {
  rows: string[][];
  start: ColumnsChoice;
  onContinue: (choice: ColumnsChoice, columns: ItemColumns) => void;
  onBack: () => void;
}) {
  const columns = columnCount(rows);
  const [headerRow, setHeaderRow] = useState(start.headerRow);
  const [roles, setRoles] = useState<ItemRole[]>(start.roles);
  const [error, setError] = useState<string | null>(null);
  const roleItems = ITEM_ROLES.map((role) => ({ value: role as ItemRole, label: ITEM_ROLE_LABELS[role] }));
  const chooseHeader = (row: number) => {
    setHeaderRow(row);
    setRoles(guessRoles(rows[row] ?? [], columns));
    setError(null);
  };
  const submit = () => {
    const answer = columnsFromRoles(roles);
    if (answer.ok) onContinue({ headerRow, roles }, answer.columns);
    else setError(answer.message);
  };
  return (
    <div className="flex flex-col gap-4" data-slot="item-columns">
      <p className="text-sm font-medium">{W.columnsTitle}</p>
      {error && (
        <Alert variant="destructive">
          <AlertDescription data-testid="columns-error">{error}</AlertDescription>
        </Alert>
      )}
      <ColumnMapperFields
        id="item-header-row"
        headerLabel={W.headerRow}
        rows={rows}
        headerRow={headerRow}
        onHeaderRow={chooseHeader}
        roles={roles}
        roleItems={roleItems}
        onRole={(column, role) => {
          setError(null);
          setRoles((current) => current.map((each, at) => (at === column ? role : each)));
        }}
      />
      <div className="flex flex-wrap gap-2">
        <Button type="button" onClick={submit}>
          {W.continue}
        </Button>
        <Button type="button" variant="outline" onClick={onBack}>
          {W.chooseAnother}
        </Button>
      </div>
    </div>
  );
}
