// A small typed event source: a part announces what happened, and whoever
// builds the page decides who listens.

export class Emitter<E extends Record<string, unknown>> {
  private readonly subs = new Map<keyof E, Set<(detail: never) => void>>();

  on<K extends keyof E>(type: K, fn: (detail: E[K]) => void): () => void {
    let set = this.subs.get(type);
    if (!set) this.subs.set(type, (set = new Set()));
    set.add(fn as (detail: never) => void);
    return () => void set.delete(fn as (detail: never) => void);
  }

  emit<K extends keyof E>(type: K, detail: E[K]): void {
    for (const fn of [...(this.subs.get(type) ?? [])]) (fn as (d: E[K]) => void)(detail);
  }
}
