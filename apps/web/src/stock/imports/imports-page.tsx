// "Imports from customs": the goods KRA's eTIMS reports as imported under the
// business's PIN, each to accept into stock or to declare not the business's.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { db } from "@/engine/client";
import { etimsAgent, etimsActiveQuery } from "@/etims/client";
import { kickEtimsOutbox } from "@/etims/etims-services";
import { Alert, AlertDescription, Badge, Button, Card, EmptyState, Skeleton } from "@/kit";
import { reportError } from "@/notify/notify";
import { PageHeader } from "@/page/page-header";
import { formatQuantity } from "@/stock-common/stock-model";
import { IMPORT_WORDS as W } from "@/stock-common/stock-words";
import { useStockBook } from "../import/book-settings";
import { AcceptImportDialog } from "./accept-import-dialog";
import { ACCEPTED, bookedNotes, importActions, statusLabel, type CustomsImport, type ImportMove } from "./import-rules";

export const customsImportsQuery = {
  queryKey: ["etims", "imports"],
  queryFn: async () => (await etimsAgent.imports()).items as CustomsImport[],
  retry: false,
  meta: { inlineError: true },
} as const;

/** The books' `import` movements, by which an accepted import is known to be booked. */
export const importMovesQuery = {
  queryKey: ["db", "stockMoves", "imports"],
  queryFn: async () => (((await db.stockMoves({})) ?? []) as ImportMove[]).filter((move) => move.kind === "import"),
} as const;

export function StockImportsPage() {
  const active = useQuery({ ...etimsActiveQuery, meta: { inlineError: true } });
  const on = active.data === true;
  const queryClient = useQueryClient();
  const imports = useQuery({ ...customsImportsQuery, enabled: on });
  const checking = imports.isFetching;
  const header = (
    <PageHeader
      title={W.customsTitle}
      description={W.customsDescription}
      actions={
        on && (
          <Button variant="outline" disabled={checking} aria-busy={checking || undefined} onClick={() => void queryClient.refetchQueries({ queryKey: customsImportsQuery.queryKey, exact: true })}>
            {checking ? W.checking : W.checkKra}
          </Button>
        )
      }
    />
  );
  return (
    <div className="mx-auto w-full max-w-4xl" data-slot="customs-imports">
      {header}
      {active.isPending ? (
        <Skeleton className="h-24 w-full" />
      ) : !on ? (
        <EmptyState title={W.switchOnEtims} />
      ) : (
        <ImportList />
      )}
    </div>
  );
}

function ImportList() {
  const queryClient = useQueryClient();
  const book = useStockBook();
  const imports = useQuery(customsImportsQuery);
  const moves = useQuery(importMovesQuery);
  const [busy, setBusy] = useState<string | null>(null);
  const [accepting, setAccepting] = useState<CustomsImport | null>(null);

  const reload = () => queryClient.invalidateQueries({ queryKey: customsImportsQuery.queryKey, exact: true });
  const notMine = async (item: CustomsImport) => {
    setBusy(item.id);
    try {
      await etimsAgent.decideImport({ item, accept: false });
      kickEtimsOutbox();
    } catch (error) {
      reportError(error, { source: "operation", operation: "save" });
    } finally {
      setBusy(null);
      await reload();
    }
  };

  if (imports.isPending || moves.isPending) return <Skeleton className="h-24 w-full" />;
  if (imports.isError) {
    return (
      <Alert variant="destructive" data-slot="imports-error">
        <AlertDescription>{imports.error.message}</AlertDescription>
      </Alert>
    );
  }
  const items = imports.data;
  if (items.length === 0) return <EmptyState title={W.noImports} />;
  const booked = bookedNotes(moves.data ?? []);
  return (
    <>
      <Card className="gap-0 p-0">
        <ul>
          {items.map((item) => {
            const actions = importActions(item, booked);
            const label = statusLabel(item);
            const details = [item.declarationNumber, item.supplierName].filter(Boolean).join(" · ");
            const waitingForBooks = item.status === ACCEPTED && actions.accept;
            return (
              <li key={item.id} className="flex flex-col gap-3 border-b p-4 last:border-b-0 md:flex-row md:items-center" data-slot="customs-import" data-id={item.id}>
                <div className="min-w-0 flex-1">
                  <p className="font-medium break-words">{item.name}</p>
                  <p className="text-sm text-muted-foreground">{W.declared(formatQuantity(item.quantity, book.locale), item.quantityUnit ?? "")}</p>
                  {details && <p className="text-sm text-muted-foreground break-words">{details}</p>}
                  {waitingForBooks && <p className="text-sm text-amber-700 dark:text-amber-300">{W.notBookedYet}</p>}
                </div>
                {label && (
                  <Badge variant={item.status === ACCEPTED ? "success" : item.status === "4" ? "outline" : "secondary"} className="self-start md:self-center">
                    {label}
                  </Badge>
                )}
                {(actions.accept || actions.reject) && (
                  <div className="flex flex-wrap gap-2 md:justify-end">
                    {actions.accept && (
                      <Button size="sm" disabled={busy !== null} onClick={() => setAccepting(item)}>
                        {W.acceptIntoStock}
                      </Button>
                    )}
                    {actions.reject && (
                      <Button size="sm" variant="outline" disabled={busy !== null} aria-busy={busy === item.id || undefined} onClick={() => void notMine(item)}>
                        {W.notMine}
                      </Button>
                    )}
                  </div>
                )}
              </li>
            );
          })}
        </ul>
      </Card>
      {accepting && <AcceptImportDialog item={accepting} book={book} onClose={() => setAccepting(null)} onChanged={() => void reload()} />}
    </>
  );
}
