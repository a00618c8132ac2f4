/*
 * Gives the Spanish wording for a proposed change from its proposal to its approval, rejection,
 * renewal or application, together with the one-letter states and the VD codes that go with it.
 * Nothing here keeps state: the constants are views over string literals, which last for the whole
 * run, and the functions build a new QString from their arguments. The messages that tell where a
 * proposal stands get their words from stateLabel(), so a new state needs both a constant and a
 * branch there. Texts passed in are inserted as they come, except the role in readingLevel(),
 * which goes through cutForMessage().
 */
#pragma once

#include "TextFunctions.h"

#include <QDate>
#include <QString>
#include <QStringView>

// How the changes that wait (for a second user's approval, for the date they take effect from)
// are named, in one place for the server, the shell's commands, the screen and the tests.
namespace PendingTerms {

// EST_PROP: where a proposal stands.
inline constexpr QStringView awaitingApproval = u"P"; // waits for another user's approval
inline constexpr QStringView approved = u"A"; // approved (or needing none), waits for its date
inline constexpr QStringView applied = u"X"; // written into the rules
inline constexpr QStringView rejected = u"R"; // rejected by another user, with a reason
inline constexpr QStringView withdrawn = u"W"; // withdrawn by its proposer, with a reason

// Compares the whole text and its case, so "P" reads "Espera aprobación" while "p" matches no
// branch.
inline QString stateLabel(QStringView state)
{
    if (state == awaitingApproval)
        return QStringLiteral("Espera aprobación");
    if (state == approved)
        return QStringLiteral("Aprobada, espera su fecha");
    if (state == applied)
        return QStringLiteral("Aplicada");
    if (state == rejected)
        return QStringLiteral("Rechazada");
    if (state == withdrawn)
        return QStringLiteral("Retirada");
    // A state without a label is shown as its raw text, so an unexpected value stays visible in
    // the message instead of leaving a blank.
    return state.toString();
}

// APR_CONF of NM_ICIMP_CONF.
inline constexpr QStringView approvalOn = u"S";
inline constexpr QStringView approvalOff = u"N";

inline QString approvalLabel(bool on)
{
    return on ? QStringLiteral("Aprobación de cambios: activa (otro usuario aprueba cada cambio)")
              : QStringLiteral("Aprobación de cambios: inactiva");
}

// The ampersand marks P as the menu's accelerator key; dialogTitle repeats the words without it,
// since a window title would show the character.
inline constexpr QStringView menuItem = u"Cambios &pendientes…";
inline constexpr QStringView dialogTitle = u"Cambios pendientes";
inline constexpr QStringView effectiveFromLabel = u"Vigente desde";
inline constexpr QStringView pendingMark = u"Cambio pendiente";

// The codes the database raises for a proposal it refuses, fixed once given.
inline constexpr QStringView ownProposalCode = u"VD004";
inline constexpr QStringView sessionRoleCode = u"VD005";
inline constexpr QStringView decidedCode = u"VD006";
inline constexpr QStringView approvalNeededCode = u"VD007";

inline constexpr QStringView ownProposal
    = u"Quien propone un cambio no puede aprobarlo: lo aprueba otro usuario, que en un servidor "
      u"PostgreSQL inicia sesión con otro rol.";
inline constexpr QStringView notSessionRole
    = u"El rol que propone, aprueba o rechaza un cambio es el de la sesión que lo hace.";
inline constexpr QStringView decided = u"Un cambio propuesto no se modifica, y uno ya aplicado, "
                                       u"rechazado o retirado no cambia de estado: se propone de "
                                       u"nuevo.";
inline constexpr QStringView approvalNeeded
    = u"Con la aprobación de cambios activa, un cambio propuesto espera la aprobación de otro "
      u"usuario.";

// `approval` picks what the proposals wait for: another user's decision when true, only their
// effective date when false.
inline QString proposed(int count, bool approval)
{
    return approval
        ? QStringLiteral("Se propusieron %1 cambios; esperan la aprobación de otro "
                         "usuario (Herramientas > Cambios pendientes…).")
              .arg(count)
        : QStringLiteral("Se programaron %1 cambios para su fecha de vigencia.").arg(count);
}

inline QString notFound(int company, qint64 id)
{
    return QStringLiteral("La empresa %1 no tiene el cambio propuesto %2.").arg(company).arg(id);
}

// `state` is the stored letter, not its label: id 12 with "X" ends as "El cambio 12 no espera
// aprobación: está «Aplicada»."
inline QString notAwaiting(qint64 id, QStringView state)
{
    return QStringLiteral("El cambio %1 no espera aprobación: está «%2».")
        .arg(id)
        .arg(stateLabel(state));
}

inline QString notOpen(qint64 id, QStringView state)
{
    return QStringLiteral("El cambio %1 ya no puede rechazarse ni retirarse: está «%2».")
        .arg(id)
        .arg(stateLabel(state));
}

inline QString readingLevel(const QString &role)
{
    return QStringLiteral("El rol \"%1\" tiene el nivel lectura: puede ver los cambios "
                          "pendientes, pero no aprobarlos, rechazarlos ni aplicarlos.")
        .arg(cutForMessage(role));
}

inline constexpr QStringView renewedByProposer
    = u"Solo quien propuso un cambio lo renueva; otro usuario lo rechaza.";

inline QString renewedAs(qint64 id)
{
    return QStringLiteral("Renovado como el cambio %1.").arg(id);
}

inline QString cannotRenew(qint64 id)
{
    return QStringLiteral("El cambio %1 no se puede renovar: la regla que cambiaba ya no está "
                          "como la encontró (se borró, o se creó entretanto); retírelo y "
                          "propóngalo de nuevo.")
        .arg(id);
}

inline constexpr QStringView reasonNeeded
    = u"Para rechazar o retirar un cambio hay que decir por qué (--reason TEXTO).";

// Why a proposal is in conflict, and so cannot be approved.
inline QString conflictWith(qint64 other)
{
    // `other` is the id of the competing proposal, not of the one that cannot be approved.
    return QStringLiteral("En conflicto: el cambio %1 también cambia esta regla; retire uno de "
                          "los dos, o propóngalo de nuevo.")
        .arg(other);
}
inline constexpr QStringView changedSince
    = u"En conflicto: la regla se cambió directamente después de proponerse este cambio; "
      u"retírelo y propóngalo de nuevo sobre la regla vigente.";

inline QString refusedNow(const QString &why)
{
    return QStringLiteral("No se aprobó: con las reglas vigentes ahora el cambio se rechaza. %1")
        .arg(why);
}

inline QString approvedAndApplied(qint64 id)
{
    return QStringLiteral("Cambio %1 aprobado y aplicado a las reglas.").arg(id);
}

inline QString approvedForDate(qint64 id, const QDate &date)
{
    // The fixed pattern writes the date as 2030-01-31 whatever the locale; an invalid QDate would
    // leave its place empty.
    return QStringLiteral("Cambio %1 aprobado; se aplicará el %2.")
        .arg(id)
        .arg(date.toString(QStringLiteral("yyyy-MM-dd")));
}

// The same act has two names, as the states W and R do: a proposer withdraws, another user
// rejects.
inline QString rejectedAs(qint64 id, bool byProposer)
{
    return byProposer ? QStringLiteral("Cambio %1 retirado.").arg(id)
                      : QStringLiteral("Cambio %1 rechazado.").arg(id);
}

inline QString appliedDue(int count)
{
    // The count stands after the colon, so the sentence needs no singular form and also reads well
    // with 0.
    return QStringLiteral("Cambios aplicados por su fecha de vigencia: %1.").arg(count);
}

inline QString notAppliedDue(qint64 id, const QString &why)
{
    // `why` goes in last because it is free text: put in before the id, a "%1" inside it would be
    // taken for the id's place.
    return QStringLiteral("El cambio %1 llegó a su fecha pero no se aplicó: %2").arg(id).arg(why);
}

// The history's words for a write that applied a proposal.
inline QString historyProposal(qint64 id, const QString &proposer, const QString &approver)
{
    // An empty approver drops the approval clause, as for a change that needed none. Otherwise
    // both names go in with a single arg() call, which doesn't search inserted text again, so a
    // "%3" within the proposer's name stays as it is. With 7, U1 and U2 the result is "propuesta 7
    // de U1, aprobada por U2".
    return approver.isEmpty()
        ? QStringLiteral("propuesta %1 de %2").arg(id).arg(proposer)
        : QStringLiteral("propuesta %1 de %2, aprobada por %3").arg(id).arg(proposer, approver);
}

} // namespace PendingTerms
