#pragma once

namespace ui {

// Answers, in front of Qt's AT-SPI bridge, the few calls that the bridge itself gets wrong
// before any accessible interface sees them (see bridge_guard.cpp), and passes every other call
// on to it. The bridge comes up only once a client is on the bus, so this takes its place then,
// or at once if it is already there. Calling it again changes nothing. Built only for a Qt whose
// bridge needs the guard.
void GuardAtSpiBridge();

} // namespace ui
