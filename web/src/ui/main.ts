// The menu layer's entry: mounts onto #ui over the scene. The menu itself
// replaces the empty root when it arrives.

import { createApp, h } from 'vue';

const root = document.getElementById('ui');
if (root) createApp({ render: () => h('div', { class: 'cm-root' }) }).mount(root);
