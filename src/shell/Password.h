#pragma once

#include <QString>

// The PostgreSQL password for `role`@`server`: VARDEL_PASSWORD when set; otherwise empty when
// libpq will find one itself (PGPASSWORD, the password file) or when there is no terminal to
// ask; otherwise read from the terminal without echo. Never printed.
QString resolvePassword(const QString &role, const QString &server);
