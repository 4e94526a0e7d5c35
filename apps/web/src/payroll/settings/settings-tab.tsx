// The payroll settings and the pay item catalogue: built-in items and the book's own, each
// opened for editing where the save is served.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Badge, Button, Card, CardAction, CardContent, CardDescription, CardHeader, CardTitle, OfflineReason, RetryAlert, Skeleton, Table, TableCell, TableHead, TableRow, useWriteGate } from "@/kit";
import { payItemsQuery, settingsQuery } from "../payroll-reads";
import type { PayItemDefinition } from "../payroll-types";
import { WORDS } from "../payroll-words";
import { PayItemDialog } from "./pay-item-dialog";
import { SettingsCard } from "./settings-card";

const BUILT_IN = new Set(["basic", "house", "transport", "overtime", "commission", "bonus", "leave", "pension", "insurance", "loan", "advance", "sacco", "unpaid_leave", "sick_half_pay", "absence"]);

export function SettingsTab() {
  const items = useQuery(payItemsQuery);
  const settings = useQuery(settingsQuery);
  const itemGate = useWriteGate(["savePayrollPayItem"]);
  const [editing, setEditing] = useState<{ item: PayItemDefinition | null } | null>(null);

  if (items.isPending || settings.isPending) return <Skeleton className="h-64" />;
  if (items.isError || settings.isError) return <RetryAlert title={WORDS.loadFailed} onRetry={() => void Promise.all([items.refetch(), settings.refetch()])} error={items.error ?? settings.error} />;

  return (
    <div className="flex flex-col gap-4">
      <SettingsCard settings={settings.data} />
      <Card>
        <CardHeader>
          <CardTitle>{WORDS.payItems}</CardTitle>
          <CardDescription>{WORDS.payItemsHint}</CardDescription>
          {itemGate !== "hidden" && (
            <CardAction>
              <OfflineReason gate={itemGate}>
                <Button size="sm" disabled={itemGate !== "ready"} onClick={() => setEditing({ item: null })}>
                  {WORDS.addPayItem}
                </Button>
              </OfflineReason>
            </CardAction>
          )}
        </CardHeader>
        <CardContent>
          <Table aria-label={WORDS.payItems}>
            <thead>
              <TableRow>
                <TableHead>{WORDS.itemName}</TableHead>
                <TableHead>{WORDS.itemKind}</TableHead>
                <TableHead className="hidden md:table-cell">{WORDS.treatment}</TableHead>
                <TableHead className="hidden md:table-cell">{WORDS.taxable}</TableHead>
                <TableHead />
              </TableRow>
            </thead>
            <tbody>
              {items.data.map((item) => (
                <TableRow key={item.id}>
                  <TableCell className="font-medium">
                    {item.name}
                    {!item.active && (
                      <Badge variant="outline" className="ml-2">
                        {WORDS.inactive}
                      </Badge>
                    )}
                  </TableCell>
                  <TableCell>{WORDS.itemKinds[item.kind]}</TableCell>
                  <TableCell className="hidden md:table-cell">{WORDS.treatments[item.treatment]}</TableCell>
                  <TableCell className="hidden md:table-cell">{item.taxable ? WORDS.yes : WORDS.no}</TableCell>
                  <TableCell className="text-right">
                    {itemGate !== "hidden" && (
                      <Button size="xs" variant="ghost" disabled={itemGate !== "ready"} aria-label={WORDS.editPayItem(item.name)} onClick={() => setEditing({ item })}>
                        Edit
                      </Button>
                    )}
                    {itemGate === "hidden" && BUILT_IN.has(item.id) && <span className="text-xs text-muted-foreground">{WORDS.builtIn}</span>}
                  </TableCell>
                </TableRow>
              ))}
            </tbody>
          </Table>
        </CardContent>
      </Card>
      {editing && <PayItemDialog item={editing.item} taken={new Set(items.data.map((i) => i.id))} onClose={() => setEditing(null)} />}
    </div>
  );
}
