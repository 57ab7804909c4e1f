// The offline maps folder: the working directory's "maps", created when missing. The working
// directory comes through the shell's hook (the workspace registers it; maps may not import it).
import { joinPath } from '../../shell/dialog-paths';
import { shellHooks } from '../../shell/hooks';
import { hostBridge } from '../../shell/host';

export async function ensureOfflineMapsDir(): Promise<string> {
  const files = hostBridge()?.files;
  if (typeof files?.mkdir !== 'function' || typeof files.exists !== 'function') throw new Error('Импорт карт доступен только в приложении');
  const workdir = shellHooks.workingDirectory();
  if (!workdir) throw new Error('Рабочая папка недоступна');
  const folder = joinPath(workdir, 'maps');
  if (!(await files.exists.call(files, folder))) await files.mkdir.call(files, folder, { recursive: true });
  return folder;
}
