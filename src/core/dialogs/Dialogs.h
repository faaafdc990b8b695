#pragma once

#include <functional>
#include <string>

// The plain message box: modal, captioned with the application's title, no icon,
// one "OK" button. The core knows no window toolkit, so the application installs
// the handler that shows the box; until then messages go to standard error.
using TShowMessageHandler = std::function<void(const std::string& Msg)>;

// Installs Handler (an empty one restores the standard-error default) and
// returns the one it replaces.
TShowMessageHandler SetShowMessageHandler(TShowMessageHandler Handler);

// Shows Msg and returns when the user has closed the box.
void ShowMessage(const std::string& Msg);
