/*
 * Fills in the current company and user from the login where the host left them unset, and
 * remembers in three flags which values it supplied, so that unloading clears those and leaves the
 * host's own.
 */
#include "LoginIdentity.h"

#include "Exceptions.h"
#include "Ugnnorma.h"

void LoginIdentity::take(const QString &company, const QString &user)
{
    const QString code = company.trimmed();
    if (Application()->tag() == 0 && !code.isEmpty()) {
        bool isNumber = false;
        const int value = code.toInt(&isNumber, 10);
        // An overflowing number also fails the conversion. This check comes before any assignment,
        // so a refused code leaves nothing to undo.
        if (!isNumber || value < 1 || value > largestCompany)
            throw Exception(QStringLiteral("El código de empresa \"%1\" recibido al cargar el "
                                           "módulo no es válido: debe ser un número entero "
                                           "entre 1 y %2.")
                                .arg(company.left(40), QString::number(largestCompany)));
        Application()->setTag(value);
        m_company = true;
        // Kept in step with the tag, as a change of company in the form keeps them.
        if (gStCodiEmpr.isEmpty()) {
            // Written from the number, not the text: " 007 " gives tag 7 and "7".
            gStCodiEmpr = QString::number(value);
            m_companyCode = true;
        }
    }
    if (gStCodiUsua.isEmpty() && !user.isEmpty()) {
        gStCodiUsua = user;
        m_user = true;
    }
}

void LoginIdentity::forget()
{
    // Resetting the flags at the end makes a second call do nothing.
    if (m_company)
        Application()->setTag(0);
    if (m_companyCode)
        gStCodiEmpr.clear();
    if (m_user)
        gStCodiUsua.clear();
    *this = {};
}
