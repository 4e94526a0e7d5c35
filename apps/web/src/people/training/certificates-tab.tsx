// The certificates people hold: every one newest first, or the current ones that expire
// within two months, soonest first; each with where it stands on today; recording one by
// hand with its file, and archiving one that no longer counts.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Badge, Button, ConfirmDialog, ToggleGroup, useMethodsAllowed } from "@/kit";
import { db } from "@/engine/client";
import { toldWrite } from "../told-write";
import { ListCard } from "../list-card";
import { usePeopleFormat, type PeopleFormat } from "../people-format";
import { CertificateDialog } from "./certificate-dialog";
import { certificatesQuery } from "./training-reads";
import { certificateState, expiringBy, type CertificateState } from "./training-rules";
import type { TrainingCertificate } from "./training-types";
import { TRAINING_WORDS as W } from "./training-words";

const STATE_BADGE: Record<CertificateState, "success" | "warning" | "destructive" | "secondary"> = { current: "success", expiring: "warning", expired: "destructive", superseded: "secondary", archived: "secondary" };

/** The expiry as a sentence: when it expires or expired, or that it does not. */
export function expiryText(certificate: Pick<TrainingCertificate, "expiresOn">, format: PeopleFormat) {
  if (!certificate.expiresOn) return W.neverExpires;
  return certificate.expiresOn < format.today ? W.expired(format.day(certificate.expiresOn)) : W.expires(format.day(certificate.expiresOn));
}

export function CertificateLine({ certificate, format, name }: { certificate: TrainingCertificate; format: PeopleFormat; name?: boolean }) {
  const state = certificateState(certificate, format.today);
  return (
    <>
      <span className="flex min-w-0 flex-col">
        <span className="font-medium">{name ? `${certificate.title} · ${certificate.employeeName}` : certificate.title}</span>
        <span className="text-muted-foreground">{[W.issued(format.day(certificate.issuedOn)), expiryText(certificate, format)].join(" · ")}</span>
      </span>
      <Badge variant={STATE_BADGE[state]}>{W.state[state]}</Badge>
    </>
  );
}

export function CertificatesTab() {
  const format = usePeopleFormat();
  const [expiring, setExpiring] = useState(false);
  const certificates = useQuery(certificatesQuery(expiring ? expiringBy(format.today) : null));
  const canSave = useMethodsAllowed("saveTrainingCertificate");
  const canArchive = useMethodsAllowed("archiveTrainingCertificate");
  const [editing, setEditing] = useState<TrainingCertificate | "new" | null>(null);
  const [archiving, setArchiving] = useState<TrainingCertificate | null>(null);
  const archive = (certificate: TrainingCertificate) => toldWrite(() => db.archiveTrainingCertificate({ id: certificate.id, note: "" }), W.certificateArchived);
  return (
    <ListCard
      title={W.certificates}
      read={certificates}
      loadFailed={W.loadFailed}
      empty={expiring ? { title: W.noneExpiring } : { title: W.noCertificates, description: W.noCertificatesHint }}
      add={canSave ? { label: W.recordCertificate, onClick: () => setEditing("new") } : undefined}
      above={
        <ToggleGroup
          aria-label={W.showing}
          variant="segmented"
          size="sm"
          className="self-start"
          value={[expiring ? "expiring" : "all"]}
          onValueChange={([next]) => next && setExpiring(next === "expiring")}
          items={[
            { value: "all", label: W.allCertificates },
            { value: "expiring", label: W.expiringWithin },
          ]}
        />
      }
      rows={(rows) =>
        rows.map((certificate) => (
          <li key={certificate.id} aria-label={`${certificate.title} · ${certificate.employeeName}`} className="flex flex-wrap items-center justify-between gap-2 py-2 text-sm">
            <CertificateLine certificate={certificate} format={format} name />
            {!certificate.archived && (canSave || canArchive) && (
              <span className="flex gap-1 sm:ml-auto">
                {canSave && (
                  <Button size="xs" variant="ghost" onClick={() => setEditing(certificate)}>
                    {W.edit}
                  </Button>
                )}
                {canArchive && (
                  <Button size="xs" variant="ghost" onClick={() => setArchiving(certificate)}>
                    {W.archive}
                  </Button>
                )}
              </span>
            )}
          </li>
        ))
      }
    >
      {editing && <CertificateDialog certificate={editing === "new" ? undefined : editing} format={format} onClose={() => setEditing(null)} />}
      <ConfirmDialog
        open={archiving !== null}
        onOpenChange={(open) => !open && setArchiving(null)}
        title={archiving ? W.archiveTitle(archiving.title, archiving.employeeName) : ""}
        description={W.archiveText}
        confirmLabel={W.archive}
        destructive
        onConfirm={() => (archiving ? archive(archiving) : undefined)}
      />
    </ListCard>
  );
}
