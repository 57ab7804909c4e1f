// The maps folder: `<working directory>/maps`, made when missing. Shared with the area download.
import { joinPath } from '../../shell/dialog-paths';
import { shellHooks, startupHooks } from '../../shell/hooks';
import { hostBridge, type HostBridge } from '../../shell/host';

export const MAPS_SUBFOLDER = 'maps';
export const HOST_ONLY_MESSAGE = 'Импорт карт доступен только в приложении';
export const NO_WORKDIR_MESSAGE = 'Рабочая папка недоступна';

export type HostFiles = NonNullable<HostBridge['files']>;

/** The host's file services, or null outside the host. */
export function hostFiles(): HostFiles | null {
  const bridge = hostBridge();
  return typeof bridge?.invoke === 'function' && bridge.files ? bridge.files : null;
}

/** The maps folder of the prepared working directory, or null (outside the host, not prepared). */
export function offlineMapsDir(): string | null {
  const work = shellHooks.workingDirectory();
  return work ? joinPath(work, MAPS_SUBFOLDER) : null;
}

/** The maps folder path, created (with parents) when missing; throws the user's message otherwise. */
export async function ensureOfflineMapsDir(): Promise<string> {
  const files = hostFiles();
  if (!files?.mkdir) throw new Error(HOST_ONLY_MESSAGE);
  if (!shellHooks.workingDirectory()) await startupHooks.prepareWorkingDirectory?.();
  const folder = offlineMapsDir();
  if (!folder) throw new Error(NO_WORKDIR_MESSAGE);
  const exists = files.exists ? await files.exists.call(files, folder) : false;
  if (!exists) await files.mkdir.call(files, folder, { recursive: true });
  return folder;
}
