// The set-up tab: the group's companies, its chart, the matching of each
// company's accounts, the pairs between companies and the rates, edited in
// memory and saved whole. The engine's refusal is shown as it says it.
import { useQueries, useQuery } from "@tanstack/react-query";
import { useMemo, useState, type ReactNode } from "react";
import { activeBusinessId, type BusinessRecord } from "@/device/businesses";
import { db } from "@/engine/client";
import { SisterBooksError } from "@/engine/sister-books";
import { invalidateBooks } from "@/engine/query-client";
import {
  Alert,
  AlertDescription,
  Badge,
  Button,
  Card,
  CardContent,
  CardHeader,
  CardTitle,
  fieldMoney,
  Input,
  ResponsiveDialog,
  Select,
  Skeleton,
  Table,
  TableCell,
  TableHead,
  TableRow,
} from "@/kit";
import { toast } from "@/notify/notify";
import { bookRef, businessFor, problemText } from "../gather/gather-rules";
import { readSisterChart } from "../gather/sister-reads";
import { groupSentence, parentChartQuery, useBusinessList } from "../group-reads";
import type { CashFlowSection, ChartAccount, GroupAccountType, GroupSetup, GroupView, PairKind } from "../group-types";
import { GROUP_WORDS, PAIR_WORDS, SECTION_WORDS, TYPE_WORDS } from "../group-words";
import { RatesCard } from "./rates-card";
import { AccountsChooser, accountLabel, BlurField, RemoveButton } from "./setup-parts";
import {
  acceptSuggestions,
  addSister,
  defaultSetup,
  formatShare,
  leftToMatch,
  mappingOf,
  newGroupAccount,
  newPair,
  parseShare,
  PARENT_ID,
  removeCompany,
  removeGroupAccount,
  restartChart,
  setMapping,
  setupChanged,
  setupProblems,
  sisterCandidates,
  suggestMapping,
  updateEntity,
  updatePair,
  withSideCompany,
  withType,
  type Charts,
} from "./setup-rules";

export interface SetupTabProps {
  view: GroupView;
  mayEdit: boolean;
  periodEnd: string;
  picker: ReactNode;
  locale: string;
  onFirstSave: () => void;
}

const TYPES: GroupAccountType[] = ["asset", "liability", "equity", "income", "expense"];
const SECTIONS: CashFlowSection[] = ["cash", "operating", "investing", "financing"];
const KINDS: PairKind[] = ["balances", "trading", "loan", "dividend"];

const sisterChartQuery = (business: BusinessRecord) => {
  const book = bookRef(business);
  return {
    queryKey: ["group-chart", book.mode, book.id],
    queryFn: () => readSisterChart(business),
    staleTime: 60_000,
    retry: false,
    meta: { inlineError: true },
  };
};

export function SetupTab(props: SetupTabProps) {
  const parentChart = useQuery(parentChartQuery);
  if (parentChart.isPending) return <Skeleton className="h-64" />;
  return <SetupEditor {...props} parentChart={parentChart.data ?? []} />;
}

function SetupEditor({ view, mayEdit, periodEnd, picker, locale, onFirstSave, parentChart }: SetupTabProps & { parentChart: ChartAccount[] }) {
  const saved = view.setup;
  const [edited, setEdited] = useState<GroupSetup>(() => saved ?? defaultSetup(view.parentName, view.currency, parentChart));
  const [saving, setSaving] = useState(false);
  const [adding, setAdding] = useState(false);
  const [matching, setMatching] = useState(PARENT_ID);
  const businesses = useBusinessList();
  const disabled = !mayEdit;

  const sisters = edited.entities.slice(1).map((entity) => ({ entity, business: businessFor(entity.book, businesses) }));
  const chartReads = useQueries({
    queries: sisters.map(({ business }) => ({
      ...sisterChartQuery(business ?? ({ id: "", mode: "device" } as BusinessRecord)),
      enabled: !!business,
    })),
  });
  const charts: Charts = useMemo(() => {
    const all: Record<string, readonly ChartAccount[] | undefined> = { [PARENT_ID]: parentChart };
    sisters.forEach(({ entity }, at) => {
      all[entity.id] = chartReads[at]?.data?.accounts;
    });
    return all;
  }, [parentChart, sisters, chartReads]);
  const problemOf = (entityId: string): string | null => {
    const at = sisters.findIndex((sister) => sister.entity.id === entityId);
    if (at < 0) return null;
    const read = chartReads[at];
    return problemText(sisters[at]!.entity, sisters[at]!.business, read?.isError ? read.error : null);
  };

  const problems = setupProblems(edited);
  const changed = setupChanged(edited, saved);
  const nameOf = (entityId: string) => edited.entities.find((entity) => entity.id === entityId)?.name ?? entityId;
  const codedAccounts = edited.accounts.filter((account) => account.code.trim() !== "");

  const save = async () => {
    setSaving(true);
    try {
      const fresh = (await db.saveGroupSetup(edited)) as GroupView;
      await invalidateBooks();
      if (fresh.setup) setEdited(fresh.setup);
      toast.success(GROUP_WORDS.setupSaved);
      if (!saved) onFirstSave();
    } catch (error) {
      toast.error(groupSentence(error));
    } finally {
      setSaving(false);
    }
  };

  const choose = async (business: BusinessRecord) => {
    try {
      const chart = await readSisterChart(business);
      setEdited((current) => addSister(current, business, chart.currency));
      setAdding(false);
    } catch (error) {
      const named = { name: business.name.trim() || GROUP_WORDS.sisterCompany };
      toast.error(error instanceof SisterBooksError ? (problemText(named, business, error) ?? groupSentence(error)) : groupSentence(error));
    }
  };

  const candidates = adding ? sisterCandidates(businesses, activeBusinessId(), edited) : [];
  const matchChart = charts[matching];
  const left = leftToMatch(edited, matching, matchChart);
  const suggestionCount = matchChart ? acceptSuggestions(edited, matching, charts).added : 0;

  return (
    <div className="flex flex-col gap-4" data-slot="group-setup">
      {!mayEdit && (
        <Alert variant="info">
          <AlertDescription>{GROUP_WORDS.readOnly}</AlertDescription>
        </Alert>
      )}

      <Card>
        <CardContent className="flex flex-col gap-1.5">
          <label htmlFor="group-name" className="text-sm font-medium">
            {GROUP_WORDS.groupName}
          </label>
          <Input id="group-name" maxLength={120} disabled={disabled} value={edited.name} onChange={(event) => setEdited({ ...edited, name: event.target.value })} />
        </CardContent>
      </Card>

      <Card data-slot="group-companies">
        <CardHeader>
          <CardTitle>{GROUP_WORDS.companies}</CardTitle>
        </CardHeader>
        <CardContent className="flex flex-col gap-4">
          {edited.entities.map((entity, at) => {
            const problem = at === 0 ? null : problemOf(entity.id);
            const own = charts[entity.id] ?? [];
            const money = fieldMoney(entity.currency, locale);
            return (
              <div key={entity.id} className="flex flex-col gap-3 rounded-lg border p-3" data-slot="group-company">
                <div className="flex flex-wrap items-center justify-between gap-2">
                  <div className="flex flex-wrap items-center gap-2">
                    <span className="font-medium">{entity.name}</span>
                    <span className="text-sm text-muted-foreground">{entity.currency}</span>
                    <Badge variant={at === 0 ? "default" : "outline"}>
                      {at === 0 ? GROUP_WORDS.parentCompany : entity.book?.mode === "cloud" ? GROUP_WORDS.cloudBooks : GROUP_WORDS.onThisDevice}
                    </Badge>
                  </div>
                  {at > 0 && <RemoveButton label={`${GROUP_WORDS.remove} ${entity.name}`} disabled={disabled} onClick={() => setEdited(removeCompany(edited, entity.id))} />}
                </div>
                {problem && <p className="text-sm text-destructive">{problem}</p>}
                {at > 0 && (
                  <div className="grid gap-3 md:grid-cols-2">
                    <div className="flex flex-col gap-1.5">
                      <label htmlFor={`share-${entity.id}`} className="text-sm font-medium">
                        {GROUP_WORDS.shareOwned}
                      </label>
                      <BlurField
                        id={`share-${entity.id}`}
                        disabled={disabled}
                        shown={formatShare(entity.ownershipBps)}
                        onTake={(text) => {
                          const bps = parseShare(text);
                          if (bps === null) return false;
                          setEdited((current) => updateEntity(current, entity.id, { ownershipBps: bps }));
                          return true;
                        }}
                      />
                      <span className="text-xs text-muted-foreground">{GROUP_WORDS.shareHint}</span>
                    </div>
                    <div className="flex flex-col gap-1.5">
                      <label htmlFor={`earnings-${entity.id}`} className="text-sm font-medium">
                        {GROUP_WORDS.earningsWhenJoined}
                      </label>
                      <BlurField
                        id={`earnings-${entity.id}`}
                        disabled={disabled}
                        inputMode="decimal"
                        shown={money.format(entity.preAcquisitionEarnings)}
                        onTake={(text) => {
                          const minor = text.trim() ? (money.parse(text, { allowNegative: true }) ?? 0) : 0;
                          setEdited((current) => updateEntity(current, entity.id, { preAcquisitionEarnings: minor }));
                          return true;
                        }}
                      />
                      <span className="text-xs text-muted-foreground">{GROUP_WORDS.earningsHint}</span>
                    </div>
                    <AccountsChooser
                      label={GROUP_WORDS.investmentAccounts}
                      disabled={disabled}
                      options={parentChart.filter((account) => account.type === "asset" && !account.archived)}
                      value={entity.investmentAccountIds}
                      onChange={(ids) => setEdited((current) => updateEntity(current, entity.id, { investmentAccountIds: ids }))}
                    />
                    <AccountsChooser
                      label={GROUP_WORDS.capitalAccounts}
                      disabled={disabled}
                      options={own.filter((account) => account.type === "equity" && !account.archived)}
                      value={entity.capitalAccountIds}
                      onChange={(ids) => setEdited((current) => updateEntity(current, entity.id, { capitalAccountIds: ids }))}
                    />
                  </div>
                )}
              </div>
            );
          })}
          {mayEdit && (
            <Button variant="outline" className="self-start" onClick={() => setAdding(true)}>
              {GROUP_WORDS.addSister}
            </Button>
          )}
        </CardContent>
      </Card>

      <Card data-slot="group-chart">
        <CardHeader>
          <CardTitle>{GROUP_WORDS.groupChart}</CardTitle>
        </CardHeader>
        <CardContent className="flex flex-col gap-3">
          {mayEdit && (
            <div className="flex flex-wrap gap-2">
              <Button size="sm" variant="outline" onClick={() => setEdited(restartChart(edited, parentChart))}>
                {GROUP_WORDS.startFromChart}
              </Button>
              <Button size="sm" variant="outline" onClick={() => setEdited({ ...edited, accounts: [...edited.accounts, newGroupAccount()] })}>
                {GROUP_WORDS.addGroupAccount}
              </Button>
            </div>
          )}
          <Table compact aria-label={GROUP_WORDS.groupChart}>
            <thead>
              <TableRow>
                <TableHead>{GROUP_WORDS.code}</TableHead>
                <TableHead>{GROUP_WORDS.name}</TableHead>
                <TableHead>{GROUP_WORDS.type}</TableHead>
                <TableHead>{GROUP_WORDS.section}</TableHead>
                <TableHead />
              </TableRow>
            </thead>
            <tbody>
              {edited.accounts.map((account, index) => {
                const put = (next: typeof account) => setEdited({ ...edited, accounts: edited.accounts.map((each, at) => (at === index ? next : each)) });
                return (
                  <TableRow key={index}>
                    <TableCell className="w-28">
                      <Input aria-label={`${GROUP_WORDS.code} ${index + 1}`} maxLength={32} disabled={disabled} value={account.code} onChange={(event) => put({ ...account, code: event.target.value })} />
                    </TableCell>
                    <TableCell className="min-w-40">
                      <Input aria-label={`${GROUP_WORDS.name} ${index + 1}`} maxLength={120} disabled={disabled} value={account.name} onChange={(event) => put({ ...account, name: event.target.value })} />
                    </TableCell>
                    <TableCell className="min-w-32">
                      <Select
                        aria-label={`${GROUP_WORDS.type} ${index + 1}`}
                        disabled={disabled}
                        items={TYPES.map((type) => ({ value: type, label: TYPE_WORDS[type] }))}
                        value={account.type}
                        onValueChange={(type) => put(withType(account, type as GroupAccountType))}
                      />
                    </TableCell>
                    <TableCell className="min-w-40">
                      <Select
                        aria-label={`${GROUP_WORDS.section} ${index + 1}`}
                        disabled={disabled}
                        items={SECTIONS.map((section) => ({ value: section, label: SECTION_WORDS[section] }))}
                        value={account.cashFlow}
                        onValueChange={(section) => put({ ...account, cashFlow: section as CashFlowSection })}
                      />
                    </TableCell>
                    <TableCell>
                      <RemoveButton label={`${GROUP_WORDS.remove} ${account.code || index + 1}`} disabled={disabled} onClick={() => setEdited(removeGroupAccount(edited, index))} />
                    </TableCell>
                  </TableRow>
                );
              })}
            </tbody>
          </Table>
        </CardContent>
      </Card>

      <Card data-slot="group-matching">
        <CardHeader>
          <CardTitle>{GROUP_WORDS.matchAccounts}</CardTitle>
        </CardHeader>
        <CardContent className="flex flex-col gap-3">
          <div className="flex flex-wrap items-center gap-3">
            <Select
              aria-label={GROUP_WORDS.company}
              className="w-64"
              items={edited.entities.map((entity) => ({ value: entity.id, label: entity.name }))}
              value={matching}
              onValueChange={setMatching}
            />
            {left !== null && <span className="text-sm text-muted-foreground" data-slot="left-to-match">{left === 0 ? GROUP_WORDS.allMatched : GROUP_WORDS.leftToMatch(left)}</span>}
            {mayEdit && suggestionCount > 0 && (
              <Button size="sm" variant="outline" onClick={() => setEdited(acceptSuggestions(edited, matching, charts).setup)}>
                {GROUP_WORDS.suggestionsLabel(suggestionCount)}
              </Button>
            )}
          </div>
          {!matchChart ? (
            <p className="text-sm text-muted-foreground">{GROUP_WORDS.openTheBooks}</p>
          ) : (
            <ul className="flex flex-col divide-y" aria-label={GROUP_WORDS.matchAccounts}>
              {matchChart
                .filter((account) => !account.archived)
                .map((account) => {
                  const mapping = mappingOf(edited, matching, account.id);
                  const suggestion = mapping ? null : suggestMapping(account, edited, edited.mappings, charts);
                  const options = codedAccounts.filter((group) => group.type === account.type);
                  return (
                    <li key={account.id} className="flex flex-col gap-1 py-2 md:flex-row md:items-center md:justify-between md:gap-3">
                      <div className="min-w-0">
                        <span className="mr-2 font-mono text-xs text-muted-foreground">{account.code}</span>
                        {account.name}
                        {suggestion && (
                          <span className="ml-2 text-xs text-muted-foreground">
                            {GROUP_WORDS.suggested}: {suggestion.groupCode} · {GROUP_WORDS.reasons[suggestion.reason]}
                          </span>
                        )}
                      </div>
                      <Select
                        aria-label={`${GROUP_WORDS.groupChart} for ${accountLabel(account)}`}
                        className="w-full md:w-72"
                        disabled={disabled}
                        items={[{ value: "", label: GROUP_WORDS.noGroupAccount }, ...options.map((group) => ({ value: group.code, label: `${group.code} · ${group.name}` }))]}
                        value={mapping?.groupCode ?? ""}
                        onValueChange={(code) => setEdited(setMapping(edited, matching, account.id, code || null))}
                      />
                    </li>
                  );
                })}
            </ul>
          )}
        </CardContent>
      </Card>

      <Card data-slot="group-pairs">
        <CardHeader>
          <CardTitle>{GROUP_WORDS.between}</CardTitle>
        </CardHeader>
        <CardContent className="flex flex-col gap-4">
          {edited.pairs.map((pair) => (
            <div key={pair.id} className="flex flex-col gap-3 rounded-lg border p-3" data-slot="group-pair">
              <div className="flex flex-wrap items-end gap-3">
                <div className="flex min-w-60 flex-1 flex-col gap-1.5">
                  <label htmlFor={`pair-${pair.id}`} className="text-sm font-medium">
                    {GROUP_WORDS.pairName}
                  </label>
                  <Input id={`pair-${pair.id}`} maxLength={120} disabled={disabled} value={pair.name} onChange={(event) => setEdited(updatePair(edited, pair.id, { name: event.target.value }))} />
                </div>
                <RemoveButton label={`${GROUP_WORDS.remove} ${pair.name}`} disabled={disabled} onClick={() => setEdited({ ...edited, pairs: edited.pairs.filter((each) => each.id !== pair.id) })} />
              </div>
              <div className="flex flex-col gap-1.5">
                <span className="text-sm font-medium">{GROUP_WORDS.kind}</span>
                <Select
                  aria-label={`${GROUP_WORDS.kind} of ${pair.name}`}
                  disabled={disabled}
                  items={KINDS.map((kind) => ({ value: kind, label: PAIR_WORDS[kind].label }))}
                  value={pair.kind}
                  onValueChange={(kind) => setEdited(updatePair(edited, pair.id, { kind: kind as PairKind }))}
                />
                <span className="text-xs text-muted-foreground">{PAIR_WORDS[pair.kind].help}</span>
              </div>
              <div className="grid gap-3 md:grid-cols-2">
                {(["a", "b"] as const).map((key) => {
                  const side = pair[key];
                  const label = key === "a" ? GROUP_WORDS.firstCompany : GROUP_WORDS.secondCompany;
                  return (
                    <div key={key} className="flex flex-col gap-2">
                      <span className="text-sm font-medium">{label}</span>
                      <Select
                        aria-label={`${label} of ${pair.name}`}
                        disabled={disabled}
                        items={edited.entities.map((entity) => ({ value: entity.id, label: entity.name }))}
                        value={side.entityId}
                        onValueChange={(entityId) => setEdited(updatePair(edited, pair.id, { [key]: withSideCompany(side, entityId) }))}
                      />
                      <AccountsChooser
                        label={`${GROUP_WORDS.accounts} of ${nameOf(side.entityId)}`}
                        disabled={disabled}
                        options={(charts[side.entityId] ?? []).filter((account) => !account.archived)}
                        value={side.accountIds}
                        onChange={(ids) => setEdited(updatePair(edited, pair.id, { [key]: { ...side, accountIds: ids } }))}
                      />
                    </div>
                  );
                })}
              </div>
              <div className="flex flex-col gap-1.5">
                <span className="text-sm font-medium">{GROUP_WORDS.differenceAccount}</span>
                <Select
                  aria-label={`${GROUP_WORDS.differenceAccount} of ${pair.name}`}
                  disabled={disabled}
                  items={[{ value: "", label: GROUP_WORDS.intercompanyDifferences }, ...codedAccounts.map((group) => ({ value: group.code, label: `${group.code} · ${group.name}` }))]}
                  value={pair.differenceCode ?? ""}
                  onValueChange={(code) => setEdited(updatePair(edited, pair.id, { differenceCode: code || null }))}
                />
              </div>
            </div>
          ))}
          {mayEdit && edited.entities.length > 1 && (
            <Button variant="outline" className="self-start" onClick={() => setEdited(newPair(edited))}>
              {GROUP_WORDS.addPair}
            </Button>
          )}
        </CardContent>
      </Card>

      {saved && <RatesCard view={view} setup={saved} periodEnd={periodEnd} picker={picker} mayEdit={mayEdit} locale={locale} />}

      {mayEdit && (
        <Card data-slot="group-save" size="sm" className="md:sticky md:bottom-2">
          <CardContent className="flex flex-col gap-3 md:flex-row md:items-center md:justify-between">
            {problems.length > 0 ? (
              <ul className="list-disc pl-5 text-sm text-destructive" data-slot="setup-problems">
                {problems.map((problem) => (
                  <li key={problem}>{problem}</li>
                ))}
              </ul>
            ) : (
              <span />
            )}
            <div className="flex gap-2">
              {saved && changed && (
                <Button variant="outline" onClick={() => setEdited(saved)}>
                  {GROUP_WORDS.discard}
                </Button>
              )}
              <Button disabled={saving || problems.length > 0 || (!!saved && !changed)} aria-busy={saving || undefined} onClick={() => void save()}>
                {GROUP_WORDS.saveSetup}
              </Button>
            </div>
          </CardContent>
        </Card>
      )}

      <ResponsiveDialog open={adding} onOpenChange={setAdding} title={GROUP_WORDS.addSister} description={GROUP_WORDS.addSisterHelp}>
        <div className="flex flex-col gap-2 p-4">
          {candidates.length === 0 ? (
            <p className="text-sm text-muted-foreground">{GROUP_WORDS.noCandidates}</p>
          ) : (
            candidates.map((business) => (
              <Button key={business.id} variant="outline" className="justify-start" onClick={() => void choose(business)}>
                {business.name || GROUP_WORDS.sisterCompany}
              </Button>
            ))
          )}
        </div>
      </ResponsiveDialog>
    </div>
  );
}

