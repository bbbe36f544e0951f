// Arbitrary console log bytes: the scans that stop at the end of the log
// and read, over the bytes as they stand; then the game appends its listing
// lines and the waiting refresh runs over the whole. The doctor's survey
// reads the same bytes first.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/workspace.h"
#include "link/consolelog.h"
#include "link/read.h"
#include "link/variables.h"
#include "platform/platform.h"
#include "text/console.h"
#include "text/scan.h"
#include "tools/doctor/listings.h"
#include "tools/doctor/report.h"

namespace {

// A read takes its name from a word of a script line, so the first word of
// the input serves; the whole input is the log all the same.
std::string firstWord(const std::string& bytes)
{
    std::size_t end = 0;
    while (end < bytes.size() && end < 98 && bytes[end] != '\0' && !isScanSpace(bytes[end]))
        ++end;
    return bytes.substr(0, end);
}

void scanWithoutWaiting(VariableTable& variables, ConsoleLog& log)
{
    for (int n = 0; n <= VARIABLES; ++n)
        log.scan(*variables.variable(n), false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static fuzzing::Workspace workspace;
    const std::string bytes = fuzzing::bytesOf(data, size);
    fuzzing::writeFile(workspace.logPath(), bytes);

    std::FILE* file = platform::openShared(workspace.logPath().string(), "rb");
    if (file == nullptr)
        std::abort();
    ConsoleLog log(file, nullptr);
    VariableTable variables;
    variables.initialiseNames();
    std::string output;
    Console console(&output);
    const std::string name = firstWord(bytes);

    Report findings(console);
    checkListings(findings, file);
    scanWithoutWaiting(variables, log);
    Read(variables, log, console, 7, name.c_str());

    // The line feed ends whatever line the input left open, so the listing
    // lines begin lines of their own and the refresh finds them.
    fuzzing::appendFile(workspace.logPath(), "\n" + fuzzing::listingLines);
    refresh(variables, log);
    Read(variables, log, console, 100, name.c_str());

    std::fclose(file);
    return 0;
}
