#pragma once

#include <string>

// Modal message boxes captioned with the application's title, with one "OK"
// button. Texts are 8-bit, in the system's code page, shown as plain text.
inline constexpr const char* MessageBoxOkCaption = "OK";

// The plain box behind ShowMessage: no icon.
void ShowPlainMessageBox(const std::string& Msg);
// The box for an error that a handler did not handle: the critical icon.
void ShowErrorMessageBox(const std::string& Msg);
