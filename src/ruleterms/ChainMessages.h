/*
 * Builds the Spanish sentence for each outcome of verifying the history's seals, by putting one
 * number into a fixed text.
 */
#pragma once

#include <QString>

// What `vardel history --verify` says of the rules' history's seal chain.
namespace ChainMessages {

inline QString missing(qint64 sequence)
{
    return QStringLiteral("La historia se interrumpe en SEC_HIST %1: esa fila falta, se borró.")
        .arg(sequence);
}

inline QString changed(qint64 sequence)
{
    return QStringLiteral("La fila SEC_HIST %1 de la historia se modificó después de sellada: su "
                          "contenido no corresponde a su sello.")
        .arg(sequence);
}

// Where changed speaks of a row's own content against its seal, this one is about the row's link
// to the one before it.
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

// Takes the count of rows verified, not a row's sequence number as the others do.
inline QString holds(qint64 rows)
{
    return QStringLiteral("La cadena de la historia se mantiene: %1 filas verificadas.").arg(rows);
}

} // namespace ChainMessages
