#pragma once

#include <QString>

// The process-wide short date format, as a Qt date pattern ("dd/MM/yyyy"). It starts as the
// system locale's short date format and may be blank; whoever changes it changes it for every
// screen of the process. User-interface thread only.
QString ShortDateFormat();
void SetShortDateFormat(const QString &format);
