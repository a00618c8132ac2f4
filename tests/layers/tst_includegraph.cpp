// The table of layers in docs/ARCHITECTURE.md is the folders' include graph and link graph: the
// sources include only what their folder's row allows, the rows name exactly the folders each
// folder's targets link, and every folder has a row. The same checker, run on a small tree of
// its own with forbidden includes, names each one.

#include "LayerCheck.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Writes `files` (a path under the root to its text) into `root`; empty when it did.
QString writeTree(const QTemporaryDir &root, const QList<std::pair<QString, QString>> &files)
{
    for (const auto &[path, text] : files) {
        const QString full = root.filePath(path);
        QDir().mkpath(QFileInfo(full).path());
        QFile file(full);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
            return QStringLiteral("%1: %2").arg(path, file.errorString());
    }
    return {};
}

// QCOMPARE tells two lists apart only by their sizes or their first difference: when they
// differ, every finding of both is printed first, a line each, to read what went wrong.
void showWhenDifferent(const QStringList &findings, const QStringList &expected)
{
    if (findings == expected)
        return;
    qWarning().noquote() << "findings:\n" + findings.join(u'\n');
    if (!expected.isEmpty())
        qWarning().noquote() << "expected:\n" + expected.join(u'\n');
}

} // namespace

class TestIncludeGraph : public QObject {
    Q_OBJECT
private slots:
    void theSourcesIncludeOnlyWhatTheirRowsAllow();
    void theRowsNameTheFoldersEachFolderLinks();
    void aTreeThatBreaksItsTableIsRefusedLineByLine();
    void aTableThatCannotBeReadAsMeantIsRefused_data();
    void aTableThatCannotBeReadAsMeantIsRefused();
};

void TestIncludeGraph::theSourcesIncludeOnlyWhatTheirRowsAllow()
{
    const QStringList findings = LayerCheck::findings(
        QStringLiteral(VARDEL_SOURCE_DIR), QStringLiteral(VARDEL_ARCHITECTURE));
    showWhenDifferent(findings, {});
    QCOMPARE(findings, QStringList());
}

void TestIncludeGraph::theRowsNameTheFoldersEachFolderLinks()
{
    const QStringList findings = LayerCheck::linkFindings(
        QStringLiteral(VARDEL_ARCHITECTURE), QStringLiteral(VARDEL_LINKED_FOLDERS));
    showWhenDifferent(findings, {});
    QCOMPARE(findings, QStringList());
}

// The fixture's table: base <- middle <- top, plugin beside top, and top may include the one
// header plugin/Contract.h. Its sources include what is allowed directly, through another row
// and by that single header; and what is not: a folder above (middle includes top), another
// header of plugin (from a source and from a form), a header the tree lacks. src/extra has no
// row, `gone` no folder.
void TestIncludeGraph::aTreeThatBreaksItsTableIsRefusedLineByLine()
{
    const QString fixture = QStringLiteral(VARDEL_FIXTURE_DIR);

    const QStringList findings = LayerCheck::findings(
        fixture + QStringLiteral("/src"), fixture + QStringLiteral("/ARCHITECTURE.md"));

    const QStringList expected {
        QStringLiteral("ARCHITECTURE.md:12: `gone` is no folder of src"),
        QStringLiteral("src/extra holds sources but has no row in ARCHITECTURE.md"),
        QStringLiteral("src/middle/Middle.cpp:4: middle may not include top (Top.h)"),
        QStringLiteral("src/top/Panel.ui:9: top may not include plugin (Inner.h)"),
        QStringLiteral("src/top/Top.cpp:8: top may not include plugin (Inner.h)"),
        QStringLiteral("src/top/Top.cpp:9: \"Missing.h\" is no header of src"),
    };
    showWhenDifferent(findings, expected);
    QCOMPARE(findings, expected);
}

void TestIncludeGraph::aTableThatCannotBeReadAsMeantIsRefused_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("expected");

    const QString heading = QStringLiteral("| folder | may include |\n|---|---|\n");
    QTest::newRow("a table that allows what the tree includes passes")
        << heading + QStringLiteral("| `a` | Qt |\n| `b` | `a` |\n") << QStringList();
    QTest::newRow("two rows that name each other go round")
        << heading + QStringLiteral("| `a` | `b` |\n| `b` | `a` |\n")
        << QStringList { QStringLiteral("ARCHITECTURE.md: the table goes round: a -> b -> a") };
    QTest::newRow("a row for a folder twice")
        << heading + QStringLiteral("| `a` | |\n| `b` | `a` |\n| `a` | `b` |\n")
        << QStringList { QStringLiteral("ARCHITECTURE.md:7: `a` has a row already") };
    QTest::newRow("a row without its folder in backticks")
        << heading + QStringLiteral("| `a` | |\n| `b` | `a` |\n| c | `a` |\n")
        << QStringList {
               QStringLiteral("ARCHITECTURE.md:7: the row names 0 folders in backticks, not one"),
           };
    QTest::newRow("a row that allows a folder or a header the tree lacks")
        << heading + QStringLiteral("| `a` | `z` |\n| `b` | `a`, `a/Z.h` |\n")
        << QStringList {
               QStringLiteral("ARCHITECTURE.md:5: `a` may include `z`, which is no folder of src"),
               QStringLiteral(
                   "ARCHITECTURE.md:6: `b` may include `a/Z.h`, which is no header of src"),
           };
    QTest::newRow("a document without the table")
        << QStringLiteral("| folder | what |\n|---|---|\n| `a` | |\n")
        << QStringList {
               QStringLiteral(
                   "ARCHITECTURE.md: no table with a \"folder\" and a \"may include\" column"),
               QStringLiteral("src/a holds sources but has no row in ARCHITECTURE.md"),
               QStringLiteral("src/b holds sources but has no row in ARCHITECTURE.md"),
           };
}

// Each table above is held to the same tree: b/B.h includes a/A.h.
void TestIncludeGraph::aTableThatCannotBeReadAsMeantIsRefused()
{
    QFETCH(QString, table);
    QFETCH(QStringList, expected);
    QTemporaryDir root;
    QVERIFY2(root.isValid(), qPrintable(root.errorString()));
    const QString written = writeTree(root,
        {
            { QStringLiteral("ARCHITECTURE.md"), QStringLiteral("# Layers\n\n") + table },
            { QStringLiteral("src/a/A.h"), QStringLiteral("#pragma once\n") },
            { QStringLiteral("src/b/B.h"), QStringLiteral("#pragma once\n#include \"A.h\"\n") },
        });
    QCOMPARE(written, QString());

    const QStringList findings = LayerCheck::findings(
        root.filePath(QStringLiteral("src")), root.filePath(QStringLiteral("ARCHITECTURE.md")));
    showWhenDifferent(findings, expected);
    QCOMPARE(findings, expected);
}

QTEST_GUILESS_MAIN(TestIncludeGraph)
#include "tst_includegraph.moc"
