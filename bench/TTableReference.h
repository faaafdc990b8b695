#pragma once

#include <QLineEdit>
#include <QString>
#include <QTableWidget>
#include <QWidget>

// What a Qt developer would write for the same lookup, the reference the
// Lookup command is measured against: a name box and a QTableWidget; Enter in
// the box looks the player up by plain Qt means (TQtLookup) and fills the
// table with one item per text (the header row, then Skill, Level and Exp of
// each row), each column sized to its contents.
class TTableReference : public QWidget {
public:
    TTableReference(QString Host, quint16 Port);

    QLineEdit* Name = nullptr;
    QTableWidget* Table = nullptr;

private:
    void Lookup();

    QString FHost;
    quint16 FPort;
};
