// Until this page lands, its route shows its title.
export { PlaceholderScreen as DevelopersPage } from "@/app/placeholder-screen";
