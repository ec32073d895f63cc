// The questions the settings dialogs ask with Yes, No and Cancel: one small
// interface, a message box on the GUI thread, and whatever a test answers.
#pragma once

#include <string>

namespace nw {

enum class ChoiceAnswer { Yes, No, Cancel };

class ChoicePrompt {
public:
    virtual ~ChoicePrompt() = default;
    virtual ChoiceAnswer Ask(const std::string &text, const std::string &caption) = 0;
};

// A message box with Yes, No and Cancel and the information icon.
class MessageBoxChoicePrompt : public ChoicePrompt {
public:
    ChoiceAnswer Ask(const std::string &text, const std::string &caption) override;
};

}  // namespace nw
