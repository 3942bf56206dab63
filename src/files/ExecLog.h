#pragma once

#include <QString>

// The folder of the execution log for a program in progDir: "_WykLog" inside the first folder of
// the path whose upper-cased name holds "QTM"; empty when there is none.
QString ExecLogFolder(const QString& progDir);

// Appends the start-up line (regional date, time, ProgExe) to the execution log of a program
// placed under a "QTM" folder; a log of over 300,000 bytes is first copied to TempDir and to a
// daily archive beside it and started anew. A log that cannot be written is skipped.
void WriteExecLog();
