#pragma once

#include "ItemType.h"
#include "TextFunctions.h"
#include "WriteOrigin.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>

// How the history of the rules names what it records, in one place for the shell's command, the
// screen and the tests.
namespace HistoryTerms {

// A column of NM_ICIMP as the history records it (CAM_HIST) and as people read it.
struct HistoryField {
    QStringView column;
    QStringView label;
    bool isKey; // part of the rule's key: a change of it moves the rule
};

inline constexpr std::array<HistoryField, 9> fields { {
    { u"COD_EMPR", u"Empresa", true },
    { u"TIP_CONC", u"Tipo", true },
    { u"COD_CONC", u"Concepto", true },
    { u"COD_GAST", u"Gasto", true },
    { u"COD_CUEN", u"Cuenta", false },
    { u"COD_CTRP", u"Contrapartida", false },
    { u"NIT_BENE", u"Beneficiario", false },
    { u"OBS_ERVA", u"Observaciones", false },
    { u"CAS_CONT", u"Secuencial Workflow", false },
} };

// The field of `column` (any case); null for a column the history does not know.
inline const HistoryField *field(QStringView column)
{
    for (const HistoryField &known : fields)
        if (column.compare(known.column, Qt::CaseInsensitive) == 0)
            return &known;
    return nullptr;
}

// The label of `column`, or the column itself when it is none of the known ones.
inline QString fieldLabel(const QString &column)
{
    const HistoryField *known = field(column);
    return known ? known->label.toString() : column;
}

// OPE_HIST: what the write did.
inline constexpr QStringView inserted = u"A";
inline constexpr QStringView modified = u"M";
inline constexpr QStringView deleted = u"E";
inline constexpr QStringView baseline = u"L";

inline QString operationLabel(QStringView operation)
{
    if (operation == inserted)
        return QStringLiteral("Creación");
    if (operation == modified)
        return QStringLiteral("Modificación");
    if (operation == deleted)
        return QStringLiteral("Eliminación");
    if (operation == baseline)
        return QStringLiteral("Estado inicial");
    return operation.toString();
}

// ORI_HIST: where the write came from, as people read it; empty for a row written before the
// history recorded it, the code itself for one it does not know.
inline QString originLabel(const QString &origin)
{
    struct Origin {
        QStringView code;
        QStringView label;
    };
    static constexpr Origin origins[] = {
        { WriteOrigin::screen, u"pantalla" },
        { WriteOrigin::import, u"importación" },
        { WriteOrigin::copy, u"copia" },
        { WriteOrigin::restore, u"restauración" },
        { WriteOrigin::load, u"carga" },
        { WriteOrigin::other, u"otro programa" },
    };
    for (const Origin &known : origins)
        if (origin == known.code)
            return known.label.toString();
    return origin;
}

// The titles of the history's columns, on the screen and in listings. "Rol" is the database
// role that wrote, beside the user it said it wrote for; "Origen" where the write came from.
inline constexpr std::array<QStringView, 12> columnTitles { u"Secuencia", u"Fecha", u"Usuario",
    u"Rol", u"Origen", u"Operación", u"Tipo", u"Concepto", u"Gasto", u"Campo", u"Valor anterior",
    u"Valor nuevo" };

// A code with its master's name beside it; the code alone when there is no name.
inline QString codeWithName(const QString &code, const QString &name)
{
    if (code.isNull())
        return QString();
    return name.isEmpty() ? code : code + QStringLiteral(" - ") + name;
}

// The screen's menu items and the history dialog's texts.
inline constexpr QStringView ruleMenuItem = u"Historial de la &regla";
inline constexpr QStringView companyMenuItem = u"Historial de la &empresa";
inline constexpr QStringView dialogTitle = u"Historial de las reglas";
inline constexpr QStringView restoreCaption = u"Restaurar esta versión";
inline QString ruleTitle(const QString &letter, int item, int expense)
{
    return QStringLiteral("Historial de la regla %1 %2, gasto %3")
        .arg(letter, QString::number(item), QString::number(expense));
}
inline QString companyTitle(int company)
{
    return QStringLiteral("Historial de las reglas de la empresa %1").arg(company);
}
inline constexpr QStringView noEntryChosen = u"Elija una entrada del historial.";

// "la regla del concepto 2 con el gasto 10", as a sentence names a rule.
inline QString ruleInSentence(const QString &letter, int item, int expense)
{
    const ItemType *type = ItemTypes::find(letter);
    return QStringLiteral("la regla %1 %2 con el gasto %3")
        .arg(type ? type->ofItem.toString() : letter, QString::number(item),
            QString::number(expense));
}
// Asked before a restore, and said after it; `when` is the version's time as the screen shows
// it.
inline QString restoreQuestion(const QString &letter, int item, int expense, const QString &when)
{
    return QStringLiteral("¿Restaurar %1 a su versión del %2?")
        .arg(ruleInSentence(letter, item, expense), when);
}
inline QString restored(const QString &letter, int item, int expense, const QString &when)
{
    QString sentence = ruleInSentence(letter, item, expense);
    sentence[0] = sentence.at(0).toUpper();
    return QStringLiteral("%1 volvió a su versión del %2.").arg(sentence, when);
}
inline constexpr QStringView noRuleChosen
    = u"No hay una regla elegida: elija la regla en la pantalla o use el historial de la empresa.";

// The screen's refusal to restore an entry that holds no version of a rule.
inline constexpr QStringView noVersion
    = u"La entrada elegida del historial no guarda una versión de la regla.";
// The screen's refusal to restore a rule of another company than the current one.
inline constexpr QStringView otherCompany
    = u"La versión elegida es de otra empresa: cambie a esa empresa para restaurarla.";

// The screen shows the newest rows of a long history only, and says so; in the company's
// history the filters reach the earlier ones.
inline QString newestShown(qsizetype shown, qint64 total)
{
    return QStringLiteral("Se muestran las últimas %1 de %2 filas; «Exportar CSV...» las escribe "
                          "todas.")
        .arg(spanishNumber(shown), spanishNumber(total));
}
inline constexpr QStringView narrowToSeeEarlier = u"Acote con los filtros para ver las anteriores.";

// A fault the check finds in a stored rule that a restore leaves as it is: `code` and `message`
// are the check's.
inline QString keptFault(const QString &code, const QString &message)
{
    return QStringLiteral("La regla guardada tiene un error que la revisión informa (%1): %2")
        .arg(code, message);
}

// A version that is the rule as stored: nothing is written. `kept` are keptFault()'s.
inline QString sameVersion(const QStringList &kept)
{
    QStringList lines { QStringLiteral(
        "La versión elegida es la regla tal como está guardada: no hay nada que restaurar.") };
    return (lines + kept).join(u'\n');
}

// While the first opening of a database made before the history writes the baseline of every
// rule under the schema's lock: `done` of `total` rows written and sealed.
inline constexpr QStringView upgradeTitle = u"Poniendo al día la base de datos";
inline QString baselineProgress(qint64 done, qint64 total)
{
    // Short enough for one line of a terminal, written over at every batch.
    return QStringLiteral("Estado inicial de la historia de las reglas: %1 de %2 filas")
        .arg(done)
        .arg(total);
}

} // namespace HistoryTerms
