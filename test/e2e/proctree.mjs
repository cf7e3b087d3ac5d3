// The program's whole process tree as /proc shows it: CPU ticks, memory (PSS)
// and each process's role (host, web processes, network process).
import { readFileSync, readdirSync } from 'node:fs';

export const CLK_TCK = 100;

function procStat(pid) {
  try {
    const s = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const rest = s.slice(s.lastIndexOf(')') + 2).split(' ');
    const comm = s.slice(s.indexOf('(') + 1, s.lastIndexOf(')'));
    return { pid, comm, ppid: Number(rest[1]), ticks: Number(rest[11]) + Number(rest[12]), start: Number(rest[19]) };
  } catch {
    return null;
  }
}

export function tree(root) {
  const all = readdirSync('/proc').filter((d) => /^\d+$/.test(d)).map(Number).map(procStat).filter(Boolean);
  const out = [];
  const walk = (pid) => {
    for (const p of all) if (p.ppid === pid) { out.push(p); walk(p.pid); }
  };
  const self = all.find((p) => p.pid === root);
  if (self) out.push(self);
  walk(root);
  return out;
}

function rollupKb(pid, fields) {
  try {
    const text = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    return fields.reduce((sum, f) => sum + Number(new RegExp(`^${f}:\\s+(\\d+) kB`, 'm').exec(text)?.[1] ?? 0), 0);
  } catch {
    return 0;
  }
}

/** Proportional set size: shared pages split among every process that maps them. */
export const pssKb = (pid) => rollupKb(pid, ['Pss']);

/**
 * What this process allocated (heaps, stacks, buffers), without the files it
 * maps. PSS and even private memory move when another program maps the same
 * libraries or unmaps them (a library's pages become private when the last
 * other user ends), so a long run's trend is read from this.
 */
export const anonymousKb = (pid) => rollupKb(pid, ['Anonymous']);

// Names the processes: the host, its web processes in the order they started
// (the home window's first), the network process.
export function roles(procs) {
  const web = procs.filter((p) => p.comm.startsWith('WebKitWebProces')).sort((a, b) => a.start - b.start);
  return procs.map((p) => {
    if (p.comm === 'brindlow' || p.comm === 'brindlow-e2e') return { ...p, role: 'host' };
    if (p.comm.startsWith('WebKitNetwork')) return { ...p, role: 'network' };
    const i = web.indexOf(p);
    if (i >= 0) return { ...p, role: web.length === 1 ? 'web' : i === 0 ? 'web (home)' : `web ${i + 1}` };
    return { ...p, role: p.comm };
  });
}

/** The tree's PSS and anonymous memory in MB, in all and (anonymous) by role. */
export function memoryByRole(root) {
  const by = {};
  let pss = 0;
  let anon = 0;
  for (const p of roles(tree(root))) {
    const mb = anonymousKb(p.pid) / 1024;
    by[p.role] = (by[p.role] ?? 0) + mb;
    anon += mb;
    pss += pssKb(p.pid) / 1024;
  }
  return { pss, anon, by };
}
