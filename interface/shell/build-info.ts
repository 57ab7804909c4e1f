// Build settings compiled into the bundle (config/settings.json, one profile).
export interface BuildInfo {
  product: string;
  version: string;
  appIdentifier: string;
  profile: string;
  /** SHA-384 integrity strings of the served web libraries, by file name. */
  libraries: Record<string, string>;
  /** Profile-specific settings (server addresses and the like). */
  settings: Record<string, unknown>;
}

declare const __VMD_BUILD__: BuildInfo;

export const BUILD: BuildInfo = __VMD_BUILD__;
