// The open-till panel: the till's name on this device, the cash drawer's account and
// the float counted into it. Opening keeps the name on this device.
import { useQuery } from "@tanstack/react-query";
import { useState, type FormEvent } from "react";
import { accountsQuery } from "@/books/book-reads";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { Alert, AlertDescription, Button, Card, CardContent, CardDescription, CardHeader, CardTitle, Field, FieldError, FieldLabel, Input, Select, Skeleton } from "@/kit";
import type { TillMoney } from "../till-money";
import { MAX_TILL_NAME, storeTillName } from "../sale/cart";
import { SESSION_WORDS as W } from "../till-words";
import { engineSentence } from "@/notify/engine-sentence";

export function OpenTillPanel({ till, today, money, onOpened }: { till: string; today: string; money: TillMoney; onOpened: (till: string) => void }) {
  const accounts = useQuery(accountsQuery);
  const drawers = (accounts.data ?? []).filter((account) => !account.archived && account.role === "cash");
  const [name, setName] = useState(till);
  const [chosen, setChosen] = useState("");
  const [floatText, setFloatText] = useState("");
  const [problem, setProblem] = useState<string | null>(null);
  const [pending, setPending] = useState(false);
  const accountId = chosen || drawers[0]?.id || "";
  const openingFloat = floatText.trim() === "" ? 0 : money.parse(floatText);
  const ready = name.trim() !== "" && !!accountId && openingFloat !== null && openingFloat >= 0 && !pending;

  const open = async (event: FormEvent) => {
    event.preventDefault();
    if (!ready || openingFloat === null) return;
    setPending(true);
    setProblem(null);
    try {
      await db.posOpenSession({ till: name.trim(), moneyAccountId: accountId, openingFloat, date: today });
      const kept = storeTillName(name);
      await invalidateBooks();
      onOpened(kept);
    } catch (error) {
      setProblem(engineSentence(error));
      setPending(false);
    }
  };

  return (
    <Card className="mx-auto w-full max-w-md" data-slot="open-till">
      <CardHeader>
        <CardTitle>{W.openTitle}</CardTitle>
        <CardDescription>{W.openHint}</CardDescription>
      </CardHeader>
      <CardContent>
        {accounts.isPending ? (
          <Skeleton className="h-40" />
        ) : (
          <form className="flex flex-col gap-4" onSubmit={open}>
            <Field>
              <FieldLabel htmlFor="till-name">{W.tillName}</FieldLabel>
              <Input id="till-name" maxLength={MAX_TILL_NAME} value={name} placeholder={W.tillName} onChange={(event) => setName(event.target.value)} />
            </Field>
            {drawers.length === 0 ? (
              <Alert variant="warning">
                <AlertDescription>{W.noCashAccount}</AlertDescription>
              </Alert>
            ) : (
              <Field>
                <FieldLabel id="till-drawer">{W.drawer}</FieldLabel>
                <Select aria-labelledby="till-drawer" items={drawers.map((account) => ({ value: account.id, label: account.name }))} value={accountId} onValueChange={setChosen} />
              </Field>
            )}
            <Field>
              <FieldLabel htmlFor="till-float">{W.float}</FieldLabel>
              <Input id="till-float" inputMode="decimal" placeholder={money.format(0)} value={floatText} aria-invalid={openingFloat === null || undefined} onChange={(event) => setFloatText(event.target.value)} />
            </Field>
            {problem && <FieldError messages={[problem]} />}
            <Button type="submit" disabled={!ready}>
              {W.openButton}
            </Button>
          </form>
        )}
      </CardContent>
    </Card>
  );
}
