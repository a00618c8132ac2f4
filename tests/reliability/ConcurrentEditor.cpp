// One user of the screen, as a process of its own: in a bounded loop it reads the rules, adds one
// to the counter rule's workflow number and posts it, then inserts the next rule of a sequence
// that another editor inserts too. It reports what it did on standard output:
//
//     increments=N conflicts=N inserted=N duplicates=N errors=N first=increment|conflict
//
// and every unexpected message on standard error.
//
// Given a last argument, "general" or "particular", it races instead: for a sequence of items
// that another editor goes through too, it checks as the record rules do before posting whether
// a rule with that kind of expense may be inserted, and inserts it if so. It reports
//
//     inserted=N refused=N caught=N errors=N first=inserted|refused|caught
//
// refused counting the refusals of its own check, caught those of the server's.
//
// The two editors meet in the folder MEETING before their first write, each having read what it
// is about to write over: the first writes of the two race for certain, and `first` says how
// this editor's ended. An editor that waits a minute there for the other gives up (exit 1).
//
// Usage: vardel_concurrent_editor PROTOCOL SERVER DATABASE USER ITERATIONS MEETING
//            [general|particular]

#include "RuleSession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <cstdio>

using namespace Reliability;

namespace {
// The rule whose workflow number both editors raise, and the first item code they insert.
constexpr int counterItem = 1;
constexpr int counterExpense = 10;
constexpr int firstInsertedItem = 500;
// The first item of the race, and the demo's general and particular expenses of company 1.
constexpr int firstRacedItem = 700;
constexpr int generalExpense = 1;
constexpr int particularExpense = 10;

const QString generalTaken = QStringLiteral(
    "No puede ingresar un gasto general.\rYa existen otro gastos relacionados al mismo concepto.");
const QString particularTaken = QStringLiteral(
    "No puede ingresar un gasto particular.\rYa existe un gasto general relacionado al mismo concepto.");

void report(const QString &message)
{
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

// Leaves this editor's mark in `folder` and waits there for the other's; false, said on standard
// error, when it does not come.
bool meetTheOther(const QString &folder)
{
    const QDir meeting(folder);
    QFile mark(meeting.filePath(QString::number(QCoreApplication::applicationPid())));
    if (!mark.open(QIODevice::WriteOnly)) {
        report(mark.fileName() + QStringLiteral(": ") + mark.errorString());
        return false;
    }
    mark.close();
    const QDeadlineTimer patience(60000);
    while (meeting.entryList(QDir::Files).size() < 2) {
        if (patience.hasExpired()) {
            report(QStringLiteral("the other editor never came to ") + folder);
            return false;
        }
        QThread::msleep(5);
    }
    return true;
}
// The check the record rules make before posting, for other items (letter O) of company 1.
bool expenseRuleAllows(RuleSession &session, bool general, int item)
{
    const QString statement = general
        ? QStringLiteral(
            " SELECT *   FROM NM_ICIMP  WHERE COD_EMPR = :P_COD_EMPR    AND COD_CONC = :P_COD_CONC   AND "
            "TIP_CONC = 'O'")
        : QStringLiteral(
            " SELECT A.COD_EMPR    FROM NM_ICIMP A, NM_GACON B   WHERE A.COD_EMPR = B.COD_EMPR     AND "
            "A.COD_GAST = B.COD_GAST     AND B.TIP_GAST = 'G'    AND A.COD_EMPR = :P_COD_EMPR     AND "
            "A.COD_CONC = :P_COD_CONC     AND A.TIP_CONC = 'O'");
    return session.server()
               .provider(QStringLiteral("DtsPGeneral"))
               ->execute(statement,
                   { { QStringLiteral("P_COD_EMPR"), FieldType::SmallInt, 1 },
                       { QStringLiteral("P_COD_CONC"), FieldType::SmallInt, item } })
               .rowCount()
        == 0;
}

int race(RuleSession &session, bool general, int iterations, const QString &meeting)
{
    const QString refusal = general ? generalTaken : particularTaken;
    int inserted = 0;
    int refused = 0;
    int caught = 0;
    int errors = 0;
    const char *first = "none";
    DataSet &rules = session.rules();
    rules.open();
    for (int i = 0; i < iterations; ++i) {
        const int item = firstRacedItem + i;
        const bool allowed = expenseRuleAllows(session, general, item);
        if (i == 0 && !meetTheOther(meeting))
            return 1;
        if (!allowed) {
            ++refused;
            if (i == 0)
                first = "refused";
            continue;
        }
        session.typeNewRule(
            typedRule(1, item, general ? generalExpense : particularExpense, QStringLiteral("O")),
            QStringLiteral("EDITOR"));
        try {
            rules.postAndApply();
            ++inserted;
            if (i == 0)
                first = "inserted";
        } catch (const Exception &error) {
            if (error.message() == refusal) {
                ++caught;
                if (i == 0)
                    first = "caught";
            } else {
                ++errors;
                report(error.message());
            }
            rules.cancel();
        }
    }
    std::printf("inserted=%d refused=%d caught=%d errors=%d first=%s\n", inserted, refused, caught,
        errors, first);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const QString mode = arguments.size() == 8 ? arguments.at(7) : QString();
    if ((arguments.size() != 7 && arguments.size() != 8)
        || (arguments.size() == 8 && mode != u"general" && mode != u"particular")) {
        report(QStringLiteral("usage: vardel_concurrent_editor PROTOCOL SERVER DATABASE USER "
                              "ITERATIONS MEETING [general|particular]"));
        return 2;
    }
    const ConnectionSettings settings { arguments.at(1), arguments.at(2), arguments.at(3),
        arguments.at(4), {} };
    const int iterations = arguments.at(5).toInt();
    const QString meeting = arguments.at(6);
    if (!mode.isEmpty()) {
        try {
            RuleSession session(settings);
            return race(session, mode == u"general", iterations, meeting);
        } catch (const Exception &error) {
            report(error.message());
            return 1;
        }
    }

    int increments = 0;
    int conflicts = 0;
    int inserted = 0;
    int duplicates = 0;
    int errors = 0;
    const char *first = "none";
    try {
        RuleSession session(settings);
        DataSet &rules = session.rules();
        for (int i = 0; i < iterations; ++i) {
            rules.close();
            rules.open();
            if (!session.locateRule(1, counterItem, counterExpense, QStringLiteral("C"))) {
                report(QStringLiteral("the counter rule is gone"));
                return 1;
            }
            rules.edit();
            Field *counter = rules.fieldByName(QStringLiteral("CAS_CONT"));
            counter->setAsInteger(counter->asInteger() + 1);
            if (i == 0 && !meetTheOther(meeting))
                return 1;
            try {
                rules.postAndApply();
                ++increments;
                if (i == 0)
                    first = "increment";
            } catch (const Exception &error) {
                if (error.message() == conflictMessage) {
                    ++conflicts;
                    if (i == 0)
                        first = "conflict";
                } else {
                    ++errors;
                    report(error.message());
                }
                rules.cancel();
            }

            // A particular expense: the sequence meets only the key, not the general-expense rule.
            session.typeNewRule(
                typedRule(1, firstInsertedItem + i, particularExpense, QStringLiteral("O")),
                QStringLiteral("EDITOR"));
            try {
                rules.postAndApply();
                ++inserted;
            } catch (const Exception &error) {
                if (error.message().startsWith(QStringLiteral("Ya existe una regla "))) {
                    ++duplicates;
                } else {
                    ++errors;
                    report(error.message());
                }
                rules.cancel();
            }
        }
    } catch (const Exception &error) {
        report(error.message());
        return 1;
    }
    std::printf("increments=%d conflicts=%d inserted=%d duplicates=%d errors=%d first=%s\n",
        increments, conflicts, inserted, duplicates, errors, first);
    return 0;
}
