// The assistant's launchers a screen places beside what it shows: "Ask about
// this" for one record or with a question of the screen's own, and an icon
// button that asks about the whole page. Each is offered only while the
// book's assistant is on (its bar plugs the opener in).
import type { ReactNode } from "react";
import { Tip } from "@/kit/overlays/tooltip";
import { Button, type ButtonSize, type ButtonVariant } from "@/kit/ui/button";
import { useEntryPoint, type AssistantSubject } from "./entry-points";
import { NavIconView } from "./nav-icons";

export interface AskAboutThisProps {
  /** The question asked at once; without one, the box waits for the person's own. */
  prompt?: string;
  /** The record asked about, which the conversation's turns from here name. */
  about?: AssistantSubject;
  /** The record's name, which the box starts with when there is no prompt. */
  name?: string;
  label?: ReactNode;
  size?: ButtonSize;
  variant?: ButtonVariant;
}

/** The words the box starts with when the person asks about a record in their own words. */
export function subjectLead(about: AssistantSubject, name?: string): string {
  const kind = about.kind.replaceAll("_", " ");
  return name?.trim() ? `About this ${kind}, “${name.trim()}”: ` : `About this ${kind}: `;
}

export function AskAboutThis({ prompt, about, name, label = "Ask about this", size = "sm", variant = "outline" }: AskAboutThisProps) {
  const ask = useEntryPoint("askAssistant");
  if (!ask || (prompt === undefined && about === undefined)) return null;
  const open = () => (prompt === undefined ? ask(subjectLead(about!, name), false, about) : ask(prompt, true, about));
  return (
    <Button size={size} variant={variant} onClick={open}>
      <NavIconView icon="assistant" className="size-4" />
      {label}
    </Button>
  );
}

/** The page's own question to the assistant, behind an icon. */
export function AskAboutPage({ prompt }: { prompt: string }) {
  const ask = useEntryPoint("askAssistant");
  if (!ask) return null;
  return (
    <Tip content="Ask about this page">
      <Button size="icon-sm" variant="outline" aria-label="Ask about this page" onClick={() => ask(prompt, true)}>
        <NavIconView icon="assistant" className="size-4" />
      </Button>
    </Tip>
  );
}
