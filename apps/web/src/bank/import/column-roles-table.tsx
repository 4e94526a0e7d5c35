// A file's columns side by side: over each a choice of what it holds, under it the
// first rows after the header row, so the user sees what they are naming.
import { Field, FieldLabel, Select, Table, TableCell, TableHead, TableRow } from "@/kit";
import { columnCount, headerChoices, previewRows } from "./mapper";

export function ColumnRolesTable<Role extends string>({
  rows,
  headerRow,
  roles,
  roleItems,
  fallback,
  onRole,
}: {
  rows: readonly (readonly string[])[];
  headerRow: number;
  roles: readonly Role[];
  roleItems: { value: Role; label: string }[];
  /** The role a column without one shows. */
  fallback: Role;
  onRole: (column: number, role: Role) => void;
}) {
  const columns = columnCount(rows);
  const header = rows[headerRow] ?? [];
  return (
    <div className="overflow-x-auto">
      <Table compact>
        <thead>
          <TableRow>
            {Array.from({ length: columns }, (_, column) => (
              <TableHead key={column} className="min-w-40 align-top">
                <div className="mb-1 truncate text-xs text-muted-foreground">{header[column] || `Column ${column + 1}`}</div>
                <Select
                  items={roleItems}
                  value={roles[column] ?? fallback}
                  aria-label={`Column ${column + 1}: ${header[column] ?? ""}`.trim()}
                  onValueChange={(value) => onRole(column, value as Role)}
                />
              </TableHead>
            ))}
          </TableRow>
        </thead>
        <tbody>
          {previewRows(rows, headerRow).map((row, at) => (
            <TableRow key={at}>
              {Array.from({ length: columns }, (_, column) => (
                <TableCell key={column} className="max-w-48 truncate">
                  {row[column] ?? ""}
                </TableCell>
              ))}
            </TableRow>
          ))}
        </tbody>
      </Table>
    </div>
  );
}

/** The column mapper's body: which row holds the column names, then the columns with their roles. */
export function ColumnMapperFields<Role extends string>({
  id,
  headerLabel,
  rows,
  rowNumbers,
  headerRow,
  onHeaderRow,
  roles,
  roleItems,
  onRole,
}: {
  /** The header row field's id, unique on the page. */
  id: string;
  headerLabel: string;
  rows: readonly (readonly string[])[];
  /** The sheet's number of each row, where its file leaves empty rows out. */
  rowNumbers?: readonly number[] | undefined;
  headerRow: number;
  onHeaderRow: (row: number) => void;
  roles: readonly Role[];
  roleItems: { value: Role; label: string }[];
  onRole: (column: number, role: Role) => void;
}) {
  const headerItems = headerChoices(rows, headerRow, rowNumbers).map((choice) => ({ value: String(choice.row), label: choice.label }));
  return (
    <>
      <Field>
        <FieldLabel id={id}>{headerLabel}</FieldLabel>
        <Select items={headerItems} value={String(headerRow)} onValueChange={(value) => onHeaderRow(Number(value))} aria-labelledby={id} />
      </Field>
      <ColumnRolesTable rows={rows} headerRow={headerRow} roles={roles} roleItems={roleItems} fallback={"ignore" as Role} onRole={onRole} />
    </>
  );
}
