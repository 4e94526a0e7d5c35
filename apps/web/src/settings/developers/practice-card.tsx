// "Practice books": a sample Kenyan shop per organisation (two at most) that
// takes test keys only, to try the API on without touching real books.
import { useState } from "react";
import { useQuery, useQueryClient, type QueryClient } from "@tanstack/react-query";
import {
  Badge,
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
import { actions } from "@/page/page-actions";
import { businessStore } from "@/device/businesses";
import { closeBooks } from "@/engine/client";
import { queryClient as pageQueries } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import { cloudBusinessFor } from "@/onboarding/open-business";
import { CloudApiError } from "@/online/errors";
import { guarded } from "@/signin/step-up";
import { cloudBooksQuery } from "../team/team-data";
import { REQUEST_FAILED, developerApi, type PracticeBook } from "@/developers/developer-api";
import { PRACTICE_FULL, developerError } from "./developer-errors";
import { underPracticeRequestKey } from "./practice-request";

export const MAX_PRACTICE_BOOKS = 2;

export const practiceQueryKey = (bookId: string) => ["developers", "practice", bookId] as const;

/** Opens the practice book in this window, on this page. */
async function openPracticeBook(book: PracticeBook): Promise<void> {
  const record = cloudBusinessFor(book.bookId) ?? businessStore.registerCloud({ bookId: book.bookId, serverUrl: book.serverUrl, name: book.name });
  await closeBooks();
  businessStore.select(record.id);
  pageQueries.clear();
  window.location.replace("/settings/developers");
}

/** The organisation of the open book, which its practice books belong to. */
async function organisationOf(queryClient: QueryClient, bookId: string): Promise<string> {
  const orgId = (await queryClient.fetchQuery(cloudBooksQuery)).find((book) => book.bookId === bookId)?.orgId;
  if (!orgId) throw new CloudApiError("NOT_FOUND", REQUEST_FAILED, 0);
  return orgId;
}

function report(error: unknown) {
  const text = developerError(error);
  if (text) toast.error(text);
}

export function PracticeCard({ bookId }: { bookId: string }) {
  const queryClient = useQueryClient();
  const books = useQuery({ queryKey: practiceQueryKey(bookId), queryFn: () => developerApi.practiceBooks(bookId) });
  const [busy, setBusy] = useState(false);
  const { ask, element } = useConfirm();
  const refresh = () => queryClient.invalidateQueries({ queryKey: practiceQueryKey(bookId) });
  // The organisation's books, the open one among them when it is a practice book.
  const list = books.data ?? [];
  const full = list.length >= MAX_PRACTICE_BOOKS;

  const make = async () => {
    setBusy(true);
    try {
      const orgId = await organisationOf(queryClient, bookId);
      await underPracticeRequestKey(orgId, (requestKey) => guarded(() => developerApi.makePracticeBook(bookId, requestKey)));
      toast.success("Practice book ready");
    } catch (error) {
      report(error);
    } finally {
      setBusy(false);
      void refresh();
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
    } catch (error) {
      report(error);
      return;
    } finally {
      void refresh();
    }
    // Gone for good, so this device forgets it too; the open one reopens on another business.
    const record = businessStore.list().find((each) => each.mode === "cloud" && each.bookId === book.bookId);
    if (record) await actions.remove(record.id).catch(report);
  };

  return (
    <Card data-card="practice-books">
      <CardHeader>
        <CardTitle>Practice books</CardTitle>
        <CardDescription>A sample Kenyan shop to try the API on. It takes test keys only.</CardDescription>
        <CardAction>
          <Button disabled={busy || books.isPending || full} onClick={() => void make()}>
            Make a practice book
          </Button>
        </CardAction>
      </CardHeader>
      <CardContent>
        {full && <p className="mb-2 text-sm text-muted-foreground">{PRACTICE_FULL}</p>}
        {books.isPending ? (
          <Skeleton className="h-12" />
        ) : books.isError ? (
          <p className="text-sm text-destructive">{developerError(books.error)}</p>
        ) : list.length === 0 ? (
          <EmptyState bordered size="sm" title="No practice books yet" />
        ) : (
          <ItemGroup>
            {list.map((book) => (
              <Item key={book.bookId} variant="outline" size="sm" className="mb-2" data-practice={book.bookId}>
                <ItemContent>
                  <ItemTitle>{book.name}</ItemTitle>
                </ItemContent>
                <ItemActions>
                  {book.bookId === bookId ? (
                    <Badge variant="secondary">Open now</Badge>
                  ) : (
                    <Button size="sm" variant="outline" onClick={() => void openPracticeBook(book).catch(report)}>
                      Open
                    </Button>
                  )}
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
