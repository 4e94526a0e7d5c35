// Until this page lands, its route shows its title.
export { PlaceholderScreen as BackupsPage } from "@/app/placeholder-screen";
