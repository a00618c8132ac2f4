// The folders the shell makes for its default database, and what it says when it cannot.

#include "DataFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

class TestDataFolder : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void aFolderThatCannotBeMadeIsNamedCut_data();
    void aFolderThatCannotBeMadeIsNamedCut();

private:
    QTemporaryDir m_dir;
    QString m_long; // a folder whose path is longer than a message quotes
};

void TestDataFolder::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_long = m_dir.filePath(QString(120, u'a') + u'/' + QString(120, u'b'));
    QVERIFY(QDir().mkpath(m_long));
    QFile file(m_long + QStringLiteral("/archivo"));
    QVERIFY(file.open(QIODevice::WriteOnly));
}

void TestDataFolder::aFolderThatCannotBeMadeIsNamedCut_data()
{
    QTest::addColumn<QString>("below"); // below the long folder, the database file
    QTest::addColumn<QString>("folder"); // below the long folder, the folder named
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder below a file cannot be made")
        << "archivo/datos/demo.sqlite"
        << "archivo/datos" << QString::fromLocal8Bit(std::strerror(ENOTDIR));
    QTest::newRow("a file stands where the folder belongs") << "archivo/demo.sqlite"
                                                            << "archivo"
                                                            << "no es una carpeta";
}

void TestDataFolder::aFolderThatCannotBeMadeIsNamedCut()
{
    QFETCH(QString, below);
    QFETCH(QString, folder);
    QFETCH(QString, reason);
    const QString named = m_long + u'/' + folder;
    QVERIFY(named.size() > 250);

    QString error;
    QVERIFY(!makeFoldersFor(m_long + u'/' + below, error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(named).left(200) + u'…'), qPrintable(error));
    QVERIFY2(!error.contains(named), qPrintable(error));
    QVERIFY2(error.contains(reason), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestDataFolder)
#include "tst_datafolder.moc"
