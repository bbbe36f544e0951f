// Windows side of the keyboard: standard input read by a thread of its
// own, which hands over one key at a time and sets an event the idle wait
// sleeps on. keyboard_posix.cpp polls a raw-mode terminal instead.
#include "platform/keyboard_windows.h"

namespace platform {

// Standard input, a console, a pipe or a file, is read by a thread that
// blocks in the read and hands each key over one at a time. No call tells
// everywhere without blocking whether a key is waiting: Wine refuses
// PeekNamedPipe on a piped stdin, and its console for a terminal takes keys
// from the terminal only while a read waits for them.
// The thread and the Keyboard share this; the last one to let go frees it.
struct Channel {
    HANDLE input;  // the thread's own, closed when it ends
    bool console;
    // Set while a byte waits, so that an idle wait can sleep on it together
    // with the log's change notification.
    HANDLE arrived = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE taken = CONDITION_VARIABLE_INIT;   // the loop took the byte
    CONDITION_VARIABLE filled = CONDITION_VARIABLE_INIT;  // a byte or the end arrived
    bool full = false;     // a byte waits for the loop
    bool ended = false;    // end of input: nothing is ever waiting again
    bool closing = false;  // the Keyboard is gone: stop after this read
    unsigned char byte = 0;
    LONG users = 2;

    Channel(HANDLE input, bool console) : input(input), console(console) {}
    ~Channel()
    {
        if (arrived != nullptr)
            CloseHandle(arrived);
    }
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    void release()
    {
        if (InterlockedDecrement(&users) == 0)
            delete this;
    }
};

namespace {

// Returns false once the thread should stop.
bool handOver(Channel& channel, unsigned char byte)
{
    AcquireSRWLockExclusive(&channel.lock);
    channel.byte = byte;
    channel.full = true;
    if (channel.arrived != nullptr)
        SetEvent(channel.arrived);
    WakeAllConditionVariable(&channel.filled);
    while (channel.full && !channel.closing)
        SleepConditionVariableSRW(&channel.taken, &channel.lock, INFINITE, 0);
    bool goOn = !channel.closing;
    ReleaseSRWLockExclusive(&channel.lock);
    return goOn;
}

void markEnded(Channel& channel)
{
    AcquireSRWLockExclusive(&channel.lock);
    channel.ended = true;
    ReleaseSRWLockExclusive(&channel.lock);
    WakeAllConditionVariable(&channel.filled);
}

// A key press as the character it types, without echo. Key releases and
// keys that type nothing (arrows, shift) are passed over.
bool readConsoleKey(HANDLE input, unsigned char& key)
{
    for (;;) {
        INPUT_RECORD record;
        DWORD got = 0;
        if (!ReadConsoleInputA(input, &record, 1, &got) || got == 0)
            return false;
        const KEY_EVENT_RECORD& press = record.Event.KeyEvent;
        if (record.EventType == KEY_EVENT && press.bKeyDown && press.uChar.AsciiChar != 0) {
            key = static_cast<unsigned char>(press.uChar.AsciiChar);
            return true;
        }
    }
}

// A failed read (a broken pipe) ends the input just as a read of nothing
// (the end of a file) does.
bool readByte(HANDLE input, unsigned char& byte)
{
    DWORD got = 0;
    return ReadFile(input, &byte, 1, &got, nullptr) && got == 1;
}

DWORD WINAPI readInput(void* argument)
{
    Channel& channel = *static_cast<Channel*>(argument);
    for (;;) {
        unsigned char key = 0;
        bool read = channel.console ? readConsoleKey(channel.input, key) : readByte(channel.input, key);
        if (!read || !handOver(channel, key))
            break;
    }
    CloseHandle(channel.input);
    markEnded(channel);
    channel.release();
    return 0;
}

bool isConsole(HANDLE input)
{
    DWORD consoleMode = 0;
    return GetConsoleMode(input, &consoleMode) != 0;
}

}  // namespace

namespace {

// Keys that wait in standard input when the helper starts are waiting for
// its first cycle, as they are where the system can tell without a read:
// the first question gives the reading thread a moment to fetch one.
constexpr DWORD FIRSTKEYMS = 50;

void awaitFirstByte(Channel& channel)
{
    AcquireSRWLockExclusive(&channel.lock);
    if (!channel.full && !channel.ended)
        SleepConditionVariableSRW(&channel.filled, &channel.lock, FIRSTKEYMS, 0);
    ReleaseSRWLockExclusive(&channel.lock);
}

}  // namespace

Keyboard::Keyboard() : state(new State)
{
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input == nullptr || input == INVALID_HANDLE_VALUE)
        return;
    // The thread reads through a handle of its own, which stays valid
    // however standard input is closed or replaced meanwhile.
    HANDLE own = nullptr;
    HANDLE process = GetCurrentProcess();
    if (!DuplicateHandle(process, input, process, &own, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return;
    Channel* channel = new Channel(own, isConsole(own));
    HANDLE thread = CreateThread(nullptr, 0, readInput, channel, 0, nullptr);
    if (thread == nullptr) {
        CloseHandle(own);
        delete channel;
        return;
    }
    CloseHandle(thread);
    state->channel = channel;
}

Keyboard::~Keyboard()
{
    if (Channel* channel = state->channel) {
        AcquireSRWLockExclusive(&channel->lock);
        channel->closing = true;
        ReleaseSRWLockExclusive(&channel->lock);
        WakeAllConditionVariable(&channel->taken);
        channel->release();
    }
    delete state;
}

bool Keyboard::keyWaiting()
{
    Channel* channel = state->channel;
    if (channel == nullptr)
        return false;
    if (!state->asked) {
        state->asked = true;
        awaitFirstByte(*channel);
    }
    AcquireSRWLockShared(&channel->lock);
    bool full = channel->full;
    ReleaseSRWLockShared(&channel->lock);
    return full;
}

namespace {

int takeByte(Channel& channel)
{
    AcquireSRWLockExclusive(&channel.lock);
    int key = channel.full ? channel.byte : -1;
    channel.full = false;
    if (channel.arrived != nullptr)
        ResetEvent(channel.arrived);
    ReleaseSRWLockExclusive(&channel.lock);
    WakeAllConditionVariable(&channel.taken);
    return key;
}

}  // namespace

int Keyboard::readKey()
{
    if (!keyWaiting())
        return -1;
    return takeByte(*state->channel);
}

HANDLE keyEvent(Channel* channel)
{
    if (channel == nullptr)
        return nullptr;
    AcquireSRWLockShared(&channel->lock);
    bool live = channel->full || !channel->ended;
    ReleaseSRWLockShared(&channel->lock);
    return live ? channel->arrived : nullptr;
}

bool keyArrived(Channel* channel)
{
    if (channel == nullptr)
        return false;
    AcquireSRWLockShared(&channel->lock);
    bool full = channel->full;
    ReleaseSRWLockShared(&channel->lock);
    return full;
}

}  // namespace platform
