// A shared GPX goes onto the map like an opened GPX file, but only when it holds something: a
// share that is not GPX is refused before anything is created.
import { parseGpx } from '../../formats';
import { FILE_FORMATS } from '../../files';
import { liveRequest } from '../live/client';
import { liveIdentity } from '../live/identity';
import type { LiveAttachmentApi } from '../messages/rules';

export const LIVE_SHARE_NOT_GPX = 'Вложение не является GPX-файлом: на карту ничего не добавлено';

export function liveShareApiBase(api: LiveAttachmentApi | string | undefined): string {
  return api === 'self-share' ? '/api/live2/self-share' : '/api/live2/group-share';
}

/** The share's GPX text, or null when it cannot be fetched. */
export async function liveFetchShareData(shareId: string, api: string | undefined): Promise<string | null> {
  const id = await liveIdentity();
  if (!id) return null;
  try {
    const answer = await liveRequest(`${liveShareApiBase(api)}/${encodeURIComponent(shareId)}/data`, { identity: id });
    return answer.ok ? answer.text : null;
  } catch (error) {
    console.warn('Share data:', error);
    return null;
  }
}

/** Imports the text under the file name; the refusal text when it holds no GPX data. */
export function liveImportGpxText(text: string, fileName: string): string | null {
  const parsed = parseGpx(text);
  if (parsed.waypoints.length + parsed.tracks.length + parsed.routes.length === 0) return LIVE_SHARE_NOT_GPX;
  FILE_FORMATS.gpx.apply(parsed, text, fileName, { path: fileName, format: 'gpx' });
  return null;
}

/** The installation id upper-cased, as device ids are compared. */
export function ownInstallationId(deviceId: string): string {
  return deviceId.trim().toUpperCase();
}

