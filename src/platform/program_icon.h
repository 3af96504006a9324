#pragma once

class QIcon;

// The window icon of every window: our own, drawn as logo pixels, 16 to 256 pixels,
// the same pictures that tools/make_icons.py writes for the desktop.
QIcon program_icon();
