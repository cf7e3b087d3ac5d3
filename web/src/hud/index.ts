// The HUD as the scene wires it: its look, its operations and the developer ribbon.

import './hud.css';

export * from './hud';
export * from './devRibbon';
export { AD_PORT, AdEaterClient, parseAdMessage } from './adEater';
export { fmtDuration, hotkeyPretty, HOTKEY_SYMBOLS } from './format';
export { RUN_KEY, createRunTime, type RunTime } from './run';
export { visibilityFor } from './visibility';
