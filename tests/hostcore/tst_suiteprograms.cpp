/*
 * Checks how a configured program name becomes a path inside the suite's folder, and which
 * environment variables a started program receives. The folder comes from the global
 * gStDirProgramas, which the path test sets for each row. No program is started here: only the
 * computed path and environment are looked at.
 */
#include "SuitePrograms.h"
#include "Ugnnorma.h"

#include <QTest>

class TestSuitePrograms : public QObject {
    Q_OBJECT
private slots:
    // Runs after each test row, so a folder set for one never reaches the next.
    void cleanup() { gStDirProgramas.clear(); }
    void aProgramIsTakenInsideTheFolder_data();
    void aProgramIsTakenInsideTheFolder();
    void programsStartWithoutThePasswords();
};

// An empty path stands for refusal.
void TestSuitePrograms::aProgramIsTakenInsideTheFolder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("path");
    const QString folder = QStringLiteral("/srv/vardel/programas");
    QTest::newRow("a relative path lands in the folder")
        << folder << "Nómina/Maestros/Conceptos de Nómina"
        << folder + "/Nómina/Maestros/Conceptos de Nómina";
    QTest::newRow("blanks around it are not part of the name")
        << folder << "  VNmConce " << folder + "/VNmConce";
    // Climbing is judged by where the path ends, not by the presence of "..": this one comes back
    // to the folder itself and goes on to VNmBepro.
    QTest::newRow("a climb that stays inside is cleaned")
        << folder << "Nómina/../VNmBepro" << folder + "/VNmBepro";
    QTest::newRow("the folder is taken clean") << "/srv/vardel/../vardel/programas/"
                                               << "VNmConce" << folder + "/VNmConce";
    QTest::newRow("no folder configured: none") << ""
                                                << "VNmConce"
                                                << "";
    QTest::newRow("a relative folder: none") << "programas"
                                             << "VNmConce"
                                             << "";
    QTest::newRow("a blank program: none") << folder << "  "
                                           << "";
    QTest::newRow("an absolute program: none") << folder << "/bin/sh"
                                               << "";
    QTest::newRow("a climb out of the folder: none") << folder << "../VNmConce"
                                                     << "";
    // The first ".." only undoes Nómina; the other two climb to /srv, which gives /srv/bin/sh.
    QTest::newRow("a climb out hidden in the middle: none") << folder << "Nómina/../../../bin/sh"
                                                            << "";
    QTest::newRow("the folder itself: none") << folder << "Nómina/.."
                                             << "";
}

void TestSuitePrograms::aProgramIsTakenInsideTheFolder()
{
    QFETCH(QString, folder);
    QFETCH(QString, program);
    gStDirProgramas = folder;
    QTEST(programPath(program), "path");
}

void TestSuitePrograms::programsStartWithoutThePasswords()
{
    qputenv("VARDEL_PASSWORD", "Clave-De-Prueba");
    qputenv("PGPASSWORD", "Pg-Clave-De-Prueba");
    // An ordinary variable shows that the passwords are taken out one by one and the rest of the
    // environment is passed on.
    qputenv("VARDEL_PRUEBA_OTRA", "se queda");
    const QProcessEnvironment environment = programEnvironment();
    // The variables are removed before the checks, because a failing check returns at once and
    // would leave them set.
    qunsetenv("VARDEL_PASSWORD");
    qunsetenv("PGPASSWORD");
    qunsetenv("VARDEL_PRUEBA_OTRA");
    QVERIFY(!environment.contains(QStringLiteral("VARDEL_PASSWORD")));
    QVERIFY(!environment.contains(QStringLiteral("PGPASSWORD")));
    QCOMPARE(environment.value(QStringLiteral("VARDEL_PRUEBA_OTRA")), QStringLiteral("se queda"));
}

QTEST_APPLESS_MAIN(TestSuitePrograms)
#include "tst_suiteprograms.moc"
