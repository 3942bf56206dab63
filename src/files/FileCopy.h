#pragma once

#include <QString>

// Copies source to target as a whole, with source's last-write time: the copy is made beside
// target and renamed over it when complete, so a failure leaves target as it was. With
// failIfExists an existing target stays and LastOpFailed is set. false on any failure.
bool CopyFileTo(const QString& source, const QString& target, bool failIfExists);
