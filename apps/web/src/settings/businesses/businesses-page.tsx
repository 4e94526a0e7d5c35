// Businesses on this device: every business in stored order, opening, adding,
// renaming and removing them, and the move of the open device book into new
// cloud books.
import { useQuery } from "@tanstack/react-query";
import { useNavigate, useSearch } from "@tanstack/react-router";
import { useEffect, useRef, useState, useSyncExternalStore } from "react";
import { actions } from "@/page/page-actions";
import { activeBusinessId, businessStore, type BusinessRecord } from "@/device/businesses";
import { initials } from "@/page/initials";
import {
  Badge,
  Button,
  Card,
  CardContent,
  cn,
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuTrigger,
} from "@/kit";
import { CloudIcon } from "@/kit/icons";
import { reportError } from "@/notify/notify";
import { cloudApi } from "@/online/cloud-api";
import { useSession } from "@/signin/session";
import { SettingsFrame } from "../frame/settings-frame";
import { cloudBooksOf, detailLine, moveOffered, moveOrganisation, shownName, unfinishedBooks, type CloudBook } from "./business-list";
import { MoveDialog } from "./move-dialog";
import { RemoveDialog } from "./remove-dialog";
import { RenameDialog } from "./rename-dialog";

const CLOUD_BOOKS_REFRESH_MS = 60_000;
const CLOUD_STATUS_MS = 5 * 60_000;

function useBusinessList(): BusinessRecord[] {
  const list = useSyncExternalStore(
    (listener) => businessStore.subscribe(listener),
    () => JSON.stringify(businessStore.list()),
  );
  return JSON.parse(list) as BusinessRecord[];
}

// One switch or add at a time: a second press while the books close does nothing.
let busy = false;
async function once(run: () => Promise<void>): Promise<void> {
  if (busy) return;
  busy = true;
  try {
    await run();
  } catch (error) {
    reportError(error, { source: "operation", operation: "save" });
  } finally {
    busy = false;
  }
}

type Dialog = { kind: "rename" | "remove" | "move"; business: BusinessRecord } | null;

export function BusinessesPage() {
  const records = useBusinessList();
  const openId = activeBusinessId();
  const search = useSearch({ strict: false }) as { add?: boolean; move?: boolean };
  const navigate = useNavigate();
  const { session } = useSession();
  const status = useQuery({
    queryKey: ["cloud", "status"],
    queryFn: () => cloudApi.status(),
    staleTime: CLOUD_STATUS_MS,
    meta: { inlineError: true },
  });
  const books = useQuery({
    queryKey: ["cloud", "books"],
    queryFn: async () => cloudBooksOf(await cloudApi.books()),
    enabled: session !== null,
    refetchInterval: CLOUD_BOOKS_REFRESH_MS,
    meta: { inlineError: true },
  });
  const [dialog, setDialog] = useState<Dialog>(null);
  const cloudAvailable = status.data?.enabled === true;
  const open = records.find((record) => record.id === openId) ?? null;
  const canMove = open !== null && moveOffered(open, { openId, cloudAvailable });

  // "Add" acts once, then leaves the address so a reload does not add again.
  const added = useRef(false);
  useEffect(() => {
    if (added.current || !search.add) return;
    added.current = true;
    void navigate({ to: "/settings/businesses", search: {} as never, replace: true });
    void once(() => actions.add());
  }, [search.add, navigate]);
  // "Move" opens the dialog only where the move is offered: never in cloud books, nor
  // on a book already moved, whose provision key is gone and would make a second set.
  // Once open, the dialog is the page's own, so it stays to open the cloud books after the move.
  const asked = useRef(false);
  useEffect(() => {
    if (asked.current || !search.move || !canMove || open === null) return;
    asked.current = true;
    setDialog({ kind: "move", business: open });
  }, [search.move, canMove, open]);
  const close = () => {
    setDialog(null);
    if (search.move) void navigate({ to: "/settings/businesses", search: {} as never, replace: true });
  };

  const unfinished = unfinishedBooks(books.data ?? [], records);
  // Known only once the user's cloud books are read; a failed read leaves it unknown to the service too.
  const orgId = books.isError ? null : books.data ? moveOrganisation(books.data, records) : undefined;
  // A backup made from an open dialog reaches the list, and so the dialog's backup line.
  const latest = (business: BusinessRecord) => records.find((record) => record.id === business.id) ?? business;
  return (
    <SettingsFrame
      title="Businesses"
      description="The businesses this device knows. Each keeps its own books."
      actions={<Button onClick={() => void once(() => actions.add())}>Add a business</Button>}
    >
      <Card>
        <CardContent>
          <ul aria-label="Businesses" className="flex flex-col divide-y">
            {records.map((record) => (
              <BusinessRow
                key={record.id}
                record={record}
                all={records}
                isOpen={record.id === openId}
                canMove={canMove && record.id === openId}
                onDialog={setDialog}
              />
            ))}
            {unfinished.map((book) => (
              <UnfinishedRow key={book.bookId} book={book} />
            ))}
          </ul>
        </CardContent>
      </Card>
      {dialog?.kind === "rename" && <RenameDialog business={dialog.business} onClose={close} />}
      {dialog?.kind === "remove" && <RemoveDialog business={latest(dialog.business)} open={dialog.business.id === openId} onClose={close} />}
      {dialog?.kind === "move" && <MoveDialog business={dialog.business} orgId={orgId} onClose={close} />}
    </SettingsFrame>
  );
}

function Tile({ name, dim }: { name: string; dim?: boolean }) {
  return (
    <span
      aria-hidden
      className={cn("flex size-10 shrink-0 items-center justify-center rounded-md bg-primary/10 text-sm font-semibold text-primary", dim && "opacity-50")}
    >
      {initials(name)}
    </span>
  );
}

function BusinessRow({
  record,
  all,
  isOpen,
  canMove,
  onDialog,
}: {
  record: BusinessRecord;
  all: BusinessRecord[];
  isOpen: boolean;
  canMove: boolean;
  onDialog: (dialog: Dialog) => void;
}) {
  const name = shownName(record.name);
  return (
    <li className="flex flex-wrap items-center gap-3 py-3" data-business={record.id}>
      <Tile name={record.name} />
      <div className="flex min-w-0 flex-1 flex-col">
        <span className="flex flex-wrap items-center gap-2">
          <span className="truncate font-medium">{name}</span>
          {record.mode === "cloud" && (
            <Badge variant="info">
              <CloudIcon className="size-3" />
              Cloud books
            </Badge>
          )}
          {isOpen && <Badge variant="secondary">Open now</Badge>}
        </span>
        <span className="text-sm text-muted-foreground">{detailLine(record, all)}</span>
      </div>
      <div className="flex items-center gap-2">
        {!isOpen && (
          <Button variant="outline" size="sm" aria-label={`Open ${name}`} onClick={() => void once(() => actions.switchTo(record.id))}>
            Open
          </Button>
        )}
        <DropdownMenu>
          <DropdownMenuTrigger>
            <Button variant="ghost" size="sm" aria-label={`More for ${name}`}>
              ⋯
            </Button>
          </DropdownMenuTrigger>
          <DropdownMenuContent aria-label={`More for ${name}`}>
            <DropdownMenuItem onSelect={() => onDialog({ kind: "rename", business: record })}>Rename</DropdownMenuItem>
            {canMove && <DropdownMenuItem onSelect={() => onDialog({ kind: "move", business: record })}>Move to the cloud</DropdownMenuItem>}
            <DropdownMenuItem destructive onSelect={() => onDialog({ kind: "remove", business: record })}>
              Remove from this device
            </DropdownMenuItem>
          </DropdownMenuContent>
        </DropdownMenu>
      </div>
    </li>
  );
}

function UnfinishedRow({ book }: { book: CloudBook }) {
  return (
    <li className="flex items-center gap-3 py-3 opacity-60" data-cloud-book={book.bookId}>
      <Tile name={book.name} dim />
      <span className="min-w-0 flex-1 truncate font-medium">{shownName(book.name)}</span>
      <Badge variant="warning" help="Creating these books didn't finish. Set them up again from Add a business.">
        Not ready
      </Badge>
    </li>
  );
}
