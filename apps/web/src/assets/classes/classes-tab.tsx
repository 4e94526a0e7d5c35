// The asset classes: the first set-up (its accounts picked from the chart or made, then
// the Kenyan defaults or a class of one's own), and the list of classes with their form.
import { useQuery } from "@tanstack/react-query";
import { useMemo, useState } from "react";
import { accountsQuery } from "@/books/book-reads";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { Button, Card, CardAction, CardContent, CardDescription, CardHeader, CardTitle, OfflineReason, RefusalAlert, RetryAlert, Select, Skeleton, Table, TableCell, TableHead, TableRow, useWriteGate } from "@/kit";
import { toast } from "@/notify/notify";
import type { AssetClass } from "../asset-types";
import { WORDS } from "../asset-words";
import { classesQuery } from "../asset-reads";
import { useAssetPage } from "../page/asset-page-context";
import { percentText, policyLabel } from "../register/register-rules";
import { ClassDialog } from "./class-dialog";
import { ACCOUNT_ROLES, guessAccounts, missingAccounts, templateClass, type RoleAccounts } from "./class-rules";
import { engineSentence } from "@/notify/engine-sentence";

export function ClassesTab() {
  const classes = useQuery(classesQuery);
  const accounts = useQuery(accountsQuery);
  const [editing, setEditing] = useState<{ existing: AssetClass | null; accounts?: RoleAccounts } | null>(null);
  const saveGate = useWriteGate(["saveAssetClass"]);

  if (classes.isPending || accounts.isPending) return <Skeleton className="h-64" />;
  if (classes.isError || accounts.isError) return <RetryAlert title={WORDS.loadFailed} onRetry={() => void Promise.all([classes.refetch(), accounts.refetch()])} error={classes.error ?? accounts.error} />;

  const codeOf = new Map(accounts.data.map((a) => [a.id, a.code]));
  return (
    <>
      {classes.data.length === 0 ? (
        <FirstClasses onAdd={(chosen) => setEditing({ existing: null, accounts: chosen })} />
      ) : (
        <Card>
          <CardHeader>
            <CardTitle>{WORDS.assetClasses}</CardTitle>
            <CardDescription>{WORDS.changesApplyLater}</CardDescription>
            {saveGate !== "hidden" && (
              <CardAction>
                <OfflineReason gate={saveGate}>
                  <Button size="sm" disabled={saveGate !== "ready"} onClick={() => setEditing({ existing: null, accounts: classes.data[0] ? pick(classes.data[0]) : undefined })}>
                    {WORDS.addClass}
                  </Button>
                </OfflineReason>
              </CardAction>
            )}
          </CardHeader>
          <CardContent>
            <Table>
              <thead>
                <TableRow>
                  <TableHead>{WORDS.name}</TableHead>
                  <TableHead>{WORDS.method}</TableHead>
                  <TableHead className="hidden text-right md:table-cell">{WORDS.residualPercent}</TableHead>
                  {ACCOUNT_ROLES.map((role) => (
                    <TableHead key={role} className="hidden lg:table-cell">
                      {WORDS.roles[role]}
                    </TableHead>
                  ))}
                  <TableHead />
                </TableRow>
              </thead>
              <tbody>
                {classes.data.map((c) => (
                  <TableRow key={c.id} className={saveGate === "ready" ? "cursor-pointer" : undefined} onClick={() => saveGate === "ready" && setEditing({ existing: c })}>
                    <TableCell className="font-medium">{c.name}</TableCell>
                    <TableCell>{policyLabel(c)}</TableCell>
                    <TableCell className="hidden text-right tabular-nums md:table-cell">{percentText(c.residualBps)}%</TableCell>
                    {ACCOUNT_ROLES.map((role) => (
                      <TableCell key={role} className="hidden tabular-nums lg:table-cell">
                        {codeOf.get(c[role]) ?? c[role]}
                      </TableCell>
                    ))}
                    <TableCell className="text-right">
                      {saveGate !== "hidden" && (
                        <Button size="xs" variant="ghost" disabled={saveGate !== "ready"} aria-label={`${WORDS.edit} ${c.name}`} onClick={(event) => (event.stopPropagation(), setEditing({ existing: c }))}>
                          {WORDS.edit}
                        </Button>
                      )}
                    </TableCell>
                  </TableRow>
                ))}
              </tbody>
            </Table>
          </CardContent>
        </Card>
      )}
      {editing && <ClassDialog existing={editing.existing} accounts={editing.accounts} onClose={() => setEditing(null)} />}
    </>
  );
}

const pick = (c: AssetClass): RoleAccounts => ({ costAccount: c.costAccount, accumulatedAccount: c.accumulatedAccount, expenseAccount: c.expenseAccount, gainLossAccount: c.gainLossAccount });

function FirstClasses({ onAdd }: { onAdd: (accounts: RoleAccounts) => void }) {
  const page = useAssetPage();
  const accounts = useQuery(accountsQuery);
  const chart = useMemo(() => accounts.data ?? [], [accounts.data]);
  const guessed = useMemo(() => guessAccounts(chart), [chart]);
  const [chosen, setChosen] = useState<Partial<RoleAccounts>>({});
  const roles: RoleAccounts = { ...guessed, ...chosen };
  const missing = missingAccounts(roles, chart);
  const kenyan = page.packId === "ke";
  const [busy, setBusy] = useState<"accounts" | "seed" | null>(null);
  const [refusal, setRefusal] = useState<string | null>(null);
  const accountGate = useWriteGate(["createAccount"]);
  const seedGate = useWriteGate(["seedAssetClasses"]);
  const saveGate = useWriteGate(["saveAssetClass"]);
  const items = chart.filter((a) => !a.archived).map((a) => ({ value: a.id, label: `${a.code} ${a.name}` }));

  const addMissing = async () => {
    setBusy("accounts");
    setRefusal(null);
    const made: Partial<RoleAccounts> = {};
    try {
      for (const account of missing) {
        const created = (await db.createAccount({ code: account.code, name: account.name, type: account.type })) as { id: string };
        made[account.role] = created.id;
      }
      toast.success(WORDS.addMissing(missing.length).replace("Add the", "Added the"));
    } catch (error) {
      setRefusal(engineSentence(error));
    } finally {
      setChosen((old) => ({ ...old, ...made }));
      setBusy(null);
      void invalidateBooks();
    }
  };

  const seed = async () => {
    setBusy("seed");
    setRefusal(null);
    try {
      await db.seedAssetClasses(templateClass(roles));
      toast.success("Kenya default classes added.");
      void invalidateBooks();
    } catch (error) {
      setRefusal(engineSentence(error));
    } finally {
      setBusy(null);
    }
  };

  return (
    <Card data-slot="first-classes">
      <CardHeader>
        <CardTitle>{WORDS.noClasses}</CardTitle>
        <CardDescription>{kenyan ? WORDS.noClassesKe : WORDS.noClassesOther}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        <RefusalAlert refusal={refusal} />
        <div className="grid gap-3 md:grid-cols-2">
          {ACCOUNT_ROLES.map((role) => (
            <label key={role} className="flex flex-col gap-1 text-sm font-medium">
              {WORDS.roles[role]}
              <Select aria-label={WORDS.roles[role]} items={items} value={roles[role]} placeholder="—" onValueChange={(id) => setChosen((old) => ({ ...old, [role]: id }))} />
            </label>
          ))}
        </div>
        {missing.length > 0 && (
          <div className="flex flex-col gap-2 text-sm">
            <p>{WORDS.notInChart(missing.map((m) => `${m.code} ${m.name}`).join(", "))}</p>
            {accountGate !== "hidden" && (
              <OfflineReason gate={accountGate}>
                <Button size="sm" variant="outline" className="w-fit" disabled={accountGate !== "ready" || busy !== null} onClick={() => void addMissing()}>
                  {WORDS.addMissing(missing.length)}
                </Button>
              </OfflineReason>
            )}
          </div>
        )}
        <div className="flex flex-wrap items-center gap-2">
          {kenyan && seedGate !== "hidden" && (
            <OfflineReason gate={seedGate}>
              <Button disabled={seedGate !== "ready" || missing.length > 0 || busy !== null} onClick={() => void seed()}>
                {WORDS.addKenyaDefaults}
              </Button>
            </OfflineReason>
          )}
          {saveGate !== "hidden" && (
            <OfflineReason gate={saveGate}>
              <Button variant={kenyan ? "outline" : "default"} disabled={saveGate !== "ready" || busy !== null} onClick={() => onAdd(roles)}>
                {WORDS.addClass}
              </Button>
            </OfflineReason>
          )}
        </div>
        {kenyan && <p className="text-xs text-muted-foreground">{WORDS.kenyaHint}</p>}
      </CardContent>
    </Card>
  );
}
