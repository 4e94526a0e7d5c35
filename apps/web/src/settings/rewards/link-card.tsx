// "Your link": the code, the link to copy or share on WhatsApp, its QR code on
// wide screens, and a printable QR card.
import { useState } from "react";
import { openLink } from "@/host/desktop";
import {
  Button,
  Card,
  CardContent,
  CardHeader,
  CardTitle,
  CopyField,
  PrintOnly,
  ResponsiveDialog,
  printDocument,
  useMinWidth,
} from "@/kit";
import { QrCode } from "@/kit/ui/qr-code";
import { whatsAppUrl } from "@/page/support";
import { referralLink, shareMessage } from "@/rewards-common/invite";

export const LINK_CARD_ID = "rewards-link";

function QrCard({ code, firstName, link }: { code: string; firstName: string; link: string }) {
  return (
    <div className="mx-auto flex w-64 flex-col items-center gap-3 rounded-xl border bg-white p-6 text-center text-stone-950">
      <p className="text-lg font-semibold">Scan to join</p>
      <QrCode value={link} label={`QR code for referral code ${code}`} className="w-full" />
      <p className="font-mono text-xl font-semibold tracking-wider">{code}</p>
      <p className="text-sm">{firstName}</p>
    </div>
  );
}

export function LinkCard({ code, track, firstName }: { code: string; track: string; firstName: string }) {
  const wide = useMinWidth(768);
  const [cardOpen, setCardOpen] = useState(false);
  const link = referralLink(code);
  return (
    <Card id={LINK_CARD_ID}>
      <CardHeader>
        <CardTitle>Your link</CardTitle>
      </CardHeader>
      <CardContent className="flex flex-wrap items-start gap-6">
        <div className="flex min-w-0 flex-1 flex-col gap-4">
          <div>
            <p className="text-sm text-muted-foreground">Code</p>
            <p className="font-mono text-3xl font-semibold tracking-wider">{code}</p>
          </div>
          <CopyField value={link} label="Link" copiedMessage="Link copied" />
          <div className="flex flex-wrap gap-2">
            <Button onClick={() => void openLink(whatsAppUrl(shareMessage(track, link)))}>Share on WhatsApp</Button>
            <Button variant="outline" onClick={() => setCardOpen(true)}>
              QR card
            </Button>
          </div>
        </div>
        {wide && <QrCode value={link} label={`QR code for referral code ${code}`} className="w-36 shrink-0" />}
      </CardContent>
      {cardOpen && (
        <ResponsiveDialog
          open
          onOpenChange={setCardOpen}
          title="QR card"
          footer={<Button onClick={() => printDocument(`${firstName} ${code}`)}>Print card</Button>}
        >
          <QrCard code={code} firstName={firstName} link={link} />
          <PrintOnly>
            <QrCard code={code} firstName={firstName} link={link} />
          </PrintOnly>
        </ResponsiveDialog>
      )}
    </Card>
  );
}
