#pragma once

// Widths of the catalogue's text columns that the program's editors bound and its changes check,
// as sql/catalogue.sql makes them.

namespace CatalogueWidths {

constexpr int firm = 20;
constexpr int firsmb = 10;
constexpr int syst = 20;
constexpr int syssmb = 10;
constexpr int opcja = 20;
constexpr int opcsmb = 10;
constexpr int wyr = 3;
constexpr int skrnaz = 20; // the desktop shortcut's name
constexpr int skrpar = 50; // the shortcut's arguments
constexpr int plkexe = 30; // the option's executable
constexpr int naz = 255;   // a file row's name
constexpr int katsrc = 1024;
constexpr int kattar = 1024;

}
