// The identity provider of single sign-on: its kind and protocol, what to
// paste into it, and what to copy from it. The client secret, certificate and
// metadata typed here are sent once and then cleared; none is kept or logged.
import { useState } from "react";
import { useConfirm } from "@/kit/overlays/confirm";
import { Select } from "@/kit/pickers/select";
import { ToggleGroup } from "@/kit/pickers/toggle-group";
import { Button } from "@/kit/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/kit/ui/card";
import { FieldLabel, Textarea } from "@/kit/ui/controls";
import { CopyField } from "@/kit/ui/copy-field";
import { InputRow } from "@/signin/parts";
import {
  FIELD_MAX,
  PROTOCOL_LABELS,
  PROVIDER_KINDS,
  isHttpsUrl,
  protocolFor,
  type Protocol,
  type ProviderKind,
  type ProviderOverview,
} from "./security-rules";
import { providerGuide } from "./sso-guides";
import { FieldError } from "@/kit/form/layout";

type SamlSource = "metadata-url" | "metadata-xml" | "manual";

export function ProviderCard({
  overview,
  save,
  remove,
}: {
  overview: ProviderOverview;
  save: (record: Record<string, unknown>, success: string) => Promise<boolean>;
  remove: () => Promise<void>;
}) {
  const confirm = useConfirm();
  const [kind, setKind] = useState<ProviderKind>(overview.kind ?? "entra");
  const [protocol, setProtocol] = useState<Protocol>(overview.protocol ?? PROVIDER_KINDS[overview.kind ?? "entra"].protocols[0]!);
  const [issuer, setIssuer] = useState(overview.issuer);
  const [clientId, setClientId] = useState(overview.clientId);
  const [secret, setSecret] = useState("");
  // A saved provider entered by hand shows its fields again (the certificate empty).
  const [source, setSource] = useState<SamlSource>(overview.connected && !overview.usesMetadata && overview.entryPoint ? "manual" : "metadata-url");
  const [metadataUrl, setMetadataUrl] = useState("");
  const [metadataXml, setMetadataXml] = useState("");
  const [entryPoint, setEntryPoint] = useState(overview.entryPoint);
  const [idpEntityId, setIdpEntityId] = useState(overview.idpEntityId);
  const [certificate, setCertificate] = useState("");
  const [errors, setErrors] = useState<Record<string, string>>({});
  const label = PROVIDER_KINDS[kind].label;

  const check = (): Record<string, string> => {
    const found: Record<string, string> = {};
    if (protocol === "oidc") {
      if (!isHttpsUrl(issuer)) found.issuer = "Starts with https://. Copy it exactly.";
      if (clientId.trim() === "") found.clientId = "Enter the client ID.";
      if (secret.trim() === "" && !overview.hasClientSecret) found.secret = "Enter the client secret.";
    } else if (source === "metadata-url") {
      if (!isHttpsUrl(metadataUrl)) found.metadataUrl = "Starts with https://. Copy it exactly.";
    } else if (source === "metadata-xml") {
      if (!metadataXml.includes("EntityDescriptor")) found.metadataXml = "Paste the whole metadata file.";
    } else {
      if (!isHttpsUrl(entryPoint)) found.entryPoint = "Starts with https://. Copy it exactly.";
      if (idpEntityId.trim() === "") found.idpEntityId = "Enter the identity provider's entity ID.";
      if (!certificate.includes("BEGIN CERTIFICATE")) found.certificate = "Paste the whole certificate, including the BEGIN and END lines.";
    }
    return found;
  };

  const submit = async () => {
    const found = check();
    setErrors(found);
    if (Object.keys(found).length > 0) return;
    const record =
      protocol === "oidc"
        ? { protocol, kind, oidc: { issuer: issuer.trim(), clientId: clientId.trim(), ...(secret.trim() ? { clientSecret: secret.trim() } : {}) } }
        : {
            protocol,
            kind,
            saml:
              source === "metadata-url"
                ? { source, metadataUrl: metadataUrl.trim() }
                : source === "metadata-xml"
                  ? { source, metadataXml }
                  : { source, entryPoint: entryPoint.trim(), idpEntityId: idpEntityId.trim(), certificate },
          };
    if (await save(record, "Identity provider saved. Test sign-in next.")) {
      setSecret("");
      setCertificate("");
      setMetadataXml("");
    }
  };

  const askRemove = async () => {
    const sure = await confirm.ask({
      title: "Remove the identity provider?",
      description: "Nobody can sign in with their company account until you connect one again. Everyone can use their usual sign-in.",
      confirmLabel: "Remove",
      destructive: true,
    });
    if (sure) await remove();
  };

  const field = (name: string, text: string, value: string, set: (value: string) => void, hint?: string, type = "text") => (
    <InputRow label={text} value={value} onChange={set} maxLength={FIELD_MAX} error={errors[name]} hint={hint} type={type} autoComplete="off" />
  );

  return (
    <Card>
      <CardHeader>
        <CardTitle>Identity provider</CardTitle>
        <CardDescription>
          {overview.connected && overview.kind && overview.protocol
            ? `Connected: ${PROVIDER_KINDS[overview.kind].label}, ${PROTOCOL_LABELS[overview.protocol]}`
            : "Where your team's company accounts live."}
        </CardDescription>
      </CardHeader>
      <CardContent className="grid gap-4">
        <div className="grid gap-1.5">
          <FieldLabel id="sso-kind">Identity provider</FieldLabel>
          <Select
            aria-labelledby="sso-kind"
            items={Object.entries(PROVIDER_KINDS).map(([value, each]) => ({ value, label: each.label }))}
            value={kind}
            onValueChange={(value) => {
              const next = value as ProviderKind;
              setKind(next);
              setProtocol(protocolFor(next, protocol));
            }}
          />
        </div>
        {PROVIDER_KINDS[kind].protocols.length > 1 && (
          <div className="grid gap-1.5">
            <FieldLabel id="sso-protocol">How it connects</FieldLabel>
            <ToggleGroup
              aria-labelledby="sso-protocol"
              variant="segmented"
              items={PROVIDER_KINDS[kind].protocols.map((value) => ({ value, label: PROTOCOL_LABELS[value] }))}
              value={[protocol]}
              onValueChange={(value) => value[0] && setProtocol(value[0] as Protocol)}
            />
          </div>
        )}
        <ol className="list-decimal pl-5 text-sm text-muted-foreground">
          {providerGuide(kind, protocol).map((line) => (
            <li key={line}>{line}</li>
          ))}
        </ol>
        <div className="grid gap-2">
          <p className="text-sm font-medium">Paste these into {label}</p>
          {protocol === "oidc" ? (
            <CopyField label="Redirect URI" value={overview.values.redirectUrl ?? ""} />
          ) : (
            <>
              <CopyField label="Identifier (Entity ID)" value={overview.values.entityId ?? ""} />
              <CopyField label="Reply URL (Assertion Consumer Service URL)" value={overview.values.acsUrl ?? ""} />
              <CopyField label="Sign-on URL" value={overview.values.signInUrl ?? ""} />
              <CopyField label="Service provider metadata URL" value={overview.values.metadataUrl ?? ""} />
            </>
          )}
        </div>
        <div className="grid gap-3">
          <p className="text-sm font-medium">Copy these from {label}</p>
          {protocol === "oidc" ? (
            <>
              {field("issuer", "Issuer URL", issuer, setIssuer, "Starts with https://. Copy it exactly.")}
              {field("clientId", "Client ID (Application ID)", clientId, setClientId)}
              {field("secret", "Client secret", secret, setSecret, overview.hasClientSecret ? "Saved. Leave empty to keep it." : undefined, "password")}
            </>
          ) : (
            <>
              <ToggleGroup
                aria-label="Identity provider details"
                variant="segmented"
                items={[
                  { value: "metadata-url", label: "Metadata URL" },
                  { value: "metadata-xml", label: "Paste metadata" },
                  { value: "manual", label: "Enter by hand" },
                ]}
                value={[source]}
                onValueChange={(value) => value[0] && setSource(value[0] as SamlSource)}
              />
              {source === "metadata-url" && field("metadataUrl", "Federation metadata URL", metadataUrl, setMetadataUrl)}
              {source === "metadata-xml" && (
                <div className="grid gap-1.5">
                  <FieldLabel htmlFor="sso-xml">Metadata XML</FieldLabel>
                  <Textarea id="sso-xml" value={metadataXml} maxLength={FIELD_MAX} onChange={(event) => setMetadataXml(event.target.value)} />
                  {errors.metadataXml && <FieldError messages={[errors.metadataXml]} />}
                </div>
              )}
              {source === "manual" && (
                <>
                  {field("entryPoint", "Sign-in URL (SSO URL)", entryPoint, setEntryPoint)}
                  {field("idpEntityId", "Identity provider entity ID (Issuer)", idpEntityId, setIdpEntityId)}
                  <div className="grid gap-1.5">
                    <FieldLabel htmlFor="sso-cert">Signing certificate</FieldLabel>
                    <Textarea id="sso-cert" value={certificate} maxLength={FIELD_MAX} onChange={(event) => setCertificate(event.target.value)} />
                    {errors.certificate && <FieldError messages={[errors.certificate]} />}
                  </div>
                </>
              )}
            </>
          )}
        </div>
        <div className="flex flex-wrap gap-2">
          <Button onClick={() => void submit()}>Save identity provider</Button>
          {overview.connected && (
            <Button variant="ghost" onClick={() => void askRemove()}>
              Remove identity provider
            </Button>
          )}
        </div>
      </CardContent>
      {confirm.element}
    </Card>
  );
}
