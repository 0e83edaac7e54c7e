// The memory a browser's pages take, as the page's test and benchmark measure
// it: the summed peak resident memory of the renderer processes (a page and
// its workers run in one) that descend from this process, from /proc.
import { readdirSync, readFileSync } from 'node:fs';

export function rendererPeakKiB(ancestor = process.pid) {
  let total = 0;
  const parents = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch { /* gone */ }
  }
  const descends = (pid) => {
    for (let at = pid; at > 1; at = parents.get(at) ?? 0) if (at === ancestor) return true;
    return false;
  };
  for (const pid of parents.keys()) {
    if (!descends(pid)) continue;
    try {
      if (!readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer')) continue;
      const peak = /VmHWM:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
      if (peak) total += Number(peak[1]);
    } catch { /* gone */ }
  }
  return total;
}
