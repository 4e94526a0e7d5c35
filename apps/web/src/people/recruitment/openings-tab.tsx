// The job openings, open ones first then waiting, draft and turned-down ones, then closed
// and filled; each with its status, places and how many are in its pipeline. Writing a
// new opening leads straight to it; an opening is opened from its row.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { useMethodsAllowed } from "@/kit";
import { ListCard } from "../list-card";
import { usePeopleFormat } from "../people-format";
import { OpeningDialog } from "./opening-dialog";
import { openingFacts, OpeningStatusBadge } from "./opening-status";
import { openingsQuery } from "./recruitment-reads";
import { RECRUITMENT_WORDS as W } from "./recruitment-words";

export function OpeningsTab({ onOpen }: { onOpen: (id: string) => void }) {
  const format = usePeopleFormat();
  const openings = useQuery(openingsQuery);
  const canSave = useMethodsAllowed("saveJobOpening");
  const [writing, setWriting] = useState(false);
  return (
    <ListCard
      title={W.openings}
      read={openings}
      loadFailed={W.loadFailed}
      empty={{ title: W.noOpenings, description: W.noOpeningsHint }}
      add={canSave ? { label: W.newOpening, onClick: () => setWriting(true) } : undefined}
      rows={(rows) =>
        rows.map((opening) => {
          const total = opening.pipeline.reduce((sum, stage) => sum + stage.count, 0);
          return (
            <li key={opening.id} aria-label={opening.input.title}>
              <button type="button" onClick={() => onOpen(opening.id)} className="flex w-full flex-wrap items-center justify-between gap-2 py-2 text-left text-sm hover:bg-accent/40 sm:px-2">
                <span className="flex min-w-0 flex-col">
                  <span className="font-medium">{opening.input.title}</span>
                  <span className="text-muted-foreground">{openingFacts(opening, format)}</span>
                </span>
                <span className="flex flex-wrap items-center gap-2 text-muted-foreground">
                  <span>{W.inPipeline(total)}</span>
                  <OpeningStatusBadge status={opening.status} />
                </span>
              </button>
            </li>
          );
        })
      }
    >
      {writing && <OpeningDialog format={format} onClose={() => setWriting(false)} onSaved={onOpen} />}
    </ListCard>
  );
}
