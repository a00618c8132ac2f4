#pragma once

#include <QString>

class QObject;

// Raises EDatabaseError with the message led by the dataset's name ("QryNmIcimp: ..."), so
// that the user can tell which data a refusal is about.
[[noreturn]] void failOn(const QObject &dataSet, const QString &message);
