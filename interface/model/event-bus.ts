// A typed event bus: any number of listeners per event, called in the order they were added.
// A throwing listener is logged and the rest still run, so one broken view cannot stop the
// model's operation or the other views.

export type Listener<P> = (payload: P) => void;

/** The payload argument of an event: none for `void` events. */
export type PayloadArgs<P> = [P] extends [void] ? [] : [P];

export interface EventBus<Events> {
  /** Adds a listener; the returned function removes exactly this registration. */
  on<K extends keyof Events>(event: K, listener: Listener<Events[K]>): () => void;
  /** Calls the listeners registered at the moment of the call. */
  emit<K extends keyof Events>(event: K, ...payload: PayloadArgs<Events[K]>): void;
}

export function createEventBus<Events>(): EventBus<Events> {
  const listeners = new Map<keyof Events, Listener<never>[]>();
  return {
    on(event, listener) {
      const list = listeners.get(event) ?? [];
      const entry = (payload: never) => (listener as Listener<unknown>)(payload);
      list.push(entry);
      listeners.set(event, list);
      return () => {
        const current = listeners.get(event);
        const index = current?.indexOf(entry) ?? -1;
        if (current && index >= 0) current.splice(index, 1);
      };
    },
    emit(event, ...payload) {
      // a copy: listeners added or removed while this event runs take effect from the next one
      for (const listener of [...(listeners.get(event) ?? [])]) {
        try {
          (listener as Listener<unknown>)(payload[0]);
        } catch (error) {
          console.warn(`Listener of ${String(event)} failed:`, error);
        }
      }
    },
  };
}
