/*
 * Builds a search key from a text and a column type that do not fit together, and compares the
 * Spanish message of the exception with the one expected. The data function supplies type, text
 * and message, with the type carried as an int and cast back in the test. The rows pair a short
 * word, quoted whole, with a megabyte of letters, quoted cut.
 */
#include "Exceptions.h"
#include "SearchKey.h"

#include <QTest>

// A search text that the column's type cannot take is refused naming the start of the text.
class TestSearchKey : public QObject {
    Q_OBJECT
private slots:
    void aTextThatDoesNotConvertIsNamedShortly_data();
    void aTextThatDoesNotConvertIsNamedShortly();
};

void TestSearchKey::aTextThatDoesNotConvertIsNamedShortly_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    const QString megabyte(1024 * 1024, u'x');
    // The quote keeps the first 60 characters and then an ellipsis, so 1048576 letters become 61
    // characters in the message, while the four letters of 'doce' stay whole.
    const QString quoted = megabyte.left(60) + u'…';
    QTest::newRow("a word for a small integer")
        << int(FieldType::SmallInt) << "doce"
        << "El texto 'doce' no se puede convertir a un entero corto";
    QTest::newRow("a word for a number names the type with its accent")
        << int(FieldType::Float) << "doce"
        << "El texto 'doce' no se puede convertir a un número";
    QTest::newRow("a megabyte of letters for a small integer is quoted cut")
        << int(FieldType::SmallInt) << megabyte
        << QStringLiteral("El texto '%1' no se puede convertir a un entero corto").arg(quoted);
    QTest::newRow("a megabyte of letters for an integer is quoted cut")
        << int(FieldType::Integer) << megabyte
        << QStringLiteral("El texto '%1' no se puede convertir a un entero").arg(quoted);
    QTest::newRow("a megabyte of letters for a number is quoted cut")
        << int(FieldType::Float) << megabyte
        << QStringLiteral("El texto '%1' no se puede convertir a un número").arg(quoted);
    QTest::newRow("a megabyte of letters for a date is quoted cut")
        << int(FieldType::DateTime) << megabyte
        << QStringLiteral("El texto '%1' no se puede convertir a una fecha").arg(quoted);
}

void TestSearchKey::aTextThatDoesNotConvertIsNamedShortly()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QString raised;
    try {
        // The conversion happens in the constructor, so the temporary is enough. If nothing is
        // thrown, raised stays empty and the comparison below fails.
        SearchKey(text, FieldType(type));
    } catch (const EVariantError &error) {
        raised = error.message();
    }
    QCOMPARE(raised, message);
}

QTEST_GUILESS_MAIN(TestSearchKey)
#include "tst_searchkey.moc"
