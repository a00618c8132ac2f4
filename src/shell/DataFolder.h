#pragma once

#include <QString>

// Creates the missing folders on the way to `file`, each one readable only by its owner: the
// demo database they hold is the suite's data. Folders that exist are left as they are. False,
// with `error` naming the folder and why it could not be made.
bool makeFoldersFor(const QString &file, QString &error);
