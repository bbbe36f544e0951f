// Browser side of the keyboard: a page has no terminal. The playground
// hands each key to the poll cycle itself, so this keyboard never has one
// waiting, and nothing here reads or waits.
#include "platform/keyboard.h"

namespace platform {

struct Keyboard::State {};

Keyboard::Keyboard() : state(nullptr) {}

Keyboard::~Keyboard() = default;

bool Keyboard::keyWaiting()
{
    return false;
}

int Keyboard::readKey()
{
    return -1;
}

}  // namespace platform
