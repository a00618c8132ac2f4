// One user of the screen, as a process of its own: in a bounded loop it reads the rules, adds one
// to the counter rule's workflow number and posts it, then inserts the next rule of a sequence
// that another editor inserts too. It reports what it did on standard output:
//
//     increments=N conflicts=N inserted=N duplicates=N errors=N
//
// and every unexpected message on standard error.
//
// Usage: vardel_concurrent_editor PROTOCOL SERVER DATABASE USER ITERATIONS

#include "RuleSession.h"

#include <QCoreApplication>

#include <cstdio>

using namespace Reliability;

namespace {
// The rule whose workflow number both editors raise, and the first item code they insert.
constexpr int counterItem = 1;
constexpr int counterExpense = 10;
constexpr int firstInsertedItem = 500;

void report(const QString &message)
{
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 6) {
        report(QStringLiteral("usage: vardel_concurrent_editor PROTOCOL SERVER DATABASE USER ITERATIONS"));
        return 2;
    }
    const ConnectionSettings settings{arguments.at(1), arguments.at(2), arguments.at(3), arguments.at(4), {}};
    const int iterations = arguments.at(5).toInt();

    int increments = 0;
    int conflicts = 0;
    int inserted = 0;
    int duplicates = 0;
    int errors = 0;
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
            try {
                rules.postAndApply();
                ++increments;
            } catch (const Exception &error) {
                if (error.message() == conflictMessage) {
                    ++conflicts;
                } else {
                    ++errors;
                    report(error.message());
                }
                rules.cancel();
            }

            session.typeNewRule(typedRule(1, firstInsertedItem + i, 1, QStringLiteral("O")), QStringLiteral("EDITOR"));
            try {
                rules.postAndApply();
                ++inserted;
            } catch (const Exception &error) {
                if (error.message().startsWith(QStringLiteral("Ya existe un registro en NM_ICIMP"))) {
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
    std::printf("increments=%d conflicts=%d inserted=%d duplicates=%d errors=%d\n", increments, conflicts, inserted,
                duplicates, errors);
    return 0;
}
