#pragma once

#include <QString>

// Whether a font family is installed, by its own name (not an alias such as
// "sans-serif"), asked once per family and then remembered: the program
// installs no font while it runs. For the GUI thread.
class TInstalledFonts {
public:
    static bool Has(const QString& Family);
};
