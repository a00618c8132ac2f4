#pragma once

#include <QString>

// The current company (the host application object's tag, with gStCodiEmpr) and user
// (gStCodiUsua) for a host that can name them only through the login arguments. What the host
// set itself is kept; what was taken from the login is put back by forget(), so that each load
// takes its own.
class LoginIdentity {
public:
    static constexpr int largestCompany = 32767; // company codes are small integers

    // `company` counts when the tag is 0: an empty text names none, a decimal integer from 1 to
    // largestCompany (blanks around it allowed) becomes the tag; any other text raises
    // Exception and changes nothing. `user` becomes gStCodiUsua when that is empty.
    void take(const QString &company, const QString &user);
    // Clears what take() set, and only that.
    void forget();

private:
    bool m_company = false;
    bool m_companyCode = false;
    bool m_user = false;
};
