// The step language of scenarios and of interactive use, one step a line:
//   set NAME VALUE            give a console variable a value (new names are created)
//   pulse                     the trigger: joyadvanced 0, then 1 once the helper has read the 0
//   wait NAME VALUE [MS]      until NAME has VALUE, at most MS milliseconds
//   expect NAME VALUE         NAME must have VALUE now
//   sleep MS                  let the game run for MS milliseconds
//   file PATH TEXT            when the run is over, PATH holds exactly TEXT
//   show                      print every console variable
//   help                      print this list
//   quit                      end
// Blank lines and lines whose first non-blank character is '#' are skipped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

enum class StepKind { Set, Pulse, Wait, Expect, Sleep, File, Show, Help, Quit };

struct Step {
    StepKind kind = StepKind::Quit;
    std::string name;   // a console variable; file: the path
    std::string text;   // file: the bytes the file must hold
    std::int32_t value = 0;
    int ms = -1;  // sleep: its length; wait: its limit, -1 for the default
};

enum class ParseStatus { Step, Nothing, Error };

// Parses one line. With Error, `error` says what is wrong.
ParseStatus parseStep(std::string_view line, Step& step, std::string& error);

// A step as written in its file, for reports that name it.
struct ScenarioStep {
    int lineNumber = 0;
    std::string text;  // the line, without leading and trailing blanks
    Step step;
};

// Parses a whole scenario. On the first bad line returns false with `error`
// naming it as "NAME:LINE: ...".
bool parseScenario(std::string_view content, const std::string& name,
                   std::vector<ScenarioStep>& steps, std::string& error);

// Bytes written in a step, with \r, \n, \t, \\ and \xHH for the bytes that
// cannot stand in a line as they are. False with `error` on a bad escape.
bool unescaped(std::string_view text, std::string& bytes, std::string& error);
// The other way, for messages: every byte that is not printable escaped.
std::string escaped(std::string_view bytes);

// Leading and trailing blanks, tabs and line-end characters removed.
std::string_view trimmed(std::string_view text);

extern const char* const stepHelp;

}  // namespace sim
