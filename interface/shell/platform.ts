// Platform labels from the browser's platform string and user agent (case-insensitive).

function navigatorStrings(): [string, string] {
  const nav = globalThis.navigator;
  return [nav?.platform ?? '', nav?.userAgent ?? ''];
}

export function isLinuxPlatform(platform?: string, userAgent?: string): boolean {
  const [p, ua] = platform === undefined && userAgent === undefined ? navigatorStrings() : [platform ?? '', userAgent ?? ''];
  return /linux/i.test(p) || /linux/i.test(ua);
}

export function getReadablePlatform(platform?: string, userAgent?: string): string {
  const [p, ua] = platform === undefined && userAgent === undefined ? navigatorStrings() : [platform ?? '', userAgent ?? ''];
  const both = `${p} ${ua}`.toLowerCase();
  const arm = /aarch64|arm64/.test(both);
  const x64 = /x86_64|x64|amd64|win64|wow64/.test(both);
  // "darwin" contains "win": Windows is recognised by the platform prefix or the word "windows".
  if (/^win/i.test(p) || /windows/.test(both)) return /wow64|win64|x64|amd64|x86_64/.test(ua.toLowerCase()) ? 'Windows x64' : 'Windows';
  if (both.includes('linux')) return arm ? 'Linux ARM64' : x64 ? 'Linux x64' : 'Linux';
  if (/mac/.test(both)) return arm ? 'macOS ARM64' : x64 ? 'macOS x64' : 'macOS';
  return p.trim() || 'Unknown';
}
