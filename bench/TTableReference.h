#pragma once

#include <QLineEdit>
#include <QString>
#include <QTableWidget>
#include <QWidget>

// What a Qt developer would write for the same lookup, the reference the
// Lookup command is measured against: a name box and a QTableWidget; Enter in
// the box sends the same request over a QTcpSocket (waiting for each step),
// runs the same row pattern as a QRegularExpression over the reply up to
// "</html>", and fills the table with one item per text (the header row, then
// Skill, Level and Exp of each row), each column sized to its contents.
class TTableReference : public QWidget {
public:
    TTableReference(QString Host, quint16 Port);

    QLineEdit* Name = nullptr;
    QTableWidget* Table = nullptr;

private:
    void Lookup();
    QByteArray Fetch(const QString& Player) const;
    void Fill(const QString& Reply);

    QString FHost;
    quint16 FPort;
};
