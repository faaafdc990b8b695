#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <variant>

// The text of one grid cell. Text that arrives as 8-bit text of the local code
// page is kept so, and turned into a QString only when it is first read: a
// result of many thousands of rows converts the few that are shown or measured,
// and its hidden rows hold a byte per character (a short text within the cell
// itself, with no block of its own).
class TCellText {
public:
    TCellText() = default;
    explicit TCellText(const QString& Text);
    explicit TCellText(std::string_view Local8Bit);

    bool IsEmpty() const;
    const QString& Text() const;
    // The same text, converted for this reading alone: a reading of every row
    // leaves the hidden ones a byte per character.
    QString Read() const;

private:
    mutable std::variant<QString, std::string> FText;
};
