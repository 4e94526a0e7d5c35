// The names the assistant sees for this person's contacts and employees while names
// are not shared: those already given, and a new one for a record that has none. A
// name once given stays, so a record that has one is not offered again.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { Button, Card, CardContent, CardDescription, CardHeader, CardTitle, ComboboxPicker, Field, FieldError, FieldLabel, Input, RetryAlert, Select, Skeleton, Table, TableCell, TableHead, TableRow } from "@/kit";
import { toast } from "@/notify/notify";
import { contactsQuery } from "@/parties";
import { useFrame } from "@/page/frame-context";
import { aliasProblem, ALIAS_KINDS, type AiAlias, type AliasKind } from "./assistant-rules";
import { engineSentence } from "@/notify/engine-sentence";

const aliasesQuery = { queryKey: ["db", "aiAliases"], queryFn: async () => ((await db.aiAliases()) ?? []) as AiAlias[], meta: { inlineError: true } };

function useRecordNames(): Record<AliasKind, Map<string, string>> {
  const frame = useFrame();
  const contacts = useQuery(contactsQuery());
  const employees = useQuery({
    queryKey: ["db", "employees", "assistant-aliases"],
    queryFn: async () => ((await db.employees()) ?? []) as { id: string; data: { name: string } }[],
    enabled: frame.offers("employees"),
  });
  return {
    contact: new Map((contacts.data ?? []).map((contact) => [contact.id, contact.name])),
    employee: new Map((employees.data ?? []).map((employee) => [employee.id, employee.data.name])),
  };
}

function AddAlias({ aliases, names }: { aliases: AiAlias[]; names: Record<AliasKind, Map<string, string>> }) {
  const [kind, setKind] = useState<AliasKind>("contact");
  const [realId, setRealId] = useState<string | null>(null);
  const [alias, setAlias] = useState("");
  const [problem, setProblem] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const named = new Set(aliases.filter((each) => each.kind === kind).map((each) => each.realId));
  const options = [...names[kind]].filter(([id]) => !named.has(id)).map(([value, label]) => ({ value, label }));
  const add = async () => {
    const refused = aliasProblem(aliases, { kind, realId, alias });
    setProblem(refused);
    if (refused || realId === null) return;
    setSaving(true);
    try {
      await db.aiAliasesSave([{ kind, realId, alias: alias.trim() }]);
      await invalidateBooks();
      toast.success("Name saved");
      setRealId(null);
      setAlias("");
    } catch (error) {
      setProblem(engineSentence(error));
    } finally {
      setSaving(false);
    }
  };
  return (
    <form
      aria-label="Add a name"
      className="grid gap-3 sm:grid-cols-[9rem_minmax(12rem,1fr)_minmax(10rem,1fr)_auto] sm:items-end"
      onSubmit={(event) => {
        event.preventDefault();
        void add();
      }}
    >
      <Field>
        <FieldLabel id="alias-kind-label">Kind</FieldLabel>
        <Select
          aria-labelledby="alias-kind-label"
          items={ALIAS_KINDS.map((each) => ({ value: each.kind, label: each.label }))}
          value={kind}
          onValueChange={(next) => {
            setKind(next as AliasKind);
            setRealId(null);
          }}
        />
      </Field>
      <Field>
        <FieldLabel id="alias-record-label">{kind === "contact" ? "Contact" : "Employee"}</FieldLabel>
        <ComboboxPicker aria-labelledby="alias-record-label" options={[{ label: kind === "contact" ? "Contacts" : "Employees", options }]} value={realId} onValueChange={setRealId} placeholder="Choose who" title="Who" />
      </Field>
      <Field>
        <FieldLabel htmlFor="alias-name">Name the assistant sees</FieldLabel>
        <Input id="alias-name" maxLength={100} value={alias} onChange={(event) => setAlias(event.target.value)} />
      </Field>
      <Button type="submit" disabled={saving}>
        {saving ? "Saving…" : "Add name"}
      </Button>
      {problem && <FieldError className="sm:col-span-4" messages={[problem]} />}
    </form>
  );
}

export function AliasesCard({ shareNames }: { shareNames: boolean }) {
  const aliases = useQuery(aliasesQuery);
  const names = useRecordNames();
  let body;
  if (aliases.isPending) body = <Skeleton className="h-24 w-full" />;
  else if (aliases.error) body = <RetryAlert title="The names could not be read" onRetry={() => void aliases.refetch()} error={aliases.error} />;
  else
    body = (
      <>
        {aliases.data.length === 0 ? (
          <p className="text-sm text-muted-foreground">No names yet. The assistant makes a stand-in name the first time it meets someone.</p>
        ) : (
          <Table aria-label="Names the assistant sees">
            <thead>
              <TableRow>
                <TableHead>Who</TableHead>
                <TableHead>Kind</TableHead>
                <TableHead>Name the assistant sees</TableHead>
              </TableRow>
            </thead>
            <tbody>
              {aliases.data.map((each) => (
                <TableRow key={`${each.kind}:${each.realId}`}>
                  <TableCell>{names[each.kind as AliasKind]?.get(each.realId) ?? each.realId}</TableCell>
                  <TableCell>{ALIAS_KINDS.find((entry) => entry.kind === each.kind)?.label ?? each.kind}</TableCell>
                  <TableCell>{each.alias}</TableCell>
                </TableRow>
              ))}
            </tbody>
          </Table>
        )}
        <AddAlias aliases={aliases.data} names={names} />
      </>
    );
  return (
    <Card>
      <CardHeader>
        <CardTitle>Names the assistant sees</CardTitle>
        <CardDescription>
          {shareNames
            ? "You show names to the assistant, so it sees real names; these take over if you stop."
            : "Instead of their real names, the assistant sees your contacts and employees under these names."}
        </CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">{body}</CardContent>
    </Card>
  );
}
