#pragma once

#include <QProcessEnvironment>
#include <QString>

// The suite's programs are started only from one configured folder (gStDirProgramas), never
// by a path the current folder or the server's answer alone decides.

// The absolute path of `program` inside the programs folder; empty when no folder is configured
// or it is not absolute, when `program` is blank, or when it names a path that would leave the
// folder (an absolute path, or ".." going above it). Whether the program exists is not asked.
QString programPath(const QString &program);

// The environment a started program receives: the process's own without the passwords it may
// hold (VARDEL_PASSWORD, PGPASSWORD).
QProcessEnvironment programEnvironment();
