#pragma once

#include <QString>

// Writes the loaded module's listing of item type `itemType` (C, A, P or O) to the PDF file
// `fileName`, as it would print, through the hook the module's report data module offers: the
// application object's object named "DtmReporte" answers printListingPdf(file, item type) with
// an empty text on success or the message of what failed. False, with `error` set, otherwise.
bool printListingPdf(const QString &fileName, const QString &itemType, QString &error);
