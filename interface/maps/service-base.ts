// Server base addresses from build settings. A base is scheme, host and port; whatever the setting
// leaves out is filled from the defaults, so "velmora.ru" becomes "http://velmora.ru:9222" for the
// live server while a deployment can still say "https://live.example.org".

export interface BaseDefaults {
  scheme: 'http' | 'https';
  /** Port used when the setting names none and its scheme is the default one. */
  port: number;
}

export const LIVE_BASE_DEFAULTS: BaseDefaults = { scheme: 'http', port: 9222 };
export const WEB_BASE_DEFAULTS: BaseDefaults = { scheme: 'https', port: 443 };

/**
 * Normalises a base address: adds the default scheme and port, drops a trailing slash, and gives
 * null for text that is no http(s) address. An explicit other scheme keeps its own default port.
 */
export function resolveServiceBase(setting: unknown, defaults: BaseDefaults): string | null {
  if (typeof setting !== 'string') return null;
  let text = setting.trim();
  if (!text) return null;
  const hasScheme = /^[a-z][a-z0-9+.-]*:\/\//i.test(text);
  if (!hasScheme) text = `${defaults.scheme}://${text}`;
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return null;
  }
  if (url.protocol !== 'http:' && url.protocol !== 'https:') return null;
  if (!url.hostname) return null;
  const scheme = url.protocol.slice(0, -1);
  // URL drops a port equal to the scheme's default, so an empty port means "none or default".
  const explicitPort = url.port || (hasPortInText(text) ? defaultPortOf(scheme) : '');
  const port = explicitPort || (scheme === defaults.scheme ? String(defaults.port) : '');
  const isDefaultForScheme = port === '' || port === defaultPortOf(scheme);
  const host = url.hostname.includes(':') && !url.hostname.startsWith('[') ? `[${url.hostname}]` : url.hostname;
  const path = url.pathname.replace(/\/+$/, '');
  return `${scheme}://${host}${isDefaultForScheme ? '' : `:${port}`}${path}`;
}

function defaultPortOf(scheme: string): string {
  return scheme === 'https' ? '443' : '80';
}

function hasPortInText(text: string): boolean {
  const authority = text.replace(/^[a-z][a-z0-9+.-]*:\/\//i, '').split(/[/?#]/)[0];
  return /:\d+$/.test(authority);
}
