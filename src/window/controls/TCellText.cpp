#include "TCellText.h"

TCellText::TCellText(const QString& Text) : FText(Text) {}

TCellText::TCellText(std::string_view Local8Bit)
    : FText(QByteArray(Local8Bit.data(), static_cast<qsizetype>(Local8Bit.size()))) {}

bool TCellText::IsEmpty() const {
    return std::visit([](const auto& Text) { return Text.isEmpty(); }, FText);
}

const QString& TCellText::Text() const {
    if (const QByteArray* Bytes = std::get_if<QByteArray>(&FText))
        FText = QString::fromLocal8Bit(*Bytes);
    return std::get<QString>(FText);
}
