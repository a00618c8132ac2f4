/*
 * Builds the Spanish sentences for the outcomes of checking the seal chain. Most name a single row
 * by its SEC_HIST number, while holds() counts the rows verified and sealingRefused() embeds such
 * a sentence in the refusal of a write.
 */
#pragma once

#include "TextFunctions.h"

#include <QString>

// What `vardel history --verify` says of the rules' history's seal chain.
namespace ChainMessages {

inline QString missing(qint64 sequence)
{
    return QStringLiteral("La historia se interrumpe en SEC_HIST %1: esa fila falta, se borró.")
        .arg(sequence);
}

// For a row at odds with its own seal; outOfTurn() is for one at odds with the row before it.
inline QString changed(qint64 sequence)
{
    return QStringLiteral("La fila SEC_HIST %1 de la historia se modificó después de sellada: su "
                          "contenido no corresponde a su sello.")
        .arg(sequence);
}

inline QString outOfTurn(qint64 sequence)
{
    return QStringLiteral("La fila SEC_HIST %1 de la historia no sigue a la anterior: se insertó "
                          "fuera de turno, o se modificó junto con las que la siguen.")
        .arg(sequence);
}

inline QString unsealed(qint64 sequence)
{
    return QStringLiteral(
        "La fila SEC_HIST %1 de la historia no tiene sello: no la escribieron los "
        "disparadores de la historia.")
        .arg(sequence);
}

// Unlike unsealed(), this is for a row known to have been sealed before.
inline QString sealRemoved(qint64 sequence)
{
    return QStringLiteral(
        "La fila SEC_HIST %1 de la historia no tiene sello, aunque el servidor ya la había "
        "sellado: se le quitó el sello, o se borró y se volvió a escribir.")
        .arg(sequence);
}

// Why a write was refused: `found` is what the verification says of the history.
inline QString sealingRefused(const QString &found, const QString &database)
{
    // `found` must be a whole sentence with its full stop, as another follows it. Both texts go in
    // through one arg() call, so a %1 or %2 inside `found` is not replaced in turn.
    return QStringLiteral(
        "La historia de las reglas fue alterada fuera del módulo. %1 El servidor no sella la "
        "historia después de una alteración, y no grabó ningún cambio. Avise al administrador: "
        "«vardel history --verify» muestra la alteración, y hasta que restaure la base desde una "
        "copia de seguridad no se pueden grabar cambios.\n(%2)")
        .arg(found, database);
}

inline QString holds(qint64 rows)
{
    return QStringLiteral("La cadena de la historia se mantiene: %1.")
        .arg(spanishCount(rows, u"fila verificada", u"filas verificadas"));
}

} // namespace ChainMessages
