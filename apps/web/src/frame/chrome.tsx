// The header's chips and buttons, the banners, the theme control and the business
// switcher of the frame.
import { useEffect, useState, useSyncExternalStore } from "react";
import { Link, useNavigate } from "@tanstack/react-router";
import { actions } from "@/page/page-actions";
import { BrandTile } from "@/page/brand";
import { PRODUCT_NAME } from "@/base/constants";
import { activeBusinessId, businessStore, type BusinessRecord } from "@/device/businesses";
import { reportError } from "@/notify/notify";
import { packById } from "@/packs/packs";
import { cn } from "@/kit/cn";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuRadioItem,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "@/kit/overlays/menu";
import { Tip } from "@/kit/overlays/tooltip";
import { Alert, AlertAction, AlertDescription, AlertTitle } from "@/kit/ui/alert";
import { Button } from "@/kit/ui/button";
import { Kbd } from "@/kit/ui/controls";
import { SearchIcon } from "@/kit/icons";
import { backupBannerText, backupBannerTitle, backupChipText, type BackupNudge } from "@/page/backup-nudge";
import { initials } from "@/page/initials";
import { NavIconView } from "@/page/nav-icons";
import { setTheme, THEME_LABELS, useTheme, type ThemeChoice } from "@/page/theme";

export function isApplePlatform(): boolean {
  return typeof navigator !== "undefined" && /Mac|iPhone|iPad/.test(navigator.platform || navigator.userAgent);
}

export function SearchButton({ onOpen, onWarm }: { onOpen: () => void; onWarm: () => void }) {
  return (
    <Button variant="outline" size="sm" onClick={onOpen} onMouseEnter={onWarm} onFocus={onWarm} aria-label="Search">
      <SearchIcon />
      <span className="hidden sm:inline">Search</span>
      <Kbd className="hidden sm:inline">{isApplePlatform() ? "⌘K" : "Ctrl K"}</Kbd>
    </Button>
  );
}

export function AssistantLauncher({ onOpen }: { onOpen: () => void }) {
  return (
    <Button variant="outline" size="sm" onClick={onOpen} aria-label="Ask Tavoro">
      <NavIconView icon="assistant" className="size-4" />
      <span className="hidden sm:inline">Ask Tavoro</span>
      <Kbd className="hidden lg:inline">{isApplePlatform() ? "⌘J" : "Ctrl J"}</Kbd>
    </Button>
  );
}

export function NewButton({ onOpen, offline }: { onOpen: () => void; offline: boolean }) {
  const button = (
    <Button size="sm" onClick={onOpen} disabled={offline} className="hidden bg-emerald-700 text-white hover:bg-emerald-800 md:inline-flex">
      New
    </Button>
  );
  return offline ? <Tip content="Changes wait until you're back online.">{button}</Tip> : button;
}

export function BackupChip({ nudge }: { nudge: BackupNudge }) {
  const label = backupChipText(nudge);
  if (!label) return null;
  const ok = nudge.kind === "ok";
  const chip = (
    <Link
      to="/settings/backups"
      data-slot="backup-chip"
      className={cn(
        "hidden rounded-full border px-2.5 py-1 text-xs font-medium sm:inline-block",
        ok
          ? "border-emerald-300 bg-emerald-50 text-emerald-800 dark:border-emerald-800 dark:bg-emerald-950 dark:text-emerald-300"
          : "border-amber-300 bg-amber-50 text-amber-900 dark:border-amber-800 dark:bg-amber-950 dark:text-amber-200",
      )}
    >
      {label}
    </Link>
  );
  return ok ? chip : <Tip content="Save a fresh copy">{chip}</Tip>;
}

export function BackupBanner({ nudge, onLater, onBackUp }: { nudge: BackupNudge; onLater: () => void; onBackUp?: () => void }) {
  const description = backupBannerText(nudge);
  const unsafe = nudge.kind === "unsafe-storage";
  return (
    <Alert variant="warning" className="mb-4" data-slot="backup-banner">
      <AlertTitle>{backupBannerTitle(nudge)}</AlertTitle>
      {description && <AlertDescription>{description}</AlertDescription>}
      {!unsafe && (
        <AlertAction className="flex gap-2">
          {nudge.setUp && onBackUp ? (
            <Button size="sm" onClick={onBackUp}>
              Back up now
            </Button>
          ) : (
            <SetUpBackupsButton />
          )}
          <Button size="sm" variant="ghost" onClick={onLater}>
            Later
          </Button>
        </AlertAction>
      )}
    </Alert>
  );
}

function SetUpBackupsButton() {
  const navigate = useNavigate();
  return (
    <Button size="sm" onClick={() => void navigate({ to: "/settings/backups", search: { protect: true } as never })}>
      Set up backups
    </Button>
  );
}

export function DeviceCopyBanner({ cloudId }: { cloudId: string | null }) {
  return (
    <Alert variant="info" className="mb-4" data-slot="device-copy-banner">
      <AlertTitle>This is the device copy. New work belongs in the cloud books.</AlertTitle>
      {cloudId && (
        <AlertAction>
          <Button size="sm" onClick={() => void switchBusiness(cloudId)}>
            Open cloud books
          </Button>
        </AlertAction>
      )}
    </Alert>
  );
}

export function ThemeMenu() {
  const theme = useTheme();
  return (
    <DropdownMenu>
      <DropdownMenuTrigger>
        <Button variant="ghost" size="icon-sm" aria-label={`Theme: ${THEME_LABELS[theme]}`}>
          <svg viewBox="0 0 24 24" className="size-4" fill="none" stroke="currentColor" strokeWidth={2} aria-hidden="true">
            <circle cx="12" cy="12" r="8" />
            <path d="M12 4a8 8 0 0 1 0 16z" fill="currentColor" />
          </svg>
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent aria-label="Theme">
        {(Object.keys(THEME_LABELS) as ThemeChoice[]).map((choice) => (
          <DropdownMenuRadioItem key={choice} checked={theme === choice} onSelect={() => setTheme(choice)}>
            {THEME_LABELS[choice]}
          </DropdownMenuRadioItem>
        ))}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}

// One switch at a time: a second press while the books close does nothing.
let switching = false;

async function switchBusiness(id: string): Promise<void> {
  if (switching) return;
  if (!businessStore.get(id)) {
    reportError(new Error("That business is no longer on this device."), { source: "operation", operation: "switch" });
    return;
  }
  switching = true;
  try {
    await actions.switchTo(id);
  } catch (error) {
    reportError(error, { source: "operation", operation: "switch" });
  } finally {
    switching = false;
  }
}

async function addBusiness(): Promise<void> {
  if (switching) return;
  switching = true;
  try {
    await actions.add();
  } catch (error) {
    reportError(error, { source: "operation", operation: "switch" });
  } finally {
    switching = false;
  }
}

function useBusinesses(): BusinessRecord[] {
  const list = useSyncExternalStore(
    (listener) => businessStore.subscribe(listener),
    () => JSON.stringify(businessStore.list()),
  );
  return JSON.parse(list) as BusinessRecord[];
}

export function businessDetail(record: BusinessRecord): string {
  let country = "Not set up yet";
  if (record.packId) {
    try {
      country = packById(record.packId).country;
    } catch {
      country = record.packId.toUpperCase();
    }
  }
  const extra = record.movedTo ? "Device copy" : record.noAccess ? "No access" : null;
  return extra ? `${country} · ${extra}` : country;
}

function isTextField(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target.isContentEditable || ["INPUT", "TEXTAREA", "SELECT"].includes(target.tagName);
}

export function BusinessSwitcher({ company, compact = false }: { company: string; compact?: boolean }) {
  const businesses = useBusinesses();
  const currentId = activeBusinessId();
  const [open, setOpen] = useState(false);
  const navigate = useNavigate();
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (open && /^[1-9]$/.test(event.key)) {
        const target = businesses[Number(event.key) - 1];
        if (target) {
          event.preventDefault();
          setOpen(false);
          if (target.id !== currentId) void switchBusiness(target.id);
        }
        return;
      }
      if (event.altKey && event.shiftKey && event.code === "KeyB" && !isTextField(event.target)) {
        event.preventDefault();
        setOpen(true);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [open, businesses, currentId]);

  return (
    <DropdownMenu open={open} onOpenChange={setOpen} placement="bottom-start">
      <DropdownMenuTrigger>
        <button
          type="button"
          aria-label={`${company}. Switch business`}
          className={cn(
            "flex w-full items-center gap-2 rounded-md p-1.5 text-left hover:bg-stone-200/70 dark:hover:bg-stone-800",
            compact && "justify-center p-0.5",
          )}
        >
          <BrandTile size={compact ? 28 : 32} />
          {!compact && (
            <span className="min-w-0 flex-1">
              <span className="block text-xs font-semibold uppercase tracking-wide text-stone-500">{PRODUCT_NAME}</span>
              <span className="block truncate text-sm font-medium">{company || "New business"}</span>
            </span>
          )}
        </button>
      </DropdownMenuTrigger>
      <DropdownMenuContent aria-label="Businesses" className="w-72">
        {businesses.length >= 2 && <DropdownMenuLabel className="text-xs text-stone-500">Press 1–9 to switch</DropdownMenuLabel>}
        {businesses.map((record, at) => (
          <DropdownMenuItem key={record.id} onSelect={() => record.id !== currentId && void switchBusiness(record.id)}>
            <span className="flex size-7 items-center justify-center rounded-md bg-stone-200 text-xs font-semibold dark:bg-stone-700">
              {initials(record.name)}
            </span>
            <span className="min-w-0 flex-1">
              <span className="block truncate font-medium">
                {record.name || "New business"}
                {record.mode === "cloud" && <span className="ml-1 text-stone-500">☁</span>}
              </span>
              <span className="block truncate text-xs text-stone-500">{businessDetail(record)}</span>
            </span>
            {at < 9 && <Kbd>{at + 1}</Kbd>}
          </DropdownMenuItem>
        ))}
        <DropdownMenuSeparator />
        <DropdownMenuItem onSelect={() => void addBusiness()}>Add a business</DropdownMenuItem>
        <DropdownMenuItem onSelect={() => void navigate({ to: "/settings/businesses" })}>Manage businesses</DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
