#pragma once

#include "TextFunctions.h"

#include <QString>
#include <QStringView>

// What the export of a rule set says, in one place for the shell's command, the screen and the
// tests.
namespace ExportTerms {

inline constexpr QStringView dialogTitle = u"Exportar reglas";
inline constexpr QStringView fileFilterCsv = u"CSV UTF-8 (*.csv)";
inline constexpr QStringView fileFilterXlsx = u"Libro de Excel (*.xlsx)";
inline constexpr QStringView choiceQuestion = u"¿Qué reglas exporta?";
inline constexpr QStringView currentTabChoice = u"Solo las de la pestaña «%1»";
inline constexpr QStringView allTypesChoice = u"Las de todos los tipos";
inline constexpr QStringView progressLabel = u"Exportando las reglas…";
inline constexpr QStringView cancel = u"Cancelar";
inline constexpr QStringView cancelled = u"Exportación cancelada: no se escribió ningún archivo.";

// The count of rules written and where.
inline QString written(int rules, const QString &path)
{
    return QStringLiteral("%1 %2 en «%3».")
        .arg(rules == 1 ? QStringLiteral("Se escribió") : QStringLiteral("Se escribieron"),
            spanishCount(rules, u"regla", u"reglas"), cutPathForMessage(path));
}

} // namespace ExportTerms
