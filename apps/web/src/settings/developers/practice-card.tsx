// "Practice books": a sample Kenyan shop per organisation (two at most) that
// takes test keys only, to try the API on without touching real books.
import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import {
  Button,
  Card,
  CardAction,
  CardContent,
  CardDescription,
  CardHeader,
  CardTitle,
  EmptyState,
  Item,
  ItemActions,
  ItemContent,
  ItemGroup,
  ItemTitle,
  Skeleton,
  useConfirm,
} from "@/kit";
import { businessStore } from "@/device/businesses";
import { closeBooks } from "@/engine/client";
import { queryClient as pageQueries } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import { cloudBusinessFor } from "@/onboarding/open-business";
import { guarded } from "@/signin/step-up";
import { developerApi, type PracticeBook } from "./developer-api";
import { developerError } from "./developer-errors";

export const practiceQueryKey = (bookId: string) => ["developers", "practice", bookId] as const;

/** Opens the practice book in this window, on this page. */
async function openPracticeBook(book: PracticeBook): Promise<void> {
  const record = cloudBusinessFor(book.bookId) ?? businessStore.registerCloud({ bookId: book.bookId, serverUrl: book.serverUrl, name: book.name });
  await closeBooks();
  businessStore.select(record.id);
  pageQueries.clear();
  window.location.replace("/settings/developers");
}

function report(error: unknown) {
  const text = developerError(error);
  if (text) toast.error(text);
}

export function PracticeCard({ bookId }: { bookId: string }) {
  const queryClient = useQueryClient();
  const books = useQuery({ queryKey: practiceQueryKey(bookId), queryFn: () => developerApi.practiceBooks(bookId) });
  const [made, setMade] = useState<PracticeBook | null>(null);
  const [busy, setBusy] = useState(false);
  const { ask, element } = useConfirm();
  const list = (books.data ?? []).filter((book) => book.bookId !== bookId);

  const make = async () => {
    setBusy(true);
    try {
      setMade(await guarded(() => developerApi.makePracticeBook(bookId)));
      toast.success("Practice book ready");
    } catch (error) {
      report(error);
    } finally {
      setBusy(false);
      void queryClient.invalidateQueries({ queryKey: practiceQueryKey(bookId) });
    }
  };

  const remove = async (book: PracticeBook) => {
    const yes = await ask({
      title: `Delete ${book.name}?`,
      description: "The practice book, its test keys and its webhooks go for good.",
      confirmLabel: "Delete",
      destructive: true,
    });
    if (!yes) return;
    try {
      await guarded(() => developerApi.deletePracticeBook(bookId, book.bookId));
      toast.success("Practice book deleted");
      if (made?.bookId === book.bookId) setMade(null);
    } catch (error) {
      report(error);
    }
    void queryClient.invalidateQueries({ queryKey: practiceQueryKey(bookId) });
  };

  return (
    <Card data-card="practice-books">
      <CardHeader>
        <CardTitle>Practice books</CardTitle>
        <CardDescription>A sample Kenyan shop to try the API on. It takes test keys only.</CardDescription>
        <CardAction>
          <Button disabled={busy || books.isPending} onClick={() => void make()}>
            Make a practice book
          </Button>
        </CardAction>
      </CardHeader>
      <CardContent>
        {books.isPending ? (
          <Skeleton className="h-12" />
        ) : books.isError ? (
          <p className="text-sm text-destructive">{developerError(books.error)}</p>
        ) : list.length === 0 ? (
          <EmptyState bordered size="sm" title="No practice books yet" />
        ) : (
          <ItemGroup>
            {list.map((book) => (
              <Item key={book.bookId} variant="outline" size="sm" className="mb-2">
                <ItemContent>
                  <ItemTitle>{book.name}</ItemTitle>
                </ItemContent>
                <ItemActions>
                  <Button size="sm" variant="outline" onClick={() => void openPracticeBook(book).catch(report)}>
                    {made?.bookId === book.bookId ? "Open now" : "Open"}
                  </Button>
                  <Button size="sm" variant="outline" onClick={() => void remove(book)}>
                    Delete
                  </Button>
                </ItemActions>
              </Item>
            ))}
          </ItemGroup>
        )}
      </CardContent>
      {element}
    </Card>
  );
}
