// Until this page lands, its route shows its title.
export { PlaceholderScreen as SettingsIndexPage } from "@/app/placeholder-screen";
