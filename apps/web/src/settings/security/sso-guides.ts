// The numbered steps shown for each identity provider and way of connecting: what
// to do in that provider's own admin console. They name the fields of this page
// ("Redirect URI", "Federation metadata URL"…) so each step points at one of them.
import type { Protocol, ProviderKind } from "./security-rules";

const OTHER: Record<Protocol, string[]> = {
  oidc: [
    "In your provider's admin console, add a new web application for Tavoro.",
    "Paste the Redirect URI below into the application's sign-in settings.",
    "Copy the Issuer URL, the Client ID and a new client secret back here.",
    "Let the people who use Tavoro sign in to the application.",
  ],
  saml: [
    "In your provider's admin console, add a new SAML application for Tavoro.",
    "Paste the Identifier (Entity ID) and Reply URL below into the application.",
    "Give us the provider's metadata, or its sign-in URL, issuer and signing certificate.",
    "Let the people who use Tavoro sign in to the application.",
  ],
};

const GUIDES: Record<ProviderKind, Partial<Record<Protocol, string[]>>> = {
  entra: {
    oidc: [
      "In the Microsoft Entra admin center, open Applications › App registrations and choose New registration.",
      "Name it Tavoro, choose Web as the platform, paste the Redirect URI below and register it.",
      "On the app's Overview, copy the Application (client) ID into Client ID. The Issuer URL is https://login.microsoftonline.com/ followed by the Directory (tenant) ID and /v2.0.",
      "Under Certificates & secrets, make a new client secret and copy its Value (not its ID) into Client secret.",
    ],
    saml: [
      "In the Microsoft Entra admin center, open Applications › Enterprise applications, choose New application, then Create your own application.",
      "Open Single sign-on, choose SAML, and in Basic SAML Configuration paste the Identifier (Entity ID), Reply URL and Sign-on URL below.",
      "Under SAML Certificates, copy the App Federation Metadata Url into Federation metadata URL.",
      "Under Users and groups, add the people who should sign in to Tavoro.",
    ],
  },
  google: {
    saml: [
      "In the Google Admin console, open Apps › Web and mobile apps, then Add app › Add custom SAML app, and name it Tavoro.",
      "On Google Identity Provider details, download the metadata and paste it here, or copy the SSO URL, Entity ID and certificate to enter them by hand.",
      "On Service provider details, paste the Reply URL below as ACS URL and the Identifier as Entity ID; set Name ID format to EMAIL and Name ID to Primary email.",
      "Under User access, switch the app on for everyone, or for the groups who use Tavoro.",
    ],
  },
  okta: {
    oidc: [
      "In the Okta Admin Console, open Applications › Applications, choose Create App Integration, then OIDC - OpenID Connect and Web Application.",
      "Name it Tavoro and paste the Redirect URI below into Sign-in redirect URIs.",
      "Copy the Client ID and Client secret here. The Issuer URL is your Okta address, such as https://yourcompany.okta.com.",
      "Under Assignments, add the people or groups who should sign in to Tavoro.",
    ],
    saml: [
      "In the Okta Admin Console, open Applications › Applications, choose Create App Integration, then SAML 2.0, and name it Tavoro.",
      "Paste the Reply URL below as Single sign-on URL and the Identifier as Audience URI (SP Entity ID); set Name ID format to EmailAddress.",
      "On the app's Sign On tab, copy the Metadata URL into Federation metadata URL.",
      "Under Assignments, add the people or groups who should sign in to Tavoro.",
    ],
  },
  other: OTHER,
};

/** The steps for this provider and protocol; a provider without its own steps gets the general ones. */
export function providerGuide(kind: ProviderKind, protocol: Protocol): string[] {
  return GUIDES[kind][protocol] ?? OTHER[protocol];
}
