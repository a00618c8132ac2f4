#pragma once

#include <QString>

namespace VardelTest {

// The text of the PDF `fileName` as pdftotext lays it out, a form feed after each page; empty,
// with a warning that says why, when pdftotext fails.
QString pdfText(const QString &fileName);

} // namespace VardelTest
