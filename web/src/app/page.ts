// The shipped page's entry: index.html loads this, and it starts the game.
import { init } from './game';

init().catch((err: unknown) => console.error('scene start failed', err));
