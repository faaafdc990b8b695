/*
 * Keeps one process-wide message handler in a function-local static, created at first use;
 * ShowMessage calls it, or prints to standard error while it is empty.
 */
#include "Dialogs.h"

#include <cstdio>
#include <utility>

namespace {

TShowMessageHandler& InstalledHandler() {
    static TShowMessageHandler Handler;
    return Handler;
}

} // namespace

TShowMessageHandler SetShowMessageHandler(TShowMessageHandler Handler) {
    return std::exchange(InstalledHandler(), std::move(Handler));
}

void ShowMessage(const std::string& Msg) {
    if (const auto& Handler = InstalledHandler())
        Handler(Msg);
    else
        std::fprintf(stderr, "%s\n", Msg.c_str());
}
