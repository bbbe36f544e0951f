// The console keyboard. keyboard_posix.cpp puts the terminal in raw mode
// and polls; keyboard_windows.cpp reads on a thread of its own.
#pragma once

namespace platform {

// The console keyboard: a test that never blocks, and reading one key press
// without echo. Standard input may also be a pipe or a file; after its end
// no key is ever waiting again.
class Keyboard {
public:
    Keyboard();
    ~Keyboard();
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    bool keyWaiting();
    // One character; only call when keyWaiting() said so.
    int readKey();

private:
    friend class FileWatch;  // an idle wait also wakes for a key
    struct State;
    State* state;
};

}  // namespace platform
