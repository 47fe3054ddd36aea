#pragma once

namespace ui {

// Hands each key to the screen reader before the window gets it, as Qt's AT-SPI bridge does, but
// waits for the screen reader's answer as long as the AT-SPI registry itself may, and delivers
// the keys in the order they came, each once its own answer is in. Qt's bridge waits 100 ms: a
// screen reader busy with the window's own news answers later, and Qt then logs a keyEventError
// and lets that key and all held after it through at once, whatever the answers that follow say.
// Takes effect once a client is on the bus; calling it again changes nothing.
void RelayKeysToAtSpi();

} // namespace ui
