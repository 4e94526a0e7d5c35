// The layout of every settings page: on large screens a sticky side list of the areas
// the user may open (the current one highlighted), and the page header, whose
// breadcrumb leads back to the settings list below the large breakpoint.
import type { ReactNode } from "react";
import { Link, useRouterState } from "@tanstack/react-router";
import { cn } from "@/kit";
import { PageHeader } from "@/page/page-header";
import { useFrameIfAny } from "@/page/frame-context";
import { AreaIcon } from "../area-icons";
import { currentArea } from "../areas";
import { useSettingsAreas } from "../use-settings-areas";

export interface SettingsFrameProps {
  title: ReactNode;
  description?: ReactNode;
  actions?: ReactNode;
  children?: ReactNode;
}

function SettingsSideList() {
  const { areas } = useSettingsAreas();
  const pathname = useRouterState({ select: (state) => state.location.pathname });
  const current = currentArea(pathname, areas);
  return (
    <nav aria-label="Settings areas" className="sticky top-6 hidden w-56 shrink-0 self-start lg:block">
      <ul className="flex flex-col gap-0.5">
        {areas.map((area) => {
          const active = area.id === current;
          return (
            <li key={area.id}>
              <Link
                to={area.path}
                aria-current={active ? "page" : undefined}
                className={cn(
                  "flex items-center gap-2.5 rounded-md px-2.5 py-1.5 text-sm text-stone-600 hover:bg-stone-100 hover:text-stone-900 dark:text-stone-300 dark:hover:bg-stone-800 dark:hover:text-stone-50",
                  active && "bg-stone-200/70 font-medium text-stone-900 dark:bg-stone-800 dark:text-stone-50",
                )}
              >
                <AreaIcon id={area.id} />
                <span className="truncate">{area.title}</span>
              </Link>
            </li>
          );
        })}
      </ul>
    </nav>
  );
}

export function SettingsFrame({ title, description, actions, children }: SettingsFrameProps) {
  // A page drawn on its own (a unit test) has no frame to read the areas' gates from.
  const inFrame = useFrameIfAny() !== null;
  return (
    <div className="mx-auto flex max-w-6xl gap-8 p-6">
      {inFrame && <SettingsSideList />}
      <section className="min-w-0 flex-1">
        <PageHeader
          title={title}
          description={description}
          actions={actions}
          breadcrumb={
            <Link to="/settings" className="underline-offset-2 hover:underline lg:hidden">
              Settings
            </Link>
          }
        />
        <div className="flex flex-col gap-6">{children}</div>
      </section>
    </div>
  );
}
