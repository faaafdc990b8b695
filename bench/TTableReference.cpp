/*
 * Runs a whole lookup inside the handler of the Enter key: it clears the table, fetches and parses
 * the reply, then fills the cells. All of it happens on the calling thread, so the window does not
 * respond until the reply is in or a wait runs out.
 */
#include "TTableReference.h"

#include "TQtLookup.h"

#include <QVBoxLayout>

namespace {

const QStringList Header{QStringLiteral("Skill"), QStringLiteral("Level"), QStringLiteral("Exp")};

} // namespace

TTableReference::TTableReference(QString Host, quint16 Port) : FHost(std::move(Host)), FPort(Port) {
    auto* Layout = new QVBoxLayout(this);
    Table = new QTableWidget(this);
    Table->setColumnCount(static_cast<int>(Header.size()));
    Name = new QLineEdit(this);
    Layout->addWidget(Table);
    Layout->addWidget(Name);
    connect(Name, &QLineEdit::returnPressed, this, &TTableReference::Lookup);
}

void TTableReference::Lookup() {
    Table->setRowCount(0);
    const QList<QStringList> Rows =
        TQtLookup::Rows(QString::fromLatin1(TQtLookup::Fetch(FHost, FPort, Name->text())));
    // One row more for the header, which is all that shows when no row was found.
    Table->setRowCount(static_cast<int>(Rows.size()) + 1);
    for (int Col = 0; Col < Header.size(); ++Col)
        Table->setItem(0, Col, new QTableWidgetItem(Header[Col]));
    for (int Row = 0; Row < Rows.size(); ++Row)
        for (int Col = 0; Col < Header.size(); ++Col)
            Table->setItem(Row + 1, Col, new QTableWidgetItem(Rows[Row][Col]));
    Table->resizeColumnsToContents();
}
