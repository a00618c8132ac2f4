/*
 * Opens the database, asks the role's level and closes the connection again on leaving the try
 * block, turning the module's exceptions into fields of the result.
 */
#include "ConnectionCheck.h"

#include "Database.h"

ConnectionCheck ConnectionCheck::attempt(const ConnectionSettings &settings)
{
    ConnectionCheck check;
    try {
        const std::unique_ptr<Database> database = Database::open(settings, InitialData::None);
        check.level = AccessLevels::of(*database);
        // The opening succeeded at this point; without this, succeeded() would be true for a role
        // that can read nothing.
        if (check.level == AccessLevel::None) {
            check.problem = ConnectionProblem::NoRights;
            check.message = ConnectionTerms::message(ConnectionProblem::NoRights,
                AccessLevels::currentRole(*database), database->description(), settings.server,
                settings.database);
        }
    } catch (const EConnectionError &error) {
        // This handler comes before the general one, which would reduce the problem to Other.
        check.problem = error.problem();
        check.message = error.message();
        check.details = error.details();
    } catch (const Exception &error) {
        check.problem = ConnectionProblem::Other;
        check.message = error.message();
        check.details = error.details();
    }
    return check;
}
