// "Till PINs": the people who may use the till, with their role, and the editor that
// adds a person, changes a name, role or PIN, and turns a person on or off. On a book
// kept on this device a change needs the PIN of the first active manager.
import { useQuery } from "@tanstack/react-query";
import { useState, type FormEvent } from "react";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { Badge, Button, Card, CardContent, CardDescription, CardHeader, CardTitle, Field, FieldDescription, FieldError, FieldLabel, Input, ResponsiveDialog, RetryAlert, Select, Skeleton } from "@/kit";
import { toast } from "@/notify/notify";
import { staffPinsQuery, type StaffPin } from "../till-queries";
import { PIN_WORDS as W } from "../till-words";
import { MANAGER_PIN_DIGITS, PIN_MAX_DIGITS, pinComplete, pinEntry, pinRefused, type TillRole } from "./pin-rules";
import { engineSentence } from "@/notify/engine-sentence";

const MAX_NAME = 80;

export function PinList({ local, canSave }: { local: boolean; canSave: boolean }) {
  const people = useQuery(staffPinsQuery);
  const [editing, setEditing] = useState<StaffPin | "new" | null>(null);
  const list = people.data ?? [];
  const approver = local ? list.find((person) => person.active && person.tillRole === "manager") : undefined;
  return (
    <Card data-slot="till-pins">
      <CardHeader>
        <CardTitle>{W.listTitle}</CardTitle>
        {local && <CardDescription>{W.localNote}</CardDescription>}
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        {people.isPending ? (
          <Skeleton className="h-16" />
        ) : people.isError ? (
          <RetryAlert title={engineSentence(people.error)} onRetry={() => void people.refetch()} error={people.error} />
        ) : (
          <ul className="divide-y">
            {list.map((person) => (
              <li key={person.id} className="flex items-center justify-between gap-2 py-2">
                <div>
                  <div className="font-medium">{person.name}</div>
                  <div className="text-sm text-muted-foreground">{W.roles[person.tillRole]}</div>
                </div>
                <div className="flex items-center gap-2">
                  {!person.active && <Badge variant="secondary">{W.off}</Badge>}
                  {canSave && (
                    <Button size="sm" variant="outline" onClick={() => setEditing(person)}>
                      {W.edit(person.name)}
                    </Button>
                  )}
                </div>
              </li>
            ))}
          </ul>
        )}
        {canSave && (
          <div>
            <Button size="sm" onClick={() => setEditing("new")}>
              {W.addPerson}
            </Button>
          </div>
        )}
      </CardContent>
      {editing && <PinEditor person={editing === "new" ? null : editing} approver={approver} onClose={() => setEditing(null)} />}
    </Card>
  );
}

function PinEditor({ person, approver, onClose }: { person: StaffPin | null; approver: StaffPin | undefined; onClose: () => void }) {
  // A new person's id is made once, so a retry after a failure saves the same person.
  const [id] = useState(() => person?.id ?? crypto.randomUUID());
  const [name, setName] = useState(person?.name ?? "");
  const [role, setRole] = useState<TillRole>(person?.tillRole ?? "manager");
  const [pin, setPin] = useState("");
  const [managerPin, setManagerPin] = useState("");
  // A refused manager PIN is that field's; any other refusal is the form's.
  const [problem, setProblem] = useState<{ text: string; managerPin: boolean } | null>(null);
  const [pending, setPending] = useState(false);

  const pinNeeded = person === null || (role === "manager" && person.tillRole !== "manager");
  const pinOk = pin === "" ? !pinNeeded : pinComplete(pin, role);
  const approverOk = !approver || pinComplete(managerPin, "manager");
  const ready = name.trim() !== "" && pinOk && approverOk && !pending;
  const approverRefused = problem?.managerPin === true;

  const save = async (active: boolean) => {
    if (!ready) return;
    setPending(true);
    setProblem(null);
    try {
      await db.saveStaffPin({
        id,
        name: name.trim(),
        tillRole: role,
        pin: pin === "" ? null : pin,
        active,
        manager: approver ? { staffId: approver.id, pin: managerPin } : null,
      });
      toast.success(W.saved);
      await invalidateBooks();
      onClose();
    } catch (error) {
      setManagerPin("");
      setProblem({ text: engineSentence(error), managerPin: approver !== undefined && pinRefused(error) });
      setPending(false);
    }
  };
  const submit = (event: FormEvent) => {
    event.preventDefault();
    void save(person ? person.active : true);
  };

  return (
    <ResponsiveDialog
      open
      onOpenChange={(open) => !open && !pending && onClose()}
      title={person ? W.edit(person.name) : W.addPerson}
      footer={
        <>
          {person?.active && (
            <Button variant="outline" disabled={!ready} onClick={() => void save(false)}>
              {W.turnOff}
            </Button>
          )}
          <Button type="submit" form="pin-editor" disabled={!ready}>
            {person && !person.active ? W.turnOn : W.save}
          </Button>
        </>
      }
    >
      <form id="pin-editor" className="flex flex-col gap-4" onSubmit={(event) => (person && !person.active ? (event.preventDefault(), void save(true)) : submit(event))}>
        <Field>
          <FieldLabel htmlFor="pin-name">{W.name}</FieldLabel>
          <Input id="pin-name" maxLength={MAX_NAME} value={name} onChange={(event) => setName(event.target.value)} />
        </Field>
        <Field>
          <FieldLabel id="pin-role">{W.role}</FieldLabel>
          <Select aria-labelledby="pin-role" items={(["manager", "cashier"] as const).map((value) => ({ value, label: W.roles[value]! }))} value={role} onValueChange={(value) => setRole(value as TillRole)} />
        </Field>
        <Field>
          <FieldLabel htmlFor="pin-pin">{W.pin}</FieldLabel>
          <Input id="pin-pin" type="password" inputMode="numeric" autoComplete="new-password" maxLength={PIN_MAX_DIGITS} value={pin} onChange={(event) => setPin(pinEntry(event.target.value))} />
          <FieldDescription>{pinNeeded ? (role === "manager" ? W.managerHint : W.cashierHint) : W.keepPin}</FieldDescription>
        </Field>
        {approver && (
          <Field data-invalid={approverRefused ? true : undefined}>
            <FieldLabel htmlFor="pin-approver">{W.yourManagerPin}</FieldLabel>
            <Input
              id="pin-approver"
              type="password"
              inputMode="numeric"
              autoComplete="off"
              maxLength={MANAGER_PIN_DIGITS}
              value={managerPin}
              aria-invalid={approverRefused ? true : undefined}
              aria-describedby={approverRefused ? "pin-approver-error" : "pin-approver-hint"}
              onChange={(event) => setManagerPin(pinEntry(event.target.value))}
            />
            {approverRefused ? <FieldError id="pin-approver-error" messages={[problem?.text ?? ""]} /> : <FieldDescription id="pin-approver-hint">{approver.name}</FieldDescription>}
          </Field>
        )}
        {problem && !approverRefused && <FieldError messages={[problem.text]} />}
      </form>
    </ResponsiveDialog>
  );
}
