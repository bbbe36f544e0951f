/*
 * Keeps labels in script order and finds them by name through maps of indexes, which stay good
 * when the vector grows; a pointer handed out does not survive a later add. Two small builders for
 * findings follow.
 */
#include "tools/check/facts.h"

#include "text/ascii.h"

void LabelTable::add(const LabelLine& label)
{
    if (first(label.name) == nullptr)
        firstNamed[label.name] = labels.size();
    labels.push_back(label);
}

const LabelLine* LabelTable::first(const std::string& name) const
{
    auto found = firstNamed.find(name);
    return found == firstNamed.end() ? nullptr : &labels[found->second];
}

// If the first label of a name did not fit, no later one did, so checking the first is enough.
const LabelLine* LabelTable::gotoTarget(const std::string& name) const
{
    const LabelLine* label = first(name);
    return label != nullptr && kept(*label) ? label : nullptr;
}

const LabelLine* LabelTable::keptInAnyCase(const std::string& name) const
{
    // Built once, so ask only after the labels are all added. Walking backwards lets the earliest
    // of several equal names overwrite the later ones.
    if (keptLowerCase.empty()) {
        for (std::size_t k = labels.size(); k-- > 0;) {
            if (kept(labels[k]))
                keptLowerCase[asciiLowerCase(labels[k].name)] = k;
        }
    }
    auto found = keptLowerCase.find(asciiLowerCase(name));
    return found == keptLowerCase.end() ? nullptr : &labels[found->second];
}

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

Finding finding(Severity severity, const char* code, const std::string& message, const Span& span)
{
    Finding found;
    found.line = span.line;
    found.severity = severity;
    found.message = message;
    found.code = code;
    found.span = span;
    return found;
}
