#pragma once

#include <QString>

// The PostgreSQL password for `role`@`server`: VARDEL_PASSWORD when set, else libpq's
// PGPASSWORD; otherwise empty when libpq will find one itself (the password file) or when there
// is no terminal to ask; otherwise read from the terminal without echo. Never printed. Both
// variables leave the environment once read, their text blanked.
QString resolvePassword(const QString &role, const QString &server);
