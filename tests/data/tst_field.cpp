/*
 * Checks what a single Field accepts, how it converts what is written and how it refuses the rest.
 * Most tests build a OneFieldRecord, whose dataset is already in edit mode on a null row, write to
 * the field and read back both value and text. Where a write must fail, they catch the exception,
 * check its message and see that the field still holds what it held before. Data rows carry the
 * field type as an int, which the test casts back to FieldType.
 */
#include "DataSet.h"
#include "Exceptions.h"
#include "MemoryProvider.h"

#include <QTest>

// One row with one field of the type under test, held in edit mode so the field can be written.
class OneFieldRecord {
public:
    // The order matters: the field is there before the dataset opens, the provider's column has
    // the same name so that its value reaches the field, and edit needs an open dataset with a
    // row. The single value is null, so each test starts from a null field.
    explicit OneFieldRecord(const FieldDefinition &definition)
    {
        field = dataSet.addField(definition);
        provider.addColumn(definition.name, definition.type, definition.size);
        provider.addRow({ QVariant() });
        dataSet.setProvider(&provider);
        dataSet.open();
        dataSet.edit();
    }

    // Declared before the dataset, which is given its address, so that it is destroyed after it.
    MemoryProvider provider;
    DataSet dataSet;
    // Comes from the dataset's addField and is not deleted here. It may be used as long as the
    // record lives.
    Field *field = nullptr;
};

namespace {

// The column name is fixed, so tests that look for the field in an error message pass a label to
// recognise it by.
FieldDefinition definition(FieldType type, int size = 0, const QString &label = QString())
{
    FieldDefinition result;
    result.name = QStringLiteral("campo");
    result.type = type;
    result.size = size;
    result.displayLabel = label;
    return result;
}

} // namespace

class TestField : public QObject {
    Q_OBJECT
private slots:
    void nullReadsAsEmptyOrZero_data();
    void nullReadsAsEmptyOrZero();
    void convertsWrittenText_data();
    void convertsWrittenText();
    void refusesTextThatIsNoNumber_data();
    void refusesTextThatIsNoNumber();
    void refusesValuesOutOfRange_data();
    void refusesValuesOutOfRange();
    void refusesTextOutsideTheCodePageOrWidth_data();
    void refusesTextOutsideTheCodePageOrWidth();
    void emptyTextClearsTheField();
    void refusesWritesWhileBrowsing();
    void refusesCalculatedWritesOutsideTheCalculation();
    void describesItself();
};

void TestField::nullReadsAsEmptyOrZero_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("small integer") << int(FieldType::SmallInt);
    QTest::newRow("integer") << int(FieldType::Integer);
    QTest::newRow("float") << int(FieldType::Float);
    QTest::newRow("text") << int(FieldType::String);
}

void TestField::nullReadsAsEmptyOrZero()
{
    QFETCH(int, type);
    OneFieldRecord record(definition(FieldType(type), 10));
    QVERIFY(record.field->isNull());
    QVERIFY(record.field->value().isNull());
    QCOMPARE(record.field->asString(), QString());
    // A null reads as 0, just like a stored 0. Only isNull tells them apart.
    QCOMPARE(record.field->asInteger(), 0);
    QCOMPARE(record.field->asFloat(), 0.0);
}

void TestField::convertsWrittenText_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("asString");

    QTest::newRow("small integer") << int(FieldType::SmallInt) << "-12" << QVariant(-12) << "-12";
    // Blanks before a number are accepted, but one after it is refused, as "12 " shows further
    // down.
    QTest::newRow("integer with leading blanks")
        << int(FieldType::Integer) << "  42" << QVariant(42) << "42";
    // All ten digits must survive being turned into text: six significant digits would give
    // 9.00123e+08.
    QTest::newRow("float with a decimal point")
        << int(FieldType::Float) << "900123456.5" << QVariant(900123456.5) << "900123456.5";
    // Either sign is understood when writing, but the text read back has a point.
    QTest::newRow("float with a decimal comma")
        << int(FieldType::Float) << "2,25" << QVariant(2.25) << "2.25";
    QTest::newRow("whole float shows no decimals")
        << int(FieldType::Float) << "800100200" << QVariant(800100200.0) << "800100200";
    // The day comes first: 05/03 is the 5th of March.
    QTest::newRow("date and time")
        << int(FieldType::DateTime) << "05/03/2024 14:30:00"
        << QVariant(QDateTime(QDate(2024, 3, 5), QTime(14, 30))) << "05/03/2024 14:30:00";
    // Year-first text is understood as well but reads back with the day first. A time of 00:00 is
    // left out, so the text written and the text read differ.
    QTest::newRow("date at midnight shows the date only")
        << int(FieldType::DateTime) << "2024-03-05"
        << QVariant(QDateTime(QDate(2024, 3, 5), QTime(0, 0))) << "05/03/2024";
    // Text is stored as given, without trimming.
    QTest::newRow("text keeps its blanks")
        << int(FieldType::String) << " Ñandú " << QVariant(QStringLiteral(" Ñandú ")) << " Ñandú ";
}

void TestField::convertsWrittenText()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QVariant, value);
    QFETCH(QString, asString);

    OneFieldRecord record(definition(FieldType(type), 20));
    record.field->setAsString(text);
    QCOMPARE(record.field->value(), value);
    QCOMPARE(record.field->asString(), asString);
}

void TestField::refusesTextThatIsNoNumber_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("letters after digits") << int(FieldType::Integer) << "12a"
                                          << "'12a' is not a valid integer value";
    QTest::newRow("trailing blank") << int(FieldType::SmallInt) << "12 "
                                    << "'12 ' is not a valid integer value";
    QTest::newRow("decimals for an integer") << int(FieldType::Integer) << "1.5"
                                             << "'1.5' is not a valid integer value";
    QTest::newRow("words for a float") << int(FieldType::Float) << "doce"
                                       << "'doce' is not a valid floating point value";
    QTest::newRow("words for a date") << int(FieldType::DateTime) << "ayer"
                                      << "'ayer' is not a valid date and time";
    // What the user typed is quoted up to a readable length.
    const QString megabyte(1024 * 1024, u'9');
    // Sixty characters and an ellipsis, so 61 characters stand between the quotes of the message.
    const QString quoted = megabyte.left(60) + u'…';
    QTest::newRow("a megabyte of digits for an integer is quoted cut")
        << int(FieldType::Integer) << megabyte
        << QStringLiteral("'%1' is not a valid integer value").arg(quoted);
    // The x that makes this text invalid lies far beyond the cut, so the quoted part is the same
    // as for digits alone.
    QTest::newRow("a megabyte of digits and a letter for a float is quoted cut")
        << int(FieldType::Float) << megabyte + u'x'
        << QStringLiteral("'%1' is not a valid floating point value").arg(quoted);
    QTest::newRow("a megabyte for a date is quoted cut")
        << int(FieldType::DateTime) << megabyte
        << QStringLiteral("'%1' is not a valid date and time").arg(quoted);
}

void TestField::refusesTextThatIsNoNumber()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QString, message);

    OneFieldRecord record(definition(FieldType(type)));
    try {
        record.field->setAsString(text);
        QFAIL("the text was accepted");
    } catch (const EConvertError &error) {
        QCOMPARE(error.message(), message);
    }
    // A refused text leaves the field null, with no part of the number stored.
    QVERIFY(record.field->isNull());
}

void TestField::refusesValuesOutOfRange_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("accepted");
    // A small integer goes from -32768 to 32767, and both ends are accepted.
    QTest::newRow("small integer at its top")
        << int(FieldType::SmallInt) << QVariant(32767) << true;
    QTest::newRow("small integer at its bottom")
        << int(FieldType::SmallInt) << QVariant(-32768) << true;
    QTest::newRow("small integer above its top")
        << int(FieldType::SmallInt) << QVariant(32768) << false;
    // Text is converted first and then held to the same range as a number.
    QTest::newRow("small integer written as text above its top")
        << int(FieldType::SmallInt) << QVariant(QStringLiteral("40000")) << false;
    // This is 8589934592, whose lower 32 bits are all zero. Cutting it down instead of refusing it
    // would store a plausible 0.
    QTest::newRow("integer above 32 bits")
        << int(FieldType::Integer) << QVariant(qlonglong(1) << 33) << false;
}

void TestField::refusesValuesOutOfRange()
{
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(bool, accepted);

    OneFieldRecord record(definition(FieldType(type), 0, QStringLiteral("Empresa")));
    try {
        record.field->setValue(value);
        // Both outcomes are checked: reaching this line with a value that should be refused fails,
        // and so does landing in the handler with one that should be accepted.
        QVERIFY(accepted);
        QCOMPARE(record.field->value().toLongLong(), value.toLongLong());
    } catch (const EDatabaseError &error) {
        QVERIFY2(!accepted, qPrintable(error.message()));
        // The message names the field by its label, not by its name "campo".
        QVERIFY2(
            error.message().contains(QStringLiteral("'Empresa'")), qPrintable(error.message()));
        QVERIFY(record.field->isNull());
    }
}

void TestField::refusesTextOutsideTheCodePageOrWidth_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    // The euro sign and the curly quotes are not in Latin-1, so the set of characters accepted
    // must be wider than that.
    QTest::newRow("Spanish letters and the euro sign fit") << QStringLiteral("Año € ñ “x”") << true;
    // The field is 16 wide: these 16 characters fit, and the 17 of the next row do not.
    QTest::newRow("exactly the width fits") << QStringLiteral("1234567890123456") << true;
    QTest::newRow("one more than the width is refused")
        << QStringLiteral("12345678901234567") << false;
    QTest::newRow("a Greek letter is refused") << QStringLiteral("cuenta α") << false;
    // The letter must be refused, not quietly replaced by a plain a.
    QTest::newRow("a letter outside the code page is refused") << QStringLiteral("ā") << false;
    QTest::newRow("an emoji is refused") << QStringLiteral("caja 😀") << false;
}

void TestField::refusesTextOutsideTheCodePageOrWidth()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);

    OneFieldRecord record(definition(FieldType::String, 16, QStringLiteral("Cuenta Contable")));
    // A value written beforehand shows whether a refusal keeps it; the handler expects to find it
    // unchanged.
    record.field->setAsString(QStringLiteral("previo"));
    try {
        record.field->setAsString(text);
        QVERIFY(accepted);
        QCOMPARE(record.field->asString(), text);
    } catch (const EDatabaseError &error) {
        QVERIFY2(!accepted, qPrintable(error.message()));
        QVERIFY2(error.message().contains(QStringLiteral("'Cuenta Contable'")),
            qPrintable(error.message()));
        QCOMPARE(record.field->asString(), QStringLiteral("previo"));
    }
}

void TestField::emptyTextClearsTheField()
{
    OneFieldRecord text(definition(FieldType::String, 10));
    text.field->setAsString(QStringLiteral("x"));
    // This string is empty but not a null QString, and it must still leave the field null.
    text.field->setAsString(QString(""));
    QVERIFY(text.field->isNull());

    OneFieldRecord number(definition(FieldType::SmallInt));
    number.field->setAsInteger(3);
    // For a number, empty text clears the field as well and does not count as text that fails to
    // convert.
    number.field->setAsString(QString(""));
    QVERIFY(number.field->isNull());
    QCOMPARE(number.field->asInteger(), 0);
}

void TestField::refusesWritesWhileBrowsing()
{
    OneFieldRecord record(definition(FieldType::Integer));
    record.dataSet.setObjectName(QStringLiteral("QryPrueba"));
    // The record starts in edit mode; cancelling takes it back to browsing, where writes are
    // refused. The object name set before is what the message begins with.
    record.dataSet.cancel();
    try {
        record.field->setAsInteger(1);
        QFAIL("a browsing dataset took a value");
    } catch (const EDatabaseError &error) {
        QCOMPARE(error.message(), QStringLiteral("QryPrueba: Dataset not in edit or insert mode"));
    }
}

void TestField::refusesCalculatedWritesOutsideTheCalculation()
{
    MemoryProvider provider;
    provider.addColumn(QStringLiteral("codigo"), FieldType::Integer);
    provider.addRow({ 7 });
    DataSet dataSet;
    Field *code = dataSet.addField(makeField(QStringLiteral("codigo"), FieldType::Integer));
    Field *name = dataSet.addField(
        makeField(QStringLiteral("nombre"), FieldType::String, 20, FieldKind::Calculated));
    // The handler may write the calculated field because it runs as part of the calculation. The
    // same call from outside is refused below.
    dataSet.setOnCalcFields(
        [&](DataSet *) { name->setAsString(QStringLiteral("Código %1").arg(code->asInteger())); });
    dataSet.setProvider(&provider);
    dataSet.open();

    QCOMPARE(name->asString(), QStringLiteral("Código 7"));
    // In edit mode an ordinary field could be written, so the refusal that follows is due to the
    // field being calculated.
    dataSet.edit();
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, name->setAsString(QStringLiteral("a mano")));
    QCOMPARE(name->asString(), QStringLiteral("Código 7"));
}

void TestField::describesItself()
{
    // No provider is set and nothing is opened: fields can be added, found and described on a
    // closed dataset.
    DataSet dataSet;
    FieldDefinition key = makeField(QStringLiteral("cod_empr"), FieldType::SmallInt);
    key.required = true;
    key.providerFlags = ProviderFlag::InKey | ProviderFlag::InUpdate | ProviderFlag::InWhere;
    Field *field = dataSet.addField(key);
    // Without a label of its own the field shows its name.
    QCOMPARE(field->displayLabel(), QStringLiteral("cod_empr"));
    field->setDisplayLabel(QStringLiteral("Empresa"));
    QCOMPARE(field->displayLabel(), QStringLiteral("Empresa"));
    QCOMPARE(dataSet.findField(QStringLiteral("COD_EMPR")), field);
    QVERIFY(field->providerFlags().testFlag(ProviderFlag::InKey));
    QVERIFY(!field->isCalculated());
    // Field names ignore case, so COD_EMPR would be a second cod_empr and is refused, even with
    // another type.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError,
        dataSet.addField(makeField(QStringLiteral("COD_EMPR"), FieldType::Integer)));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, dataSet.fieldByName(QStringLiteral("nada")));
}

QTEST_GUILESS_MAIN(TestField)
#include "tst_field.moc"
