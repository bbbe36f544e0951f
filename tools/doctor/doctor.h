// vostrel-doctor: finds out why the helper does nothing. It reads what the
// helper reads, exactly as the helper reads it, and says what it finds; it
// changes no file and sends nothing to the game.
#pragma once

// The whole program: returns the exit status.
int runDoctor(int argc, char** argv);
