// The prompter of the running program: message boxes and the common dialogs of the toolkit.
#pragma once
#include "ui/common/prompt.h"

class QtPrompter : public Prompter {
public:
    PromptAnswer ask(const PromptRequest& request) override;
};
