// The display settings as the snapshot carries them. Their controls, defaults and reading rules
// belong to the settings window in the shell; the model only holds the record's shape.

export interface DisplaySettings {
  defaultRadius: number;
  colorWpt: string;
  colorTrack: string;
  colorRoute: string;
  colorRadiusFill: string;
  colorRadiusStroke: string;
  radiusOpacity: number;
  colorOsrm: string;
  colorSearch: string;
  iconSize: number;
  trackWidth: number;
  liveMarkerSize: number;
  liveLabelSize: number;
  theme: 'dark' | 'light';
}
