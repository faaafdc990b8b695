#include "TInstalledFonts.h"

#include <QFontDatabase>
#include <QHash>

bool TInstalledFonts::Has(const QString& Family) {
    static QHash<QString, bool> Known;
    const auto Found = Known.constFind(Family);
    if (Found != Known.cend())
        return *Found;
    // The list the font database holds, not QFontDatabase::hasFamily: that
    // first resolves the name as an alias, which costs as much as matching a
    // font, at start-up.
    return *Known.insert(Family, QFontDatabase::families().contains(Family, Qt::CaseInsensitive));
}
