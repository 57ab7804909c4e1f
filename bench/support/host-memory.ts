// Resident memory of the running host (this build's binary) and its web process, in MiB.
import { readFileSync, readdirSync, readlinkSync, realpathSync } from 'node:fs';
import { hostBinary } from '../../e2e/host/harness';

export function hostMemory(): { host: number; web: number } {
  const binary = realpathSync(hostBinary);
  const rss = (pid: string) => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? 0) / 1024;
  const pids = readdirSync('/proc').filter((p) => /^\d+$/.test(p));
  let host = '';
  for (const pid of pids) {
    try {
      if (readlinkSync(`/proc/${pid}/exe`) === binary) host = pid;
    } catch {
      /* gone or not ours */
    }
  }
  let web = 0;
  for (const pid of pids) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const ppid = stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1];
      if (ppid === host && readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKitWebProces')) web = rss(pid);
    } catch {
      /* gone */
    }
  }
  return { host: host ? rss(host) : 0, web };
}
