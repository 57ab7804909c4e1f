// The state file through the host's own scheme: the text travels as a plain request or response
// body instead of inside the bridge's JSON envelope, which for a large session (a text of a hundred
// million characters) cost seconds each way. Only a page served on the host's scheme has the
// route; any other page (a browser, a stand-in bridge in tests) goes through the files service.
import { isHostRuntime } from '../shell/host';

export const STATE_FILE_ROUTE = '/state-file';

const NOT_THE_HOST_SCHEME = new Set(['http:', 'https:', 'file:', 'about:', 'blob:', 'data:']);

export function stateFileAddress(path: string): string {
  return `${STATE_FILE_ROUTE}?path=${encodeURIComponent(path)}`;
}

export function stateRouteAvailable(): boolean {
  const protocol = globalThis.location?.protocol ?? '';
  return isHostRuntime() && protocol !== '' && !NOT_THE_HOST_SCHEME.has(protocol);
}

async function failureText(response: Response): Promise<string> {
  return (await response.text().catch(() => '')) || `HTTP ${response.status}`;
}

/** Replaces the file whole with `text` (UTF-8); throws the host's reason. */
export async function writeStateText(path: string, text: string): Promise<void> {
  const response = await fetch(stateFileAddress(path), {
    method: 'POST',
    body: text,
    headers: { 'Content-Type': 'text/plain; charset=utf-8' },
  });
  if (!response.ok) throw new Error(await failureText(response));
}

/** The file's text, or null when there is no such file; throws the host's reason otherwise. */
export async function readStateText(path: string): Promise<string | null> {
  const response = await fetch(stateFileAddress(path));
  if (response.status === 404) return null;
  if (!response.ok) throw new Error(await failureText(response));
  return response.text();
}
