// tools/build.sh on a tree that already exists: options given at a later run take effect, as
// they do at the first one. The script is run from a copy beside a small project of its own, so
// the test configures nothing of the real tree.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

const char probeProject[] = R"(cmake_minimum_required(VERSION 3.25)
project(probe NONE)
option(VARDEL_WERROR "warnings as errors" OFF)
set(PROBE_LEVEL "none" CACHE STRING "a string option")
)";

// A project beside a copy of the script, laid out as the script expects (tools/ under the root).
class ProbeProject {
public:
    bool make(QString *error)
    {
        if (!m_root.isValid()) {
            *error = m_root.errorString();
            return false;
        }
        QDir().mkpath(m_root.filePath(QStringLiteral("tools")));
        const QString script = m_root.filePath(QStringLiteral("tools/build.sh"));
        if (!QFile::copy(QStringLiteral(VARDEL_TOOLS_DIR "/build.sh"), script)) {
            *error = QStringLiteral("no se pudo copiar tools/build.sh");
            return false;
        }
        QFile project(m_root.filePath(QStringLiteral("CMakeLists.txt")));
        if (!project.open(QIODevice::WriteOnly) || project.write(probeProject) < 0) {
            *error = project.errorString();
            return false;
        }
        return true;
    }

    // Runs the script on the tree `tree`; empty when it succeeded, else what it printed.
    QString build(const QString &tree, const QStringList &options)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("bash"),
            QStringList { m_root.filePath(QStringLiteral("tools/build.sh")), tree } + options);
        if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0)
            return QStringLiteral("tools/build.sh %1 falló: %2")
                .arg(options.join(u' '), QString::fromLocal8Bit(process.readAll()));
        return {};
    }

    // The value CMake keeps for `name` in the tree's cache; empty when it has none.
    QString cached(const QString &tree, const QString &name) const
    {
        QFile cache(m_root.filePath(QStringLiteral("build/%1/CMakeCache.txt").arg(tree)));
        if (!cache.open(QIODevice::ReadOnly))
            return {};
        const QRegularExpression entry(
            QStringLiteral("^%1:[A-Z]+=(.*)$").arg(QRegularExpression::escape(name)),
            QRegularExpression::MultilineOption);
        return entry.match(QString::fromUtf8(cache.readAll())).captured(1);
    }

private:
    QTemporaryDir m_root;
};

} // namespace

class TestBuildScript : public QObject {
    Q_OBJECT
private slots:
    void optionsGivenToATreeThatExistsTakeEffect_data();
    void optionsGivenToATreeThatExistsTakeEffect();
};

void TestBuildScript::optionsGivenToATreeThatExistsTakeEffect_data()
{
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("second");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("warnings as errors asked for on the second run")
        << QStringList {} << QStringList { QStringLiteral("-DVARDEL_WERROR=ON") }
        << QStringLiteral("VARDEL_WERROR") << QStringLiteral("ON");
    QTest::newRow("warnings as errors turned off again")
        << QStringList { QStringLiteral("-DVARDEL_WERROR=ON") }
        << QStringList { QStringLiteral("-DVARDEL_WERROR=OFF") } << QStringLiteral("VARDEL_WERROR")
        << QStringLiteral("OFF");
    QTest::newRow("a build type changed")
        << QStringList { QStringLiteral("-DCMAKE_BUILD_TYPE=Debug") }
        << QStringList { QStringLiteral("-DCMAKE_BUILD_TYPE=Release") }
        << QStringLiteral("CMAKE_BUILD_TYPE") << QStringLiteral("Release");
    QTest::newRow("an option kept when the second run gives none")
        << QStringList { QStringLiteral("-DPROBE_LEVEL=high") } << QStringList {}
        << QStringLiteral("PROBE_LEVEL") << QStringLiteral("high");
}

void TestBuildScript::optionsGivenToATreeThatExistsTakeEffect()
{
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    ProbeProject project;
    QString error;
    QVERIFY2(project.make(&error), qPrintable(error));
    const QString tree = QStringLiteral("debug");

    QCOMPARE(project.build(tree, first), QString());
    QCOMPARE(project.build(tree, second), QString());

    QCOMPARE(project.cached(tree, name), expected);
}

QTEST_GUILESS_MAIN(TestBuildScript)
#include "tst_buildscript.moc"
