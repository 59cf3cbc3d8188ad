#pragma once
// dumbTerminal: whether the terminal cannot take control characters (TERM is exactly "dumb").
//
// Set by a static initialiser before the server starts; the progress spinner stays silent on a
// dumb terminal.
//
//   if (!dumbTerminal && isatty(fileno(out))) ...   // draw the spinner

// True exactly when the environment variable TERM exists and equals "dumb".
bool detectDumbTerminal();

extern bool dumbTerminal;
