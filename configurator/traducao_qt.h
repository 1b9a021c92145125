// Qt's own words in Brazilian Portuguese: the buttons of its dialogs (folder
// picker, message boxes), the edit and scroll-bar context menus, whatever the
// environment's LANG says, as every text of the kit is Portuguese.
#pragma once

#include <string>

// Loads Qt's Portuguese translation (Debian package qt6-translations-l10n)
// from Qt's translations folder into the application, which must exist. ""
// when it is installed, else why not (Qt then keeps its English words). Reads
// files only.
std::string CarregarTraducaoQt();
