#pragma once

#include <QString>

namespace VardelTest {

// The text of the PDF `fileName` as pdftotext lays it out, a form feed after each page; when
// pdftotext fails, a text that says so (and matches no expected content).
QString pdfText(const QString &fileName);

} // namespace VardelTest
