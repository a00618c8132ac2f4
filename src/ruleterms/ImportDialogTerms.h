#pragma once

#include <QString>
#include <QStringView>

// What the screen's import and copy dialogs say around the preview; the preview's own texts are
// ImportTerms'.
namespace ImportDialogTerms {

inline constexpr QStringView importTitle = u"Importar reglas";
inline constexpr QStringView copyTitle = u"Copiar reglas a otra empresa";
// Qt's filter syntax: `;;` separates the entries of the file type list, and the space-separated
// patterns in parentheses are the ones that select files. A translation may change the words but
// has to keep both.
inline constexpr QStringView fileFilter
    = u"Archivos de reglas (*.csv *.xlsx);;Todos los archivos (*)";
inline constexpr QStringView mapTitle = u"Cargar correspondencias de códigos";
inline constexpr QStringView mapFilter = u"Archivos CSV (*.csv);;Todos los archivos (*)";

inline QString checkProgress(int company)
{
    return QStringLiteral("Revisando las líneas contra la empresa %1…")
        .arg(QString::number(company));
}
inline constexpr QStringView applyProgress = u"Grabando las reglas…";
// The preview's filter, and what an empty value reads as where a cell shows what changes.
inline constexpr QStringView onlyChanges = u"Solo cambios y rechazos";
inline constexpr QStringView emptyValue = u"(vacío)";
inline QString previewOf(int company)
{
    return QStringLiteral("Así quedará cada línea en la empresa %1 si pulsa Aplicar:")
        .arg(QString::number(company));
}

// Why Aplicar is not offered: the apply writes all or nothing.
inline QString cannotApply(int refused)
{
    // The parentheses around the conditional matter: `+` binds tighter than `?:`, so without them
    // the closing advice would be joined to the plural only. With 1 the text opens "Hay 1 línea
    // rechazada: no se puede aplicar", with 3 "Hay 3 líneas rechazadas: no se puede aplicar". Zero
    // would read "Hay 0 líneas rechazadas", so call it only when something was refused.
    return (refused == 1 ? QStringLiteral("Hay 1 línea rechazada")
                         : QStringLiteral("Hay %1 líneas rechazadas").arg(QString::number(refused)))
        + QStringLiteral(": no se puede aplicar, porque se graba todo o nada. Corrija lo que "
                         "dice su detalle y vuelva a intentarlo.");
}
// Invites a second try, so it suits a dialog that stays open with Aplicar still enabled after the
// cancellation.
inline constexpr QStringView applyCancelled
    = u"Grabación cancelada: no se grabó ninguna regla. Pulse Aplicar para intentarlo de nuevo.";

// The copy's choices; `company` as the company selector names it ("1 - INDUSTRIAS ...").
inline QString copyFrom(const QString &company)
{
    return QStringLiteral("Copiar las reglas de la empresa %1 a la empresa:").arg(company);
}
// What a copy wrote, and where: `company` as above, `written` what the apply said.
inline QString copiedTo(const QString &company, const QString &written)
{
    return QStringLiteral("Empresa destino: %1\n%2").arg(company, written);
}
inline constexpr QStringView noOtherCompany
    = u"No hay otra empresa registrada a la que copiar las reglas.";
inline constexpr QStringView typesCaption = u"Tipos de concepto a copiar";
inline constexpr QStringView noTypeChosen = u"Elija al menos un tipo de concepto para copiar.";
inline constexpr QStringView remapCaption = u"Códigos que faltan en la empresa destino";
inline constexpr QStringView nothingMissing
    = u"Todos los códigos de las reglas existen en la empresa destino.";
inline QString missingCount(int count)
{
    return count == 1
        ? QStringLiteral("1 código no existe en la empresa destino: escriba su equivalente o "
                         "cargue un archivo de correspondencias.")
        : QStringLiteral("%1 códigos no existen en la empresa destino: escriba sus "
                         "equivalentes o cargue un archivo de correspondencias.")
              .arg(QString::number(count));
}
inline constexpr QStringView replaceCaption = u"Reemplazar las reglas de la empresa destino";
inline constexpr QStringView keepingTargetRules
    = u"Las reglas de la empresa destino se conservan; las del mismo concepto y gasto se "
      u"actualizan.";

// The remap grid's columns.
inline constexpr QStringView sourceCodeTitle = u"Código origen";
inline constexpr QStringView sourceNameTitle = u"Nombre en origen";
inline constexpr QStringView targetCodeTitle = u"Código destino";
inline constexpr QStringView suggestionTitle = u"Sugerencia por nombre";
inline QString suggestion(const QString &code, const QString &name)
{
    // Both values go through one arg() call, which replaces in a single pass: a name that itself
    // contains "%1" is shown as it is. Without a code the result is a null string, so the cell
    // stays blank even if a name was given.
    return code.isEmpty() ? QString() : QStringLiteral("%1 - %2").arg(code, name);
}

} // namespace ImportDialogTerms
