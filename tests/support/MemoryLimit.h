#pragma once

#include "ShellCommand.h"

#include <QString>
#include <QStringList>

namespace VardelTest {

// What the memory tests let the shell take: some hundreds of MB above the address space a run
// of a few lines needs (under 100 MB), far below what a command whose memory grows with its
// input takes for the inputs they give it.
inline constexpr qint64 shellMemoryLimit = qint64(512) << 20;

// Runs the built `vardel` as runShell() does, with TMPDIR at `home` and its address space
// limited to `bytes` (setrlimit RLIMIT_AS in the child before the program starts), so that a
// command that holds its whole input fails there instead of taking the machine. The standard
// output goes to the file `standardOutput` when given, and is then not kept in `out`.
// AddressSanitizer reserves terabytes of address space: a test under it skips (Sanitizers.h).
ShellRun runShellWithin(qint64 bytes, const QStringList &arguments, const QString &home,
    const TestDatabase *database = nullptr, const QString &standardOutput = QString());

} // namespace VardelTest
