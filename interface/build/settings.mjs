// Reads the build settings once for the document build and the unit-test config.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

export function loadBuildInfo(profile) {
  const settings = JSON.parse(readFileSync(path.join(repoRoot, 'config/settings.json'), 'utf8'));
  const profileSettings = settings.profiles[profile];
  if (!profileSettings) throw new Error(`unknown build profile "${profile}"`);
  const integrity = Object.fromEntries(settings.libraries.map((l) => [l.file, l.integrity]));
  return {
    product: settings.product,
    version: settings.version,
    appIdentifier: settings.appIdentifier,
    profile,
    libraries: integrity,
    settings: profileSettings,
  };
}

export function loadLibraries() {
  return JSON.parse(readFileSync(path.join(repoRoot, 'config/settings.json'), 'utf8')).libraries;
}
