// The layout of an open business: sidebar (collapsible to icons, a sheet on small
// screens), sticky header, the content column with the banner slot first, and the
// bottom bar of small screens.
import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from "react";
import { Link, useRouterState } from "@tanstack/react-router";
import { cn } from "@/kit/cn";
import { Sheet, SheetContent, SheetTitle } from "@/kit/overlays/dialog";
import { BREAKPOINTS, useMinWidth } from "@/kit/use-min-width";
import { badgeText, capBottomItems, itemActive, type NavItem, type NavSection } from "./nav";
import { NavIconView } from "@/page/nav-icons";
import { initialSidebarOpen, readSidebarCookie, writeSidebarCookie } from "./sidebar-state";

interface SidebarControl {
  open: boolean;
  setOpen: (open: boolean) => void;
  toggle: () => void;
}

const SidebarContext = createContext<SidebarControl>({ open: false, setOpen: () => {}, toggle: () => {} });

export function useSidebar(): SidebarControl {
  return useContext(SidebarContext);
}

function isToggleKey(event: KeyboardEvent): boolean {
  return (event.ctrlKey || event.metaKey) && !event.altKey && !event.shiftKey && event.key.toLowerCase() === "b";
}

function useSidebarState(wide: boolean, large: boolean): SidebarControl {
  const [desktopOpen, setDesktopOpen] = useState(() => initialSidebarOpen(large, readSidebarCookie()));
  const [sheetOpen, setSheetOpen] = useState(false);
  const open = wide ? desktopOpen : sheetOpen;
  const setOpen = useCallback(
    (next: boolean) => {
      if (wide) {
        setDesktopOpen(next);
        writeSidebarCookie(next);
      } else {
        setSheetOpen(next);
      }
    },
    [wide],
  );
  const toggle = useCallback(() => setOpen(!open), [open, setOpen]);
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!isToggleKey(event)) return;
      event.preventDefault();
      toggle();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [toggle]);
  return useMemo(() => ({ open, setOpen, toggle }), [open, setOpen, toggle]);
}

function Badge({ count, className }: { count?: number; className?: string }) {
  const text = badgeText(count);
  if (!text) return null;
  return (
    <span
      data-slot="nav-badge"
      className={cn("rounded-full bg-rose-600 px-1.5 text-[11px] font-semibold leading-5 text-white tabular-nums", className)}
    >
      {text}
    </span>
  );
}

function NavLink({
  item,
  active,
  iconsOnly,
  onNavigate,
}: {
  item: NavItem;
  active: boolean;
  iconsOnly: boolean;
  onNavigate?: () => void;
}) {
  const className = cn(
    "flex h-9 w-full items-center gap-3 rounded-md px-2 text-sm text-stone-700 hover:bg-stone-200/70 dark:text-stone-300 dark:hover:bg-stone-800",
    active && "bg-stone-200 font-medium text-stone-950 dark:bg-stone-800 dark:text-stone-50",
    iconsOnly && "justify-center px-0",
  );
  const body = (
    <>
      <NavIconView icon={item.icon} />
      {!iconsOnly && <span className="flex-1 truncate text-left">{item.label}</span>}
      {!iconsOnly && <Badge count={item.badge} />}
    </>
  );
  const title = iconsOnly ? item.label : undefined;
  if (item.onSelect) {
    return (
      <button type="button" className={className} onClick={item.onSelect} title={title} aria-label={iconsOnly ? item.label : undefined}>
        {body}
      </button>
    );
  }
  return (
    <Link
      to={item.id}
      className={className}
      aria-current={active ? "page" : undefined}
      title={title}
      aria-label={iconsOnly ? item.label : undefined}
      onClick={onNavigate}
    >
      {body}
    </Link>
  );
}

function SectionView({
  section,
  pathname,
  iconsOnly,
  isItemActive,
  onNavigate,
}: {
  section: NavSection;
  pathname: string;
  iconsOnly: boolean;
  isItemActive: (item: NavItem, pathname: string) => boolean;
  onNavigate?: () => void;
}) {
  const [open, setOpen] = useState(!section.collapsible || section.defaultOpen === true);
  const showItems = iconsOnly || !section.collapsible || open;
  return (
    <div data-slot="nav-section" className="flex flex-col gap-0.5">
      {!iconsOnly &&
        (section.collapsible ? (
          <button
            type="button"
            className="flex items-center justify-between px-2 pb-1 pt-3 text-xs font-medium uppercase tracking-wide text-stone-500"
            aria-expanded={open}
            onClick={() => setOpen(!open)}
          >
            {section.label}
            <span aria-hidden="true">{open ? "−" : "+"}</span>
          </button>
        ) : (
          <div className="px-2 pb-1 pt-3 text-xs font-medium uppercase tracking-wide text-stone-500">{section.label}</div>
        ))}
      {showItems && (
        <ul className="flex flex-col gap-0.5">
          {section.items.map((item) => (
            <li key={item.id}>
              <NavLink item={item} active={isItemActive(item, pathname)} iconsOnly={iconsOnly} onNavigate={onNavigate} />
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

function SidebarBody({
  brand,
  sections,
  pathname,
  iconsOnly,
  navLabel,
  isItemActive,
  onNavigate,
}: {
  brand: ReactNode;
  sections: NavSection[];
  pathname: string;
  iconsOnly: boolean;
  navLabel: string;
  isItemActive: (item: NavItem, pathname: string) => boolean;
  onNavigate?: () => void;
}) {
  return (
    <div className="flex h-full flex-col">
      <div className={cn("border-b border-stone-200 p-2 dark:border-stone-800", iconsOnly && "flex justify-center")}>{brand}</div>
      <nav aria-label={navLabel} className="flex-1 overflow-y-auto p-2">
        {sections.map((section) => (
          <SectionView
            key={section.id}
            section={section}
            pathname={pathname}
            iconsOnly={iconsOnly}
            isItemActive={isItemActive}
            onNavigate={onNavigate}
          />
        ))}
      </nav>
    </div>
  );
}

function BottomBar({ items, pathname, isItemActive }: { items: NavItem[]; pathname: string; isItemActive: (item: NavItem, pathname: string) => boolean }) {
  return (
    <nav
      aria-label="Quick navigation"
      data-slot="bottom-bar"
      className="fixed inset-x-0 bottom-0 z-30 flex h-16 items-stretch justify-around border-t border-stone-200 bg-white/95 pb-[env(safe-area-inset-bottom)] backdrop-blur md:hidden dark:border-stone-800 dark:bg-stone-950/95"
    >
      {items.map((item) => {
        const active = isItemActive(item, pathname);
        const inner = (
          <>
            <span className="relative">
              <NavIconView icon={item.icon} className="size-5" />
              <Badge count={item.badge} className="absolute -right-3 -top-2" />
            </span>
            <span className="text-[11px]">{item.label}</span>
          </>
        );
        const className = cn(
          "flex flex-1 flex-col items-center justify-center gap-0.5 text-stone-600 dark:text-stone-400",
          active && "font-medium text-stone-950 dark:text-stone-50",
        );
        if (item.variant === "primary") {
          return (
            <button key={item.id} type="button" onClick={item.onSelect} className="flex flex-1 items-center justify-center" aria-label={item.label}>
              <span className="flex size-12 items-center justify-center rounded-full bg-emerald-700 text-white shadow-md">
                <NavIconView icon={item.icon} className="size-6" />
              </span>
            </button>
          );
        }
        if (item.onSelect) {
          return (
            <button key={item.id} type="button" onClick={item.onSelect} className={className}>
              {inner}
            </button>
          );
        }
        return (
          <Link key={item.id} to={item.id} className={className} aria-current={active ? "page" : undefined}>
            {inner}
          </Link>
        );
      })}
    </nav>
  );
}

export interface AppShellProps {
  brand: ReactNode;
  /** The brand in its icons-only form. */
  brandCollapsed?: ReactNode;
  sections: NavSection[];
  bottomItems?: NavItem[];
  header?: ReactNode;
  headerActions?: ReactNode;
  banner?: ReactNode;
  children: ReactNode;
  isItemActive?: (item: NavItem, pathname: string) => boolean;
  navLabel?: string;
  /** The sidebar control, for the parts of the frame that open it (the bottom bar's More). */
  onSidebarControl?: (control: SidebarControl) => void;
}

export function AppShell({
  brand,
  brandCollapsed,
  sections,
  bottomItems,
  header,
  headerActions,
  banner,
  children,
  isItemActive = itemActive,
  navLabel = "Main",
  onSidebarControl,
}: AppShellProps) {
  const pathname = useRouterState({ select: (s) => s.location.pathname });
  const wide = useMinWidth(BREAKPOINTS.md);
  const large = useMinWidth(BREAKPOINTS.lg);
  const sidebar = useSidebarState(wide, large);
  useEffect(() => onSidebarControl?.(sidebar), [onSidebarControl, sidebar]);
  const bottom = useMemo(() => (bottomItems ? capBottomItems(bottomItems) : []), [bottomItems]);
  const iconsOnly = wide && !sidebar.open;

  return (
    <SidebarContext.Provider value={sidebar}>
      <div className="flex min-h-screen bg-stone-50 text-stone-900 dark:bg-stone-950 dark:text-stone-100">
        <a
          href="#main-content"
          className="sr-only z-50 rounded bg-white px-3 py-2 focus:not-sr-only focus:fixed focus:left-2 focus:top-2 dark:bg-stone-900"
        >
          Skip to content
        </a>
        {wide ? (
          <aside
            data-slot="sidebar"
            data-state={sidebar.open ? "expanded" : "collapsed"}
            className={cn(
              "sticky top-0 h-screen shrink-0 border-r border-stone-200 bg-stone-100 transition-[width] dark:border-stone-800 dark:bg-stone-900",
              sidebar.open ? "w-64" : "w-12",
            )}
          >
            <SidebarBody
              brand={iconsOnly ? (brandCollapsed ?? brand) : brand}
              sections={sections}
              pathname={pathname}
              iconsOnly={iconsOnly}
              navLabel={navLabel}
              isItemActive={isItemActive}
            />
          </aside>
        ) : (
          <Sheet open={sidebar.open} onOpenChange={sidebar.setOpen}>
            <SheetContent side="left" className="w-72 max-w-[18rem] bg-stone-100 p-0 dark:bg-stone-900" aria-label={navLabel}>
              <SheetTitle className="sr-only">{navLabel}</SheetTitle>
              <SidebarBody
                brand={brand}
                sections={sections}
                pathname={pathname}
                iconsOnly={false}
                navLabel={navLabel}
                isItemActive={isItemActive}
                onNavigate={() => sidebar.setOpen(false)}
              />
            </SheetContent>
          </Sheet>
        )}
        <div className="flex min-w-0 flex-1 flex-col">
          <header
            data-slot="app-header"
            className="sticky top-0 z-20 flex h-14 items-center gap-2 border-b border-stone-200 bg-stone-50/90 px-3 backdrop-blur dark:border-stone-800 dark:bg-stone-950/90"
          >
            <button
              type="button"
              onClick={sidebar.toggle}
              aria-label="Toggle sidebar"
              className="hidden size-8 items-center justify-center rounded-md hover:bg-stone-200 md:flex dark:hover:bg-stone-800"
            >
              <NavIconView icon="more" />
            </button>
            <div className="min-w-0 flex-1">{header}</div>
            <div className="flex items-center gap-1.5">{headerActions}</div>
          </header>
          <main id="main-content" tabIndex={-1} className={cn("mx-auto w-full max-w-7xl flex-1 p-4 md:p-6", bottom.length > 0 && "pb-20 md:pb-6")}>
            {banner}
            {children}
          </main>
        </div>
        {bottom.length > 0 && !wide && <BottomBar items={bottom} pathname={pathname} isItemActive={isItemActive} />}
      </div>
    </SidebarContext.Provider>
  );
}
