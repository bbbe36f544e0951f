// What a pass does, told as it happens to whoever watches it: the
// playground marks the script's lines from it. The helper itself has no
// observer, and then nothing of this costs anything.
#pragma once

// Which way an if, else, endif or goto went.
enum class Way {
    Held,      // if: the condition held; the block runs
    ToElse,    // if: the block was read past up to its else, which runs
    ToEndif,   // if or else: read past up to its endif
    ToEnd,     // if or else: read past to the end of the script
    Closed,    // endif: closed a block
    NoBlock,   // endif: no block was open; nothing done
    Jumped,    // goto: to the line after its label
    NoLabel,   // goto: no such label; on with the next line
};

// Places are byte offsets in the script, where a piece of it begins.
class PassObserver {
public:
    virtual ~PassObserver() = default;
    // A pass begins: the command file has just been emptied.
    virtual void passBegins() = 0;
    // The piece that begins at this offset is handed to the dispatch.
    virtual void statement(long long at) = 0;
    // Which way the if, else, endif or goto just told of went, and where
    // the script reads on from.
    virtual void went(Way way, long long readsOnAt) = 0;
    // Asked after every statement: true ends the pass there, so a pass that
    // would never end (a goto loop) can be stopped.
    virtual bool endPass() = 0;
};
