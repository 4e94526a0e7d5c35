// One kind's card of the branches-and-projects page: its values in code order, active
// first, the archived ones on request, each row's actions, and the add row last.
import { useState } from "react";
import {
  Badge,
  Button,
  Card,
  CardAction,
  CardContent,
  CardDescription,
  CardHeader,
  CardTitle,
  ExportMenu,
  kindPlural,
  Table,
  TableCell,
  TableHead,
  TableRow,
  type Dimension,
  type DimensionKind,
  type ExportDocument,
} from "@/kit";
import { DimensionEditor } from "./dimension-editor";
import { KIND_EMPTY_TEXTS, KIND_HINTS, kindRows, statusLabel } from "./dimension-rules";
import { identity, trySave } from "./dimension-writes";
import { RowMenu, type RowAction } from "./row-menu";

const LOCATIONS_NOTE = "Branches are also your stock locations.";

export function kindHint(kind: DimensionKind, locations: boolean): string {
  return kind === "branch" && locations ? `${KIND_HINTS.branch}. ${LOCATIONS_NOTE}` : KIND_HINTS[kind];
}

function exportDocument(title: string, rows: readonly Dimension[]): ExportDocument {
  return {
    kind: "list.dimensions",
    title,
    tables: [
      {
        title,
        columns: [
          { label: "Name", kind: "text", weight: 3 },
          { label: "Code", kind: "text" },
          { label: "Status", kind: "text" },
        ],
        rows: rows.map((row) => ({ cells: [row.name, row.code, statusLabel(row)] })),
      },
    ],
  };
}

function archive(dimension: Dimension) {
  const wasDefault = dimension.isDefault;
  void trySave({ ...identity(dimension), archived: true }, `${dimension.name} archived`, {
    label: "Undo",
    // The engine drops the default mark of an archived branch: undoing gives it back.
    onClick: () => void trySave({ ...identity(dimension), archived: false, isDefault: wasDefault }, `${dimension.name} restored`),
  });
}

function rowActions(dimension: Dimension, edit: () => void): RowAction[] {
  const actions: RowAction[] = [{ label: "Edit", onSelect: edit }];
  if (dimension.kind === "branch" && !dimension.isDefault) {
    actions.push({
      label: "Make default",
      onSelect: () => void trySave({ ...identity(dimension), isDefault: true }, `${dimension.name} saved`),
    });
  }
  actions.push({ label: "Archive", onSelect: () => archive(dimension) });
  return actions;
}

function DimensionRow({ dimension, canSave, onEdit }: { dimension: Dimension; canSave: boolean; onEdit: () => void }) {
  const opensEditor = canSave && !dimension.archived;
  return (
    <TableRow>
      <TableCell>
        <span className="flex flex-wrap items-center gap-2">
          {opensEditor ? (
            <button type="button" className="text-left font-medium underline-offset-2 hover:underline" onClick={onEdit}>
              {dimension.name}
            </button>
          ) : (
            <span className="font-medium">{dimension.name}</span>
          )}
          {dimension.isDefault && !dimension.archived && (
            <Badge variant="secondary" help="New documents start with this branch">
              Default
            </Badge>
          )}
          {dimension.archived && <Badge variant="outline">Archived</Badge>}
        </span>
      </TableCell>
      <TableCell className="font-mono text-xs">{dimension.code}</TableCell>
      <TableCell className="w-12 text-right">
        {dimension.archived ? (
          <Button
            size="sm"
            variant="outline"
            disabled={!canSave}
            onClick={() => void trySave({ ...identity(dimension), archived: false }, `${dimension.name} restored`)}
          >
            Restore
          </Button>
        ) : (
          <RowMenu name={dimension.name} disabled={!canSave} actions={rowActions(dimension, onEdit)} />
        )}
      </TableCell>
    </TableRow>
  );
}

export interface DimensionCardProps {
  kind: DimensionKind;
  all: readonly Dimension[];
  locations: boolean;
  canSave: boolean;
}

export function DimensionCard({ kind, all, locations, canSave }: DimensionCardProps) {
  const [showArchived, setShowArchived] = useState(false);
  const [editing, setEditing] = useState<string | null>(null);
  const title = kindPlural(kind);
  const { active, archived } = kindRows(all, kind);
  const rows = showArchived ? [...active, ...archived] : active;

  return (
    <Card role="region" aria-label={title}>
      <CardHeader>
        <CardTitle className="col-start-1">{title}</CardTitle>
        <CardDescription className="col-start-1">{kindHint(kind, locations)}</CardDescription>
        {/* Below the small breakpoint the actions go under the hint rather than squeeze it. */}
        {(archived.length > 0 || rows.length > 0) && (
          <CardAction className="col-start-1 row-span-1 row-start-3 flex flex-wrap items-center gap-2 justify-self-start sm:col-start-2 sm:row-span-2 sm:row-start-1 sm:justify-self-end">
            {archived.length > 0 && (
              <Button variant="ghost" size="sm" onClick={() => setShowArchived(!showArchived)}>
                {showArchived ? "Hide archived" : `Show ${archived.length} archived`}
              </Button>
            )}
            {rows.length > 0 && <ExportMenu build={() => exportDocument(title, rows)} />}
          </CardAction>
        )}
      </CardHeader>
      <CardContent>
        {rows.length === 0 && <p className="pb-3 text-sm text-muted-foreground">{KIND_EMPTY_TEXTS[kind]}</p>}
        <Table>
          {rows.length > 0 && (
            <thead>
              <tr className="border-b">
                <TableHead>Name</TableHead>
                <TableHead className="w-40">Code</TableHead>
                <TableHead className="w-12">
                  <span className="sr-only">Status</span>
                </TableHead>
              </tr>
            </thead>
          )}
          <tbody>
            {rows.map((dimension) =>
              editing === dimension.id && canSave && !dimension.archived ? (
                <tr key={dimension.id} className="border-b">
                  <TableCell colSpan={3}>
                    <DimensionEditor kind={kind} all={all} dimension={dimension} canSave={canSave} onClose={() => setEditing(null)} />
                  </TableCell>
                </tr>
              ) : (
                <DimensionRow key={dimension.id} dimension={dimension} canSave={canSave} onEdit={() => setEditing(dimension.id)} />
              ),
            )}
            {canSave && (
              <tr>
                <TableCell colSpan={3}>
                  <DimensionEditor kind={kind} all={all} canSave={canSave} />
                </TableCell>
              </tr>
            )}
          </tbody>
        </Table>
      </CardContent>
    </Card>
  );
}
