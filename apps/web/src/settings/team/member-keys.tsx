// The API keys a member made in this book, shown when an Owner removes them: a key
// keeps working after its maker leaves, so the Owner can take each one over first.
import { useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { Badge } from "@/kit/ui/badge";
import { Button } from "@/kit/ui/button";
import { toast } from "@/notify/notify";
import { guarded } from "@/signin/step-up";
import { developerApi, type ApiKey } from "@/developers/developer-api";
import { developerError } from "../developers/developer-errors";
import { maskedKey } from "../developers/key-secret";

/** The member's keys that still work; none when they cannot be read (removing goes on). */
export async function loadMemberKeys(bookId: string, userId: string): Promise<ApiKey[]> {
  try {
    return (await developerApi.memberKeys(bookId, userId)).filter((key) => key.status !== "revoked");
  } catch {
    return [];
  }
}

export function MemberKeys({ bookId, keys }: { bookId: string; keys: ApiKey[] }) {
  const queryClient = useQueryClient();
  const [adopted, setAdopted] = useState<ReadonlySet<string>>(new Set());
  const [busy, setBusy] = useState<string | null>(null);

  const adopt = async (key: ApiKey) => {
    setBusy(key.keyId);
    try {
      await guarded(() => developerApi.adoptKey(bookId, key.keyId));
      setAdopted((done) => new Set(done).add(key.keyId));
      toast.success(`${key.name} is yours now`);
      void queryClient.invalidateQueries({ queryKey: ["developers"] });
    } catch (error) {
      const text = developerError(error);
      if (text) toast.error(text);
    } finally {
      setBusy(null);
    }
  };

  return (
    <section aria-label="API keys they created" className="flex flex-col gap-2">
      <p className="text-sm text-muted-foreground">API keys they created keep working. Adopt them to make them yours.</p>
      <ul className="flex flex-col divide-y rounded-md border">
        {keys.map((key) => (
          <li key={key.keyId} className="flex items-center gap-3 px-3 py-2" data-key={key.name}>
            <span className="flex min-w-0 flex-1 flex-col">
              <span className="truncate text-sm font-medium">{key.name}</span>
              <span className="truncate font-mono text-xs text-muted-foreground">{maskedKey(key.prefix, key.last4)}</span>
            </span>
            {adopted.has(key.keyId) ? (
              <Badge variant="secondary">Yours now</Badge>
            ) : (
              <Button size="sm" variant="outline" disabled={busy !== null} aria-busy={busy === key.keyId || undefined} onClick={() => void adopt(key)}>
                Adopt
              </Button>
            )}
          </li>
        ))}
      </ul>
    </section>
  );
}
