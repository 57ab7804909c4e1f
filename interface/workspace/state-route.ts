// The state file through the host's own scheme: the text travels as a plain request or response
// body instead of inside the bridge's JSON envelope, which for a large session (a text of a hundred
// million characters) cost seconds each way. Only a page served on the host's scheme has the
// route; any other page (a browser, a stand-in bridge in tests) goes through the files service.
import { partText, type SnapshotPart } from '../model';
import { isHostRuntime } from '../shell/host';

export const STATE_FILE_ROUTE = '/state-file';

const NOT_THE_HOST_SCHEME = new Set(['http:', 'https:', 'file:', 'about:', 'blob:', 'data:']);

export function stateFileAddress(path: string, extra = ''): string {
  return `${STATE_FILE_ROUTE}?path=${encodeURIComponent(path)}${extra}`;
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

// ---- the working state in parts ----

// JSON text never holds a raw control character, so this byte separates the literals of a pieced
// write; a stray one would only make the host refuse the plan.
const SEPARATOR = '\u0001';

/**
 * Writes the state's text from its parts: a named part the host still holds (in `held`, from the
 * last write of this path) is not sent again. 'stale' when the host no longer holds one (nothing
 * was written), 'refused' when it took no pieced write; `held` is then empty, else the names of
 * this write. Throws the host's reason on a failed write.
 */
export async function writeStatePieces(path: string, parts: readonly SnapshotPart[], held: Set<string>): Promise<'written' | 'stale' | 'refused'> {
  const plan: string[] = [];
  const literals: string[] = [];
  const names: string[] = [];
  let plain: string[] = [];
  const flush = () => {
    if (plain.length === 0) return;
    plan.push('L');
    literals.push(plain.join(''));
    plain = [];
  };
  for (const part of parts) {
    if (typeof part === 'string') {
      plain.push(part);
      continue;
    }
    flush();
    names.push(part.key);
    if (held.has(part.key)) {
      plan.push(`R${part.key}`);
    } else {
      plan.push(`D${part.key}`);
      literals.push(part.text);
    }
  }
  flush();
  held.clear();
  const body = literals.length === 0 ? plan.join(' ') : plan.join(' ') + SEPARATOR + literals.join(SEPARATOR);
  const response = await fetch(stateFileAddress(path, '&form=pieces'), {
    method: 'POST',
    body,
    headers: { 'Content-Type': 'text/plain; charset=utf-8' },
  });
  if (response.status === 409) return 'stale';
  if (response.status === 400) return 'refused';
  if (!response.ok) throw new Error(await failureText(response));
  for (const name of names) held.add(name);
  return 'written';
}

/** The joined text of the parts, for a writer that takes it whole. */
export function joinedParts(parts: readonly SnapshotPart[]): string {
  return parts.map(partText).join('');
}

export type StateHead =
  | { kind: 'whole'; text: string }
  | { kind: 'split'; text: string; tracks: number; file: string };

/**
 * The state file's document with its tracks held back (their count and the token to fetch
 * them), or its whole text when nothing was held back; null when there is no such file. Throws
 * the host's reason otherwise (also for a file that is not JSON).
 */
export async function readStateHead(path: string): Promise<StateHead | null> {
  const response = await fetch(stateFileAddress(path, '&part=head'));
  if (response.status === 404) return null;
  if (!response.ok) throw new Error(await failureText(response));
  const text = await response.text();
  const tracks = Number(response.headers.get('X-Velmora-Tracks') ?? '0');
  const file = response.headers.get('X-Velmora-File') ?? '';
  return tracks > 0 && file !== '' ? { kind: 'split', text, tracks, file } : { kind: 'whole', text };
}

/**
 * The held-back track entries as JSON texts, parsed one at a time by `entry(i)`; null when the
 * file is no longer the one the head came from.
 */
export async function readStateTracks(path: string, file: string): Promise<{ count: number; entry(i: number): unknown } | null> {
  const response = await fetch(stateFileAddress(path, `&part=tracks&file=${encodeURIComponent(file)}`));
  if (response.status === 409) return null;
  if (!response.ok) throw new Error(await failureText(response));
  const bytes = new Uint8Array(await response.arrayBuffer());
  const line = bytes.indexOf(10);
  if (line < 0) throw new Error('no entry offsets');
  const decoder = new TextDecoder();
  const offsets = decoder.decode(bytes.subarray(0, line)).split(',').map(Number);
  if (offsets.length % 2 !== 0 || offsets.some((n) => !Number.isInteger(n) || n < 0 || line + 1 + n > bytes.length)) throw new Error('bad entry offsets');
  const base = line + 1;
  return {
    count: offsets.length / 2,
    entry: (i) => JSON.parse(decoder.decode(bytes.subarray(base + offsets[2 * i], base + offsets[2 * i + 1]))),
  };
}
