/*
 * Collects shown messages through a handler that captures this, hence its removal on destruction.
 */
#include "TMessageRecorder.h"

TMessageRecorder::TMessageRecorder()
    : FPrevious(
          SetShowMessageHandler([this](const std::string& Msg) { FMessages.push_back(Msg); })) {}

TMessageRecorder::~TMessageRecorder() {
    SetShowMessageHandler(std::move(FPrevious));
}
