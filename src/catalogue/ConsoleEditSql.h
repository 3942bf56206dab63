#pragma once

// The statements of the console's changes to the catalogue: file rows added, replaced, copied,
// deleted and reordered, options declared and deleted. Every value is a bind parameter ($1, ...).
// A change of an option's file rows locks the option row first, so that an option deleted
// meanwhile takes no rows and an option gets no rows while it is deleted.

#include <QString>

namespace ConsoleEditSql {

// $1 option id -> id, firsmb, syssmb, opcsmb of the option, its row locked.
QString LockOption();
// $1 file row id -> stms_id of its option, the option row locked.
QString LockOptionOfRow();
// One statement: the option $1 locked, the row inserted (oper "UPD", naz $2, katsrc $3, kattar $4,
// siz $5, data $6, dz $7, body $8) unless the option is gone; returns the console's list columns
// (FileListColumns) of the new row, no row when the option is gone.
QString InsertFileRow();
// versd of option $1 := the program's date-time text of Max(data) of its rows ('' without rows);
// returns versd.
QString StoreVersd();
// Row $1: oper "UPD", naz $2, siz $3, data $4, body $5.
QString ReplaceFileRow();
// Row $1: data $2.
QString SetFileDate();
// The definitions set's row (firsmb $1, syssmb $2, opcsmb $3), locked -> id, firm, syst, opcja.
QString LockOptionBySymbols();
// Rows of option $1 named $2, row $3 excepted, deleted.
QString DeleteNamedRows();
// A copy of row $2 (its body too, on the server) into option $1 -> id of the copy.
QString CopyFileRow();
QString DeleteFileRow();
// id, katsrc, kattar of the rows of option $1 in list order.
QString SourceFolders();
// Row $1: katsrc $2.
QString SetSourceFolder();

// Taken first by every renumbering: one at a time in the whole catalogue.
QString LockRenumbering();
// lpk of row $1 (no row: the row is gone).
QString PositionOf();
// Row $1: lpk $2.
QString SetPosition();
// Every row of the table with $1 <= lpk < $2 one place down (lpk + 1).
QString ShiftDown();
// Every row of the table with $1 < lpk <= $2 one place up (lpk - 1).
QString ShiftUp();

// Any file row of option $1.
QString OptionHasFiles();
QString DeleteOption();
// Taken first by every declaration of an option: one at a time.
QString LockDeclarations();
// firm, syst, opcja, firsmb, syssmb, opcsmb of every option.
QString DeclaredOptions();
// The option dialog's lookups: the distinct firms and systems, firsmb of firm $1, syssmb and wyr
// of system $1 (the catalogue's first row).
QString DistinctFirms();
QString DistinctSystems();
QString FirmSymbol();
QString SystemSymbols();
// firm $1, firsmb $2, syst $3, syssmb $4, opcja $5, opcsmb $6, wyr $7, bl false.
QString InsertOption();

}
