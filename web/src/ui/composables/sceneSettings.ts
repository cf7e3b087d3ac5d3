// The Settings screen's side of the scene's settings: a view of the scene's
// record (read through its getter, again whenever it changes), the changes
// sent as `setting`, and the hide hotkey's capture with its refusal notice.

import { onBeforeUnmount, ref, watch } from 'vue';
import { isObject } from '../accountSave';
import type { SettingKey } from '../../companionBus';
import { settingsView } from '../../settings';
import type { MenuContext } from '../context';
import { createHotkeyCapture, refusalNotice } from '../hotkey';

export interface SceneSettingsDeps {
  ctx: Pick<MenuContext, 'bus' | 'settings' | 'wantKeys'>;
  /** The Settings screen is on screen: the only place a chord may be taken. */
  shown(): boolean;
}

export function useSceneSettings(d: SceneSettingsDeps) {
  const { ctx } = d;
  const view = ref(settingsView(ctx.settings()));
  const capturing = ref(false);
  /** Why a chord was refused, shown under the hotkey button until Settings is left. */
  const refused = ref<string | null>(null);

  function refresh(): void {
    view.value = settingsView(ctx.settings());
  }

  /** The scene takes (or clamps, or drops) the change; the view shows what it kept. */
  function set(key: SettingKey, value: number | string): void {
    ctx.bus.emit('setting', { key, value });
    refresh();
  }

  const capture = createHotkeyCapture(
    window,
    (accel) => {
      refused.value = null;
      if (d.shown()) set('hideHotkey', accel);
    },
    () => (capturing.value = false),
    (why) => (refused.value = why),
  );

  function startCapture(): void {
    if (!d.shown() || !capture.start()) return;
    capturing.value = true;
    refused.value = null;
  }

  /** `restore-setting`: the scene's record changed without the menu (another window, a refused hotkey). */
  function restored(detail: unknown): void {
    if (
      isObject(detail) &&
      detail.key === 'hideHotkey' &&
      typeof detail.refused === 'string' &&
      typeof detail.value === 'string'
    ) {
      refused.value = refusalNotice(detail.refused, detail.value);
    }
    refresh();
  }

  watch(capturing, (on) => ctx.wantKeys('capture', on));
  // Any other way off the Settings screen ends a capture too; a refusal
  // notice is said once, so it goes with the screen it was seen on.
  watch(d.shown, (shown) => {
    if (shown) return;
    capture.stop();
    refused.value = null;
  });
  const stopCapture = (): void => capture.stop();
  window.addEventListener('blur', stopCapture);
  onBeforeUnmount(() => {
    window.removeEventListener('blur', stopCapture);
    capture.stop();
  });

  return { view, capturing, refused, set, startCapture, stopCapture, restored };
}
