// The book's assistant switch: off, the assistant answers nothing in these books for
// anyone, whatever their own mode. Only someone who may change the book's settings
// sees it as a switch.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { Card, CardContent, CardDescription, CardHeader, CardTitle, RetryAlert, Skeleton, SwitchRow } from "@/kit";
import { toast } from "@/notify/notify";
import { assistantOnQuery } from "@/page/shared-reads";
import { engineSentence } from "@/notify/engine-sentence";

export function SwitchCard() {
  const enabled = useQuery(assistantOnQuery);
  // The switch shows the choice at once; a refusal puts the stored one back.
  const [saving, setSaving] = useState<boolean | null>(null);
  const turn = async (on: boolean) => {
    setSaving(on);
    try {
      await db.aiEnabledSave(on);
      await invalidateBooks();
      toast.success(on ? "The assistant is on for these books" : "The assistant is off for these books");
    } catch (error) {
      toast.error(engineSentence(error));
    } finally {
      setSaving(null);
    }
  };
  let body;
  if (enabled.isPending) body = <Skeleton className="h-10 w-full" />;
  else if (enabled.error) body = <RetryAlert title="Whether the assistant is on could not be read" onRetry={() => void enabled.refetch()} error={enabled.error} />;
  else
    body = (
      <SwitchRow
        label="Use the assistant in these books"
        hint="When off, the assistant cannot read or propose anything here, for anyone on the team."
        checked={saving ?? enabled.data}
        onChange={(on) => void (saving === null && turn(on))}
      />
    );
  return (
    <Card>
      <CardHeader>
        <CardTitle>The assistant in these books</CardTitle>
        <CardDescription>Switch the assistant on or off for the whole business.</CardDescription>
      </CardHeader>
      <CardContent>{body}</CardContent>
    </Card>
  );
}
