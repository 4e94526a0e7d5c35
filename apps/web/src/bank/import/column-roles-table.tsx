// A file's columns side by side: over each a choice of what it holds, under it the
// first rows after the header row, so the user sees what they are naming.
import { Select, Table, TableCell, TableHead, TableRow } from "@/kit";
import { columnCount, previewRows } from "./mapper";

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
