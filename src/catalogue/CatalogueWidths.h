#pragma once

// Widths of the catalogue's text columns that the program's editors bound, as sql/catalogue.sql
// makes them.

namespace CatalogueWidths {

constexpr int skrnaz = 20; // the desktop shortcut's name
constexpr int skrpar = 50; // the shortcut's arguments
constexpr int plkexe = 30; // the option's executable

}
