// open: registers a file under a slot number 1 to 9 for slot writes.
#include <string>

#include "engine/statements.h"
#include "engine/syntax.h"
#include "platform/platform.h"

namespace {

bool sameSlotAndPath(const customfile& entry, int32_t slot, const std::string& path)
{
    return entry.numhandle == slot && path == entry.filename.c_str();
}

bool alreadyRegistered(const Helper& helper, int32_t slot, const std::string& path)
{
    for (int32_t k = 0; k < helper.files; ++k) {
        if (sameSlotAndPath(helper.customfiles[k], slot, path))
            return true;
    }
    return false;
}

void reportOpened(Helper& helper, const std::string& path)
{
    helper.console.print("Open operation successful:\t" + path + "\n");
}

}  // namespace

void openStatement(Helper& helper)
{
    Console& console = helper.console;
    int32_t slot = helper.fields.number;
    const std::string& argument = helper.fields.argument;
    if (!isFileSlot(slot)) {
        console.print("Open operation returned failure, handle must be within 1 and 9.\n");
        return;
    }
    if (!isOpenMode(argument)) {
        console.print("Open operation returned failure, illegal open mode.\n");
        return;
    }
    std::string path = openPath(argument);
    // Every pass runs the script's open lines again; once the table is full,
    // reopening a file it already holds is still what the script means.
    bool full = helper.files == MAXFILES;
    if (full && !alreadyRegistered(helper, slot, path)) {
        console.print("Open operation returned failure, no free file slot.\n");
        return;
    }
    platform::WriteMode mode = opensToAdd(argument) ? platform::WriteMode::Add : platform::WriteMode::Empty;
    platform::Opened opened = helper.disk->openScriptFile(path, mode);
    if (opened.file == nullptr) {
        std::string why = opened.refusal.empty() ? "" : ": " + opened.refusal;
        console.print("Open operation returned failure, unable to open " + path + why + ".\n");
        return;
    }
    if (full) {
        opened.file->close();
    } else {
        customfile& entry = helper.customfiles[helper.files++];
        entry.numhandle = slot;
        entry.filename = path.c_str();
        // Held to the end, where q's exit status counts it; slot writes open the file by path.
        entry.handle = std::move(opened.file);
    }
    reportOpened(helper, path);
}

int closeAllFiles(Helper& helper)
{
    int closed = 0;
    auto close = [&closed](std::FILE*& file) {
        if (file != nullptr && std::fclose(file) == 0)
            ++closed;
        file = nullptr;
    };
    std::FILE* log = helper.log.file();
    std::FILE* script = helper.script.file();
    close(log);
    close(script);
    for (int32_t k = 0; k < helper.files; ++k) {
        std::unique_ptr<platform::OpenFile>& handle = helper.customfiles[k].handle;
        if (handle != nullptr && handle->close())
            ++closed;
        handle.reset();
    }
    return closed;
}
