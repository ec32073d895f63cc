// The questions and messages the settings windows put to the user, behind
// one small interface so a test can answer them: message boxes, Yes/No and
// Yes/No/Cancel questions and the text prompt.
#pragma once

#include <optional>
#include <string>

#include "dialogs/dialog_message.h"

class QWidget;

namespace nw {

class DialogPrompts {
public:
    enum class Answer { Yes, No, Cancel };

    virtual ~DialogPrompts() = default;
    virtual void Message(QWidget *owner, const DialogMessage &message) = 0;
    virtual bool AskYesNo(QWidget *owner, const std::string &text, const std::string &caption) = 0;
    virtual Answer AskYesNoCancel(QWidget *owner, const std::string &text, const std::string &caption) = 0;
    // The text prompt: the typed text after OK, none after Cancel.
    virtual std::optional<std::string> AskText(QWidget *owner, const std::string &caption,
                                               const std::string &prompt, const std::string &initial,
                                               bool password, int maxLength) = 0;
};

// Message boxes and CInputBox.
class QtDialogPrompts : public DialogPrompts {
public:
    void Message(QWidget *owner, const DialogMessage &message) override;
    bool AskYesNo(QWidget *owner, const std::string &text, const std::string &caption) override;
    Answer AskYesNoCancel(QWidget *owner, const std::string &text, const std::string &caption) override;
    std::optional<std::string> AskText(QWidget *owner, const std::string &caption, const std::string &prompt,
                                       const std::string &initial, bool password, int maxLength) override;
};

// The Qt prompts unless another is given.
DialogPrompts &PromptsOr(DialogPrompts *given);

}  // namespace nw
