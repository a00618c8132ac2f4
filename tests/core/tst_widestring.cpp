/*
 * Checks the memory layout and ownership of BSTR strings: a 4-byte length in bytes, then the
 * UTF-16 units, then a null unit, with the pointer at the first unit. The tests convert from
 * QString and back, read the prefix directly, and release every string they allocate. Lengths must
 * come from the prefix and not from a search for the terminator, as texts may hold null units.
 */
#include "WideString.h"

#include <QTest>

#include <cstdlib>
#include <cstring>

class TestWideString : public QObject {
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
    void nullCountsAsEmpty();
    void textWithNullUnitsKeepsItsLength();
    void assignReleasesThePreviousString();
    void blockIsFreedFromFourBytesBefore();
};

void TestWideString::layout_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("an empty text is a block of prefix and terminator") << QString();
    QTest::newRow("ASCII text") << QStringLiteral("5b1a90c4d27f3e88");
    QTest::newRow("accented text") << QStringLiteral("Relación Cuentas - Nómina");
    // The letter, the two units of U+1F600 and the final letter make 4 units, so the prefix must
    // hold 8.
    QTest::newRow("a character outside the basic plane takes two units")
        << QString::fromUtf8("a\xF0\x9F\x98\x80z");
}

void TestWideString::layout()
{
    QFETCH(QString, text);
    BSTR string = toBstr(text);
    QVERIFY(string);
    uint32_t prefix = 0;
    // Copied out byte by byte, which avoids reading a uint32_t through a pointer to another type.
    std::memcpy(&prefix, reinterpret_cast<char *>(string) - 4, 4);
    QCOMPARE(prefix, uint32_t(text.size() * 2));
    QCOMPARE(SysStringLen(string), uint32_t(text.size()));
    QCOMPARE(SysStringByteLen(string), uint32_t(text.size() * 2));
    QCOMPARE(string[text.size()], u'\0');
    QCOMPARE(std::memcmp(string, text.utf16(), size_t(text.size()) * 2), 0);
    QCOMPARE(fromBstr(string), text);
    SysFreeString(string);
}

void TestWideString::nullCountsAsEmpty()
{
    QCOMPARE(SysStringLen(nullptr), 0u);
    QCOMPARE(SysStringByteLen(nullptr), 0u);
    QCOMPARE(fromBstr(nullptr), QString());
    // Null in gives null out, not an allocated empty string. That differs from toBstr, which
    // returns a block even for a null QString.
    QCOMPARE(SysAllocString(nullptr), nullptr);
    SysFreeString(nullptr);
}

void TestWideString::textWithNullUnitsKeepsItsLength()
{
    const char16_t units[] = { u'a', u'\0', u'b' };
    // The length is passed because SysAllocString would stop at the null unit and keep only the
    // "a".
    BSTR string = SysAllocStringLen(units, 3);
    QCOMPARE(SysStringLen(string), 3u);
    QCOMPARE(fromBstr(string), QStringView(units, 3).toString());
    SysFreeString(string);

    // With no source to copy from, the units asked for are all zero and still count in the length.
    BSTR zeroFilled = SysAllocStringLen(nullptr, 2);
    QCOMPARE(fromBstr(zeroFilled), QString(2, QChar(u'\0')));
    SysFreeString(zeroFilled);
}

void TestWideString::assignReleasesThePreviousString()
{
    BSTR string = toBstr(QStringLiteral("first"));
    assignBstr(&string, QStringLiteral("second"));
    QCOMPARE(fromBstr(string), QStringLiteral("second"));
    // The first assignment starts from an allocated string and this one from null, so both
    // starting points of an output variable are covered.
    BSTR none = nullptr;
    assignBstr(&none, QStringLiteral("from null"));
    QCOMPARE(fromBstr(none), QStringLiteral("from null"));
    SysFreeString(string);
    SysFreeString(none);
}

void TestWideString::blockIsFreedFromFourBytesBefore()
{
    // A host in C releases our strings with free() on the prefix; the sanitizer build checks
    // that this is the block malloc handed out.
    BSTR string = SysAllocString(u"{266880E2-830E-4840-A303-4491B05283D1}");
    // 36 characters of identifier and two braces.
    QCOMPARE(SysStringLen(string), 38u);
    // This takes the place of SysFreeString; calling both would free the block twice.
    std::free(reinterpret_cast<char *>(string) - 4);
}

QTEST_APPLESS_MAIN(TestWideString)
#include "tst_widestring.moc"
