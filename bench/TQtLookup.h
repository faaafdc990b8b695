#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A lookup by Qt's plain means, as a Qt developer writes it: the request over
// a QTcpSocket that waits for each step, and the row pattern as a
// QRegularExpression. The reference programs look players up through it.
class TQtLookup {
public:
    // The reply to the lookup of Player on Host and Port, up to "</html>";
    // empty when no connection was made.
    static QByteArray Fetch(const QString& Host, quint16 Port, const QString& Player);
    // Skill, Level and Exp of each row of Reply, in their order.
    static QList<QStringList> Rows(const QString& Reply);
};
