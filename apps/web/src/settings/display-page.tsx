// Display: the theme of this device, the same control as the header's theme menu.
import { setTheme, THEME_LABELS, useTheme, type ThemeChoice } from "@/page/theme";
import { Card, CardContent, CardHeader, CardTitle, ToggleGroup } from "@/kit";
import { settingsArea } from "./areas";
import { SettingsFrame } from "./frame/settings-frame";

const CHOICES = (Object.keys(THEME_LABELS) as ThemeChoice[]).map((choice) => ({ value: choice, label: THEME_LABELS[choice] }));

export function DisplayPage() {
  const theme = useTheme();
  const area = settingsArea("display");
  return (
    <SettingsFrame title={area.title} description={area.description}>
      <Card>
        <CardHeader>
          <CardTitle id="theme-title">Theme</CardTitle>
        </CardHeader>
        <CardContent>
          <ToggleGroup
            variant="segmented"
            items={CHOICES}
            value={[theme]}
            onValueChange={([choice]) => {
              if (choice) setTheme(choice as ThemeChoice);
            }}
            aria-labelledby="theme-title"
          />
        </CardContent>
      </Card>
    </SettingsFrame>
  );
}
