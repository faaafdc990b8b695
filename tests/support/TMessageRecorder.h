#pragma once

#include "core/dialogs/Dialogs.h"

#include <string>
#include <vector>

// Records every message shown while the object lives, in place of the message
// box; the previous handler is restored on destruction.
class TMessageRecorder {
public:
    TMessageRecorder();
    ~TMessageRecorder();
    TMessageRecorder(const TMessageRecorder&) = delete;
    TMessageRecorder& operator=(const TMessageRecorder&) = delete;

    const std::vector<std::string>& Messages() const { return FMessages; }

private:
    std::vector<std::string> FMessages;
    TShowMessageHandler FPrevious;
};
