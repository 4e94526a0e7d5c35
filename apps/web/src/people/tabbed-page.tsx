// A people screen of tabs under People: the way back, the title, a notice in place of the
// tabs while its feature is switched off, and the chosen tab's content.
import { Link } from "@tanstack/react-router";
import type { ReactNode } from "react";
import { cn, EmptyState, Tabs } from "@/kit";
import { useFrame } from "@/page/frame-context";
import { moduleOn } from "@/page/gate";
import { PageHeader } from "@/page/page-header";

export interface TabbedPageWords<T extends string> {
  title: string;
  intro: string;
  backToPeople: string;
  moduleOff: string;
  moduleOffHint: string;
  tabsLabel: string;
  tabs: Record<T, string>;
}

interface TabbedPageProps<T extends string> {
  /** The feature the screen belongs to. */
  module: string;
  words: TabbedPageWords<T>;
  tabs: readonly T[];
  tab: T;
  onTab: (tab: T) => void;
  /** The content of each tab; only the chosen one is made. */
  content: (tab: T) => ReactNode;
  className?: string;
}

export function TabbedPage<T extends string>({ module, words, tabs, tab, onTab, content, className = "max-w-6xl" }: TabbedPageProps<T>) {
  const frame = useFrame();
  const back = (
    <Link to="/people" className="underline-offset-2 hover:underline">
      {words.backToPeople}
    </Link>
  );
  const off = frame.modulesReady && !moduleOn(frame.gate, module);
  return (
    <section className={cn("mx-auto flex w-full flex-col gap-4", className)}>
      <PageHeader title={words.title} breadcrumb={back} description={off ? undefined : words.intro} />
      {off ? (
        <EmptyState bordered title={words.moduleOff} description={words.moduleOffHint} />
      ) : (
        <>
          <div className="overflow-x-auto">
            <Tabs
              listLabel={words.tabsLabel}
              selectedId={`${module}-tab-${tab}`}
              onSelect={(id) => onTab(id.slice(`${module}-tab-`.length) as T)}
              items={tabs.map((id) => ({ id: `${module}-tab-${id}`, label: <span className="whitespace-nowrap">{words.tabs[id]}</span> }))}
            />
          </div>
          {content(tab)}
        </>
      )}
    </section>
  );
}
