#pragma once

#include <QString>
#include <QStringView>

// Where a write of the rules comes from, which the rules' history records beside the user: the
// application server hands the origin of each writing transaction to the database session, as
// it hands the user. The codes are what the history stores (HistoryTerms names them for people);
// a write whose session hands none over (another program: a statement in sqlite3 or psql) is
// recorded as `other` by the database itself. Whoever writes sets the origin around its writes
// (a Scope); nothing below the server reads it.
namespace WriteOrigin {

inline constexpr QStringView screen = u"pantalla"; // posted on the maintenance screen
inline constexpr QStringView import = u"importacion";
inline constexpr QStringView copy = u"copia";
inline constexpr QStringView restore = u"restauracion"; // a version the history put back
inline constexpr QStringView load = u"carga"; // the installation's own data (the demo)
inline constexpr QStringView other = u"otro";

// The origin of what this thread writes now: the innermost Scope's; empty outside any.
QString current();

// Makes `origin` the current one while it lives; scopes nest, and the one outside comes back.
class Scope {
public:
    explicit Scope(QStringView origin);
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

private:
    QString m_outer;
};

} // namespace WriteOrigin
