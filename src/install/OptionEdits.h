#pragma once

// Options declared and deleted, without widgets; each in one transaction with bound values.

#include <QString>

class DbConnection;

// The texts of a new option as the dialog holds them.
struct OptionTexts {
    QString firm, firsmb, syst, syssmb, opcja, opcsmb, wyr;
};

// Declares the option (bl false); returns empty, or the message that refuses it: a blank firm,
// system or option, a text wider than its column, or an option already declared (the same firm,
// system and option names without regard to case, Polish letters too, or the same three symbols).
// Throws EDatabaseError when the catalogue fails; nothing is written then.
QString DeclareOption(DbConnection& connection, const OptionTexts& texts);

enum class OptionDeletion { Deleted, HasFiles, Gone };

// Deletes option optionId unless it still has file rows; the option row is locked meanwhile, so a
// file added at the same time either comes first (HasFiles) or finds the option gone.
OptionDeletion DeleteOption(DbConnection& connection, int optionId);

// The message of a refused deletion.
QString OptionHasFilesText();
