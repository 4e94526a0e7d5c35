// Until this page lands, its route shows its title.
export { PlaceholderScreen as HelpPage } from "@/app/placeholder-screen";
