// Help & app info: the support chat and mail, checking the books, the accountant's
// tools, and the program's version.
import { Link } from "@tanstack/react-router";
import { APP_VERSION, PRODUCT_NAME, SUPPORT_EMAIL } from "@/base/constants";
import { supportChatLink, supportMailLink } from "@/page/support";
import { useFrame } from "@/page/frame-context";
import { buttonClass, Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/kit";
import { settingsArea } from "./areas";
import { SettingsFrame } from "./frame/settings-frame";

const VERIFY_PATH = "/accountant/verify";
const JOURNAL_PATH = "/accountant/journal";

function SupportCard() {
  const chat = supportChatLink("the app");
  const mail = supportMailLink("Help");
  return (
    <Card data-card="support">
      <CardHeader>
        <CardTitle>{chat ? "Chat with us on WhatsApp" : "Email us"}</CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col items-start gap-3 text-sm">
        {chat && (
          <a className={buttonClass("default", "sm")} href={chat} target="_blank" rel="noreferrer">
            Chat with us on WhatsApp
          </a>
        )}
        <p>
          {chat ? "Or email " : "Email "}
          <a className="underline underline-offset-2" href={mail}>
            {SUPPORT_EMAIL}
          </a>
        </p>
      </CardContent>
    </Card>
  );
}

function LinkCard({ title, description, path, label }: { title: string; description?: string; path: string; label: string }) {
  return (
    <Card>
      <CardHeader>
        <CardTitle>{title}</CardTitle>
        {description && <CardDescription>{description}</CardDescription>}
      </CardHeader>
      <CardContent>
        <Link to={path} className={buttonClass("outline", "sm")}>
          {label}
        </Link>
      </CardContent>
    </Card>
  );
}

export function HelpPage() {
  const frame = useFrame();
  const area = settingsArea("help");
  const offered = frame.shows;
  return (
    <SettingsFrame title={area.title} description={area.description}>
      <SupportCard />
      {offered(VERIFY_PATH) && (
        <LinkCard
          title="Check my books"
          description="Checks no entry was changed outside the app"
          path={VERIFY_PATH}
          label="Check my books"
        />
      )}
      {offered(JOURNAL_PATH) && <LinkCard title="Accountant tools" path={JOURNAL_PATH} label="Accountant tools" />}
      <p className="text-sm text-stone-500 dark:text-stone-400" data-slot="app-version">
        {PRODUCT_NAME} · {PRODUCT_NAME} {APP_VERSION}
      </p>
    </SettingsFrame>
  );
}
