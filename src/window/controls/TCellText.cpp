/*
 * Holds one text as either a QString or the 8-bit bytes it came as, and decodes the bytes on
 * demand. Read decodes into a temporary and leaves the bytes in place, while Text replaces them
 * with the QString, so later calls decode nothing.
 */
#include "TCellText.h"

#include <algorithm>

namespace {

constexpr unsigned char FirstNonAscii = 0x80;

bool IsAscii(std::string_view Bytes) {
    return std::all_of(Bytes.cbegin(), Bytes.cend(),
                       [](char Byte) { return static_cast<unsigned char>(Byte) < FirstNonAscii; });
}

// ASCII reads the same in every code page Qt takes for the local one, and as
// Latin-1 it converts without a decoder.
QString FromLocal8Bit(std::string_view Bytes) {
    const auto Size = static_cast<qsizetype>(Bytes.size());
    return IsAscii(Bytes) ? QString::fromLatin1(Bytes.data(), Size)
                          : QString::fromLocal8Bit(Bytes.data(), Size);
}

} // namespace

TCellText::TCellText(const QString& Text) : FText(Text) {}

TCellText::TCellText(std::string_view Local8Bit) : FText(std::string(Local8Bit)) {}

bool TCellText::IsEmpty() const {
    if (const std::string* Bytes = std::get_if<std::string>(&FText))
        return Bytes->empty();
    return std::get<QString>(FText).isEmpty();
}

QString TCellText::Read() const {
    if (const std::string* Bytes = std::get_if<std::string>(&FText))
        return FromLocal8Bit(*Bytes);
    return std::get<QString>(FText);
}

const QString& TCellText::Text() const {
    // The new QString is complete before the assignment destroys the string Bytes points to. A
    // const call thus changes FText, which is why it is mutable.
    if (const std::string* Bytes = std::get_if<std::string>(&FText))
        FText = FromLocal8Bit(*Bytes);
    return std::get<QString>(FText);
}
